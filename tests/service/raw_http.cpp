/*
 * Exchanges raw bytes with the service over one TCP socket and gathers what comes back in a single
 * buffer. The socket's handlers fill the buffer and note the close, but they run only while events
 * are processed, so the waits spin an event loop instead of blocking. status and json read the
 * buffer without emptying it; only exchange clears it, so replies to repeated plain sends pile up
 * behind the first.
 */
#include "raw_http.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

RawHttp::RawHttp(quint16 port, const QHostAddress& from) : m_socket(std::make_unique<QTcpSocket>())
{
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, m_socket.get(),
                     [this] { m_received.append(m_socket->readAll()); });
    QObject::connect(m_socket.get(), &QTcpSocket::disconnected, m_socket.get(), [this] { m_closed = true; });
    // A null address leaves the source address to the system. Binding has to come before
    // connecting.
    if (!from.isNull()) {
        m_socket->bind(from);
    }
    m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    QElapsedTimer timer;
    timer.start();
    // Ends early when the connection is refused, since the socket then returns to the unconnected
    // state. The constructor reports nothing, so the caller checks isConnected.
    while (m_socket->state() != QAbstractSocket::ConnectedState && timer.elapsed() < 5000 &&
           m_socket->state() != QAbstractSocket::UnconnectedState) {
        QTest::qWait(5);
    }
}

void RawHttp::send(const QByteArray& bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

bool RawHttp::hasWholeReply() const
{
    const qsizetype end = m_received.indexOf("\r\n\r\n");
    if (end < 0) {
        return false;
    }
    const QByteArray head = m_received.left(end).toLower();
    const qsizetype at = head.indexOf("content-length:");
    // Without a Content-Length the reply counts as whole once its head has ended.
    if (at < 0) {
        return true;
    }
    const qsizetype lineEnd = head.indexOf("\r\n", at);
    // 15 is the length of "content-length:". When it is the last header, the head holds no line
    // end after it, and -1 takes the rest.
    const qint64 length = head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toLongLong();
    // The 4 is the blank line's bytes: with the head ending at 100 and a length of 20, the reply
    // is whole at 124 bytes.
    return m_received.size() - end - 4 >= length;
}

bool RawHttp::waitForReply(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!hasWholeReply() && !m_closed && timer.elapsed() < timeoutMs) {
        QTest::qWait(5);
    }
    return hasWholeReply() || m_closed;
}

bool RawHttp::exchange(const QByteArray& request, int timeoutMs)
{
    m_received.clear();
    send(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto check = [&] {
        if (hasWholeReply() || m_closed) {
            loop.quit();
        }
    };
    // Queued, so that the reader above has taken the bytes in first.
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, &loop, check, Qt::QueuedConnection);
    QObject::connect(m_socket.get(), &QTcpSocket::disconnected, &loop, check, Qt::QueuedConnection);
    deadline.start(timeoutMs);
    // Without this test a connection already closed would send no further signal, and the loop
    // would run until the deadline.
    if (!hasWholeReply() && !m_closed) {
        loop.exec();
    }
    // Unlike waitForReply, a close in the middle of a reply counts as failure.
    return hasWholeReply();
}

bool RawHttp::waitForClose(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_closed && timer.elapsed() < timeoutMs) {
        QTest::qWait(5);
    }
    return m_closed;
}

int RawHttp::status() const
{
    if (!m_received.startsWith("HTTP/1.1 ")) {
        return 0;
    }
    // The prefix is 9 characters long, so the three digits start at index 9.
    return m_received.mid(9, 3).toInt();
}

QJsonObject RawHttp::json() const
{
    const qsizetype end = m_received.indexOf("\r\n\r\n");
    return end < 0 ? QJsonObject() : QJsonDocument::fromJson(m_received.mid(end + 4)).object();
}

QByteArray RawHttp::post(const QByteArray& path, const QByteArray& body, const QByteArray& extraHeaders)
{
    // Content-Length follows extraHeaders directly, so each extra header must bring its own line
    // end.
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
