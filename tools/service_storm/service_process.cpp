/*
 * Runs the service as a child process and learns its state from its output: the word "listening"
 * on standard output means ready, and log lines on standard error supply the SMS codes. The port
 * is chosen once, so addresses handed out earlier still hold after kill() and another start(). Log
 * reading is driven by signals and needs a running event loop.
 */
#include "service_process.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <qcoro/qcorotimer.h>

ServiceProcess::ServiceProcess(QString program, QString dataDir)
    : m_program(std::move(program)), m_dataDir(std::move(dataDir))
{
    QTcpServer probe;
    // Port 0 lets the system pick a free one; the probe gives it up when the constructor ends.
    probe.listen(QHostAddress::LocalHost, 0);
    m_port = probe.serverPort();
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] { readLog(); });
}

ServiceProcess::~ServiceProcess()
{
    stop();
}

QCoro::Task<bool> ServiceProcess::start()
{
    m_process.start(m_program, {QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--data"), m_dataDir});
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        co_return false;
    }
    QElapsedTimer waited;
    waited.start();
    // Output is gathered across reads because the word may arrive in pieces. The loop also ends
    // early if the process exits.
    QByteArray said;
    while (waited.elapsed() < 10'000 && m_process.state() == QProcess::Running) {
        said.append(m_process.readAllStandardOutput());
        if (said.contains("listening")) {
            co_return true;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    m_error = QString::fromUtf8(said + m_log);
    co_return false;
}

void ServiceProcess::kill()
{
    m_process.kill();
    // Waits for the exit because QProcess refuses to start while it is still running.
    m_process.waitForFinished(5000);
}

// Asks politely first and kills after five seconds. Does nothing if the process is not running, so
// the destructor may follow an explicit stop.
void ServiceProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            kill();
        }
    }
}

std::optional<QString> ServiceProcess::smsCode(const QString& phone) const
{
    const auto it = m_codes.constFind(phone);
    return it == m_codes.cend() ? std::nullopt : std::optional(*it);
}

void ServiceProcess::readLog()
{
    static const QRegularExpression codeLine(QStringLiteral(R"(SMS code for (\d{11}) is (\d{6}))"));
    m_log.append(m_process.readAllStandardError());
    qsizetype end = 0;
    // Takes complete lines only; an unfinished one stays in m_log until the rest arrives. A newer
    // code for the same phone replaces the old one.
    while ((end = m_log.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_log.left(end));
        m_log.remove(0, end + 1);
        const auto match = codeLine.match(line);
        if (match.hasMatch()) {
            m_codes.insert(match.captured(1), match.captured(2));
        }
    }
}
