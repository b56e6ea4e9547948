#pragma once

#include <QHash>
#include <QProcess>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// plindo-service as a child process over one data folder, on one port across restarts. Reads the SMS
// codes it writes to its log.
class ServiceProcess final {
public:
    ServiceProcess(QString program, QString dataDir);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts it and waits until it listens.
    QCoro::Task<bool> start();
    // SIGKILL: no chance to finish anything.
    void kill();
    void stop();

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString lastError() const { return m_error; }
    std::optional<QString> smsCode(const QString& phone) const;

private:
    void readLog();

    QString m_program;
    QString m_dataDir;
    quint16 m_port = 0;
    QProcess m_process;
    QByteArray m_log;
    QHash<QString, QString> m_codes;
    QString m_error;
};
