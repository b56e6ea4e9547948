#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QTcpSocket>
#include <memory>

// A client that writes bytes straight onto a connection to the service, for what a well-behaved HTTP
// client never sends: half a head, a body shorter than its Content-Length, a chosen source address.
// Waits with an event loop, since the service runs on the test's thread.
class RawHttp final {
public:
    explicit RawHttp(quint16 port, const QHostAddress& from = {});

    bool isConnected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes);
    // Waits until a whole reply has arrived or the service closed the connection; false on time-out.
    bool waitForReply(int timeoutMs = 5000);
    // One request after another on the same connection: forgets what came before, sends, and waits for the
    // whole reply without polling; false on time-out.
    bool exchange(const QByteArray& request, int timeoutMs = 5000);
    // Waits until the service closes the connection.
    bool waitForClose(int timeoutMs = 5000);

    QByteArray received() const { return m_received; }
    int status() const;
    QJsonObject json() const;

    // A whole POST request with a JSON body.
    static QByteArray post(const QByteArray& path, const QByteArray& body, const QByteArray& extraHeaders = {});

private:
    bool hasWholeReply() const;

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
    bool m_closed = false;
};
