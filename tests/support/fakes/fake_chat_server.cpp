#include "fake_chat_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

namespace {

// A self-signed certificate for 127.0.0.1 and localhost (valid 2020-2120), made for these tests only.
const char kCertificatePem[] = R"(-----BEGIN CERTIFICATE-----
MIIBeDCCAR2gAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMjAwMTAxMDAwMDAwWhgPMjEyMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABNPa4tz0mPvKzbN4
hKruZvzdQHkQ5LIsbtQjdeTccJ9gYgZpt0eIAqIiTg0nTEiijeFjwiGi2om1e9i5
+jyyjA6jXjBcMBoGA1UdEQQTMBGHBH8AAAGCCWxvY2FsaG9zdDAPBgNVHRMBAf8E
BTADAQH/MA4GA1UdDwEB/wQEAwIChDAdBgNVHQ4EFgQUCxKyNzfHOBlft8+P1G0I
98gGcPUwCgYIKoZIzj0EAwIDSQAwRgIhAMpfoGIz3qzKQuQOTvGXnuygQl6fbOjq
0SSTnLcn9fZMAiEAwHJ7QJxR6HkkFQqpcsD1n5HJWJchNOAZJIChXw5iPQE=
-----END CERTIFICATE-----
)";

const char kKeyPem[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgrGv1Gi7Oc7LkALv8
rqbXdi8YOJzjPGcZIMwxWdpQ/7uhRANCAATT2uLc9Jj7ys2zeISq7mb83UB5EOSy
LG7UI3Xk3HCfYGIGabdHiAKiIk4NJ0xIoo3hY8IhotqJtXvYufo8sowO
-----END PRIVATE KEY-----
)";

QSslCertificate certificate()
{
    return QSslCertificate(QByteArray(kCertificatePem), QSsl::Pem);
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    default:
        return "Status";
    }
}

} // namespace

FakeChatServer::FakeChatServer(Scheme scheme, QObject* parent) : QObject(parent), m_scheme(scheme)
{
    if (scheme == Scheme::https) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(serverSslConfiguration());
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeChatServer::accept);
    m_server->listen(QHostAddress::LocalHost, 0);
}

FakeChatServer::~FakeChatServer() = default;

QString FakeChatServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_scheme == Scheme::https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

quint16 FakeChatServer::port() const
{
    return m_server->serverPort();
}

QSslConfiguration FakeChatServer::serverSslConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate());
    config.setPrivateKey(QSslKey(QByteArray(kKeyPem), QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

QSslConfiguration FakeChatServer::clientSslConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates({certificate()});
    return config;
}

void FakeChatServer::replyWithContent(const QString& content)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), content}};
    const QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message}};
    const QJsonObject body{{QStringLiteral("choices"), QJsonArray{choice}}};
    m_reply = Reply{200, QJsonDocument(body).toJson(QJsonDocument::Compact), {}, false};
}

void FakeChatServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeChatServer::read(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    request.raw = buffer.left(headEnd + 4 + length);
    buffer.remove(0, headEnd + 4 + length);
    m_requests.append(request);
    emit requestReceived();
    if (m_reply.stall)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(m_reply.status) + ' ' + reasonOf(m_reply.status) + "\r\n";
    out += "Content-Type: application/json\r\nConnection: close\r\n";
    for (const auto& [name, value] : std::as_const(m_reply.headers))
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(m_reply.body.size()) + "\r\n\r\n" + m_reply.body;
    socket->write(out);
    socket->disconnectFromHost();
}
