/*
 * Listens for clients, wraps each accepted descriptor in a plain or TLS socket and gives it to an
 * HttpConnection, which does the reading and replying. The list of connections is both the record
 * of ownership and the count held against the limit. A connection leaves it through forget(),
 * either because it reported closed() or because makeRoom() chose it. Router, fault queues and
 * settings are held by reference and must outlive this object.
 */
#include "http_frontend.h"

#include "api_router.h"
#include "http_connection.h"
#include "service_context.h"

#include <QSslSocket>
#include <QTcpServer>
#include <functional>

namespace {

// Hands each accepted descriptor over instead of making a plain socket, so that TLS can wrap it.
class DescriptorServer final : public QTcpServer {
public:
    explicit DescriptorServer(std::function<void(qintptr)> onIncoming, QObject* parent)
        : QTcpServer(parent), m_onIncoming(std::move(onIncoming))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_onIncoming(descriptor); }

private:
    std::function<void(qintptr)> m_onIncoming;
};

} // namespace

HttpFrontend::HttpFrontend(const ApiRouter& router, FaultInjector& faults, const ServiceSettings& settings,
                           QObject* parent)
    : QObject(parent), m_router(router), m_faults(faults), m_settings(settings)
{
    m_started.start();
}

HttpFrontend::~HttpFrontend()
{
    // Connections may still wait for an async reply; they must not outlive the router.
    const QList<HttpConnection*> open = m_connections;
    m_connections.clear();
    // Connections are created without a QObject parent, so they have to be deleted here. The
    // member list is emptied first, so forget() would find nothing to abandon during the deletion.
    qDeleteAll(open);
}

quint16 HttpFrontend::listen(const QHostAddress& address, quint16 port)
{
    m_server = new DescriptorServer([this](qintptr descriptor) { accept(descriptor); }, this);
    if (!m_server->listen(address, port)) {
        return 0;
    }
    // Asked of the server rather than taken from the argument: with port 0 the system picks a free
    // one.
    return m_server->serverPort();
}

QString HttpFrontend::listeningBaseUrl() const
{
    if (!m_server) {
        return {};
    }
    QHostAddress address = m_server->serverAddress();
    // A wildcard address means every interface and is no destination for a link, so loopback takes
    // its place. IPv6 addresses need brackets below to keep their colons apart from the port's.
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6) {
        address = QHostAddress(QHostAddress::LocalHost);
    }
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']'
                                                                             : address.toString();
    return (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host + u':' +
           QString::number(m_server->serverPort());
}

void HttpFrontend::accept(qintptr descriptor)
{
    QTcpSocket* socket = m_tls ? new QSslSocket : new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Room is made before the new connection is added, so the count stays within the limit: at 100
    // of 100, one is closed and the new one brings it back to 100.
    if (m_connections.size() >= m_settings.maxConnections && !makeRoom()) {
        // Every connection is working on a request: say so rather than leave this one hanging.
        if (!m_tls) {
            // Sent only without TLS, where a client can read it; a TLS client expects a handshake
            // first. The head is written by hand because no HttpConnection exists for this socket.
            const HttpReply busy =
                m_router.errorReply(503, QStringLiteral("busy"), QStringLiteral("服务繁忙，请稍后重试"));
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
                          "Connection: close\r\nContent-Length: " +
                          QByteArray::number(busy.body.size()) + "\r\n\r\n" + busy.body);
        }
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The socket may have disconnected before the signal was connected above, and would then
        // never be deleted by it.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
        }
        return;
    }
    if (m_tls) {
        auto* secure = static_cast<QSslSocket*>(socket);
        secure->setSslConfiguration(*m_tls);
        // Starts the server side of the handshake, which goes on asynchronously after the
        // configuration has been set.
        secure->startServerEncryption();
    }
    auto* connection = new HttpConnection(socket, *this);
    m_connections.append(connection);
    connect(connection, &HttpConnection::closed, this, [this, connection] { forget(connection); });
}

bool HttpFrontend::makeRoom()
{
    HttpConnection* oldest = nullptr;
    for (HttpConnection* connection : std::as_const(m_connections)) {
        // Lingering connections count as waiting too, while busy and closing ones are spared. Of
        // two waiting since 400 and 900 ms, the one from 400 is closed.
        if (connection->isWaitingForRequest() &&
            (!oldest || connection->waitingSinceMs() < oldest->waitingSinceMs())) {
            oldest = connection;
        }
    }
    if (!oldest) {
        return false;
    }
    forget(oldest);
    return true;
}

void HttpFrontend::forget(HttpConnection* connection)
{
    // Removal takes effect at once, though the object is deleted later, so makeRoom() frees its
    // place immediately. A connection no longer listed is not abandoned twice.
    if (m_connections.removeOne(connection)) {
        connection->abandon();
    }
}

void HttpFrontend::record(RecordedRequest request)
{
    // Off by default, so bodies and authorization headers are kept only on request.
    if (m_recordRequests) {
        m_requests.append(std::move(request));
    }
}
