#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <memory>

class QTcpServer;
class QTcpSocket;

// An OpenAI-compatible chat endpoint on the loopback for the AI breakdown: HTTPS with a test certificate
// (trusted only through clientSslConfiguration()), or plain HTTP. It records every request and answers
// each with the reply set beforehand, or never (a stall).
class FakeChatServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeChatServer)
public:
    enum class Scheme { https, http };

    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray raw; // everything the client sent for this request
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        bool stall = false; // keep the connection open and never answer
    };

    explicit FakeChatServer(Scheme scheme = Scheme::https, QObject* parent = nullptr);
    ~FakeChatServer() override;

    // https://127.0.0.1:<port> (or http://), without a trailing slash.
    QString baseUrl() const;
    quint16 port() const;
    // What a client must use to trust this server's certificate; nothing else trusts it.
    static QSslConfiguration clientSslConfiguration();
    // The server side of the same certificate, for other loopback test servers.
    static QSslConfiguration serverSslConfiguration();

    void setReply(Reply reply) { m_reply = std::move(reply); }
    // A 200 reply whose first choice's message content is the text.
    void replyWithContent(const QString& content);

    const QList<Request>& requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }

signals:
    void requestReceived();

private:
    void accept();
    void read(QTcpSocket* socket);

    Scheme m_scheme;
    std::unique_ptr<QTcpServer> m_server;
    Reply m_reply;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_connections = 0;
};
