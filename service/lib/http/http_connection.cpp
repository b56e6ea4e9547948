/*
 * Runs one client connection as a state machine driven by socket signals and a single timer.
 * Arriving bytes make pump() read a head, then its body, and pass both to handle(), which records
 * the request, takes a queued fault and calls the router. The router's callback leads through
 * deliver() to finishReply(), which returns to Idle for the next request or closes. A request that
 * cannot be accepted goes through refuse() to Linger instead, where further input is dropped until
 * the connection ends.
 */
#include "http_connection.h"

#include "api_router.h"
#include "http_frontend.h"
#include "service_context.h"
#include "service_limits.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif
#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#endif

namespace {

// What the socket may hold while a request runs; beyond it the kernel holds the rest (and the client waits).
constexpr qint64 kSocketReadBuffer = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray head(int status, qsizetype contentLength, const QByteArray& contentType, bool close)
{
    // HTTP/1.1 keeps a connection open unless told otherwise, so only closing is announced. An
    // empty content type means JSON, which is how injected replies are labelled.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\nContent-Type: " +
           (contentType.isEmpty() ? QByteArrayLiteral("application/json; charset=utf-8") : contentType) +
           "\r\nContent-Length: " + QByteArray::number(contentLength) +
           (close ? QByteArrayLiteral("\r\nConnection: close") : QByteArray()) + "\r\n\r\n";
}

QHttpServerRequest::Method methodOf(const QByteArray& name)
{
    using Method = QHttpServerRequest::Method;
    static const QList<std::pair<QByteArray, Method>> methods{
        {"GET", Method::Get},   {"POST", Method::Post},   {"PUT", Method::Put},         {"DELETE", Method::Delete},
        {"PATCH", Method::Patch}, {"HEAD", Method::Head}, {"OPTIONS", Method::Options},
    };
    for (const auto& [text, method] : methods) {
        // The comparison is case-sensitive, as HTTP methods are: "get" ends up as Unknown.
        if (name == text) {
            return method;
        }
    }
    return Method::Unknown;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, HttpFrontend& frontend)
    : QObject(nullptr), m_frontend(frontend), m_socket(socket)
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketReadBuffer);
    m_timer.setSingleShot(true);
    // Running out of time in any timed state ends the connection without an answer.
    connect(&m_timer, &QTimer::timeout, this, [this] { end(); });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        if (m_state == State::Linger) {
            m_socket->read(m_socket->bytesAvailable()); // dropped unread: the request was refused
        } else if (m_state == State::Idle || m_state == State::Head || m_state == State::Body) {
            pump();
        }
    });
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { onBytesWritten(); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { end(); });
    enter(State::Idle);
}

HttpConnection::~HttpConnection() = default;

bool HttpConnection::isWaitingForRequest() const
{
    return m_state == State::Idle || m_state == State::Head || m_state == State::Body || m_state == State::Linger;
}

void HttpConnection::abandon()
{
    // The state and the signal connections are cleared before abort(), which would otherwise
    // report the disconnection back to end() and emit closed(). Deletion is deferred because this
    // can run inside the connection's own closed() signal, by way of HttpFrontend::forget().
    m_state = State::Closed;
    m_timer.stop();
    m_socket->disconnect(this);
    m_socket->abort();
    deleteLater();
}

void HttpConnection::enter(State state)
{
    // The timer starts once per state, not per received byte, so a client that trickles a head or
    // body cannot extend its time. m_stateSinceMs restarts here too, so waitingSinceMs() measures
    // the current state and not the whole request.
    m_state = state;
    m_stateSinceMs = m_frontend.elapsedMs();
    const ServiceSettings& settings = m_frontend.settings();
    switch (state) {
    case State::Idle:
        m_timer.start(settings.idleTimeout);
        break;
    case State::Head:
        m_timer.start(settings.headTimeout);
        break;
    case State::Body:
        m_timer.start(settings.bodyTimeout);
        break;
    case State::Linger:
        m_timer.start(ServiceLimits::kLingerTimeout);
        break;
    case State::Closing:
        m_timer.start(settings.bodyTimeout); // a client that never reads its reply is not waited for
        break;
    case State::Busy:
    case State::Closed:
        m_timer.stop();
        break;
    }
}

void HttpConnection::pump()
{
    // Tells finishReply() that this loop is running and will pick up the next request itself. The
    // guarded pointer covers handle() ending in the deletion of this object, after which no member
    // may be touched.
    m_pumping = true;
    QPointer<HttpConnection> self(this);
    while (self && (m_state == State::Idle || m_state == State::Head || m_state == State::Body)) {
        if (m_state != State::Body && !readHead()) {
            break;
        }
        if (m_state != State::Body) {
            break;
        }
        // Part of the body may have been read along with the head. With a length of 10 and 4 bytes
        // already buffered, at most 6 more are read, which leaves a following request in the
        // socket. A length of 0 skips both checks and is handled at once with an empty body.
        if (m_buffer.size() < m_bodyLength) {
            m_buffer.append(m_socket->read(m_bodyLength - m_buffer.size()));
        }
        if (m_buffer.size() < m_bodyLength) {
            ackPromptly();
            break;
        }
        QByteArray body = m_buffer.left(m_bodyLength);
        // Whatever is left in the buffer is the start of the next request and must stay for the
        // next readHead().
        m_buffer.remove(0, m_bodyLength);
        handle(std::move(body));
    }
    if (self) {
        m_pumping = false;
    }
}

// True once a head is read and its body may follow (state Body).
bool HttpConnection::readHead()
{
    // One byte more than the limit given to the parser, so that the buffer can actually exceed
    // that limit, while a client can never make it hold more than this for a head.
    const qsizetype headCap = ServiceLimits::kMaxHeadBytes + 1;
    if (m_buffer.size() < headCap) {
        m_buffer.append(m_socket->read(headCap - m_buffer.size()));
    }
    // Without any bytes the connection stays Idle, under the idle timeout; the first byte of a
    // request starts the shorter-lived Head state and its own timeout.
    if (m_buffer.isEmpty()) {
        return false;
    }
    if (m_state == State::Idle) {
        enter(State::Head);
    }
    HttpRequestHead parsed;
    qsizetype consumed = 0;
    const ApiRouter& router = m_frontend.router();
    switch (parseRequestHead(m_buffer, ServiceLimits::kMaxHeadBytes, parsed, consumed)) {
    case HeadParse::Incomplete:
        ackPromptly();
        return false;
    case HeadParse::TooLarge:
        refuse(router.errorReply(431, QStringLiteral("headers_too_large"), QStringLiteral("请求头过大")));
        return false;
    case HeadParse::Malformed:
        refuse(router.errorReply(400, QStringLiteral("bad_request"), QStringLiteral("请求格式错误")));
        return false;
    case HeadParse::Unsupported:
        refuse(router.errorReply(411, QStringLiteral("length_required"), QStringLiteral("请求需注明内容长度")));
        return false;
    case HeadParse::Complete:
        break;
    }
    m_buffer.remove(0, consumed);
    m_head = std::move(parsed);
    m_method = methodOf(m_head.method);
    // The path alone, without the query, selects the body limit and the queue of injected faults.
    m_path = QUrl::fromEncoded(m_head.target).path();
    m_closeAfterReply = !m_head.keepAlive();
    m_bodyLength = m_head.contentLength.value_or(0);
    // Checked before the interim reply below, so that a client waiting for permission to send a
    // body that is too large is refused instead of invited to send it. A missing Content-Length
    // counts as 0.
    if (m_bodyLength > router.maxBodyBytes(m_method, m_path)) {
        refuse(router.tooLargeReply(m_method, m_path));
        return false;
    }
    if (m_bodyLength > 0 && m_head.expectsContinue()) {
        // A client that sent this expectation may hold its body back until it sees this line.
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    enter(State::Body);
    return true;
}

void HttpConnection::handle(QByteArray body)
{
    // Busy stops the timer, so a running handler is not timed out here, and readyRead no longer
    // calls pump(): later requests wait in the socket.
    enter(State::Busy);
    const QByteArray authorization = m_head.header("Authorization");
    const QByteArray timeZoneOffset = m_head.header("X-TZ-Offset");
    // Recorded before any fault is taken, so requests answered by a fault are recorded too. The
    // body is copied here because it is moved into the router's request below.
    m_frontend.record(RecordedRequest{m_path, authorization, body, m_frontend.elapsedMs(), timeZoneOffset,
                                      m_head.header("Content-Type")});

    // Uses up one queued fault. A Reply fault is answered right here and the router never sees the
    // request; the other kinds travel with the callback and are played once the real reply exists.
    const auto fault = m_frontend.faults().take(m_path);
    if (fault && fault->kind == InjectedFault::Kind::Reply) {
        write(fault->status, fault->body, {}, m_closeAfterReply);
        finishReply();
        return;
    }
    IncomingRequest incoming{m_method,
                             QUrl::fromEncoded(m_head.target),
                             authorization,
                             std::move(body),
                             m_head.header("Content-Type"),
                             clientAddress(),
                             baseUrl(),
                             timeZoneOffset};
    // The reply may come after the client has left: the pointer is then null, or the state is no
    // longer Busy, and the reply is dropped.
    QPointer<HttpConnection> self(this);
    m_frontend.router().dispatch(incoming, [self, fault](HttpReply reply) {
        if (self && self->m_state == State::Busy) {
            self->deliver(reply, fault);
        }
    });
}

void HttpConnection::deliver(const HttpReply& reply, const std::optional<InjectedFault>& fault)
{
    if (!fault) {
        write(reply.status, reply.body, reply.contentType, m_closeAfterReply);
        finishReply();
        return;
    }
    switch (fault->kind) {
    case InjectedFault::Kind::Delay:
        // The reply is copied because the reference does not outlive this call. With this object
        // as context, the timer is cancelled if the connection is deleted, and the state check
        // covers one that ended meanwhile.
        QTimer::singleShot(fault->delay, this, [this, reply] {
            if (m_state == State::Busy) {
                write(reply.status, reply.body, reply.contentType, m_closeAfterReply);
                finishReply();
            }
        });
        break;
    case InjectedFault::Kind::Drop:
        // Ending is put off to the next turn of the event loop, so that the connection is not torn
        // down underneath the callback and pump().
        QTimer::singleShot(0, this, [this] { end(); });
        break;
    case InjectedFault::Kind::Truncate:
        // The head announces the full length but half the body follows: for 10 bytes it says 10
        // and 5 are sent. Closing is then forced, since the client would otherwise keep waiting
        // for the rest.
        m_socket->write(head(reply.status, reply.body.size(), reply.contentType, false) +
                        reply.body.left(reply.body.size() / 2));
        m_closeAfterReply = true;
        finishReply();
        break;
    // Already answered in handle(), before the router was called.
    case InjectedFault::Kind::Reply:
        break;
    }
}

void HttpConnection::write(int status, const QByteArray& body, const QByteArray& contentType, bool close)
{
    m_socket->write(head(status, body.size(), contentType, close) + body);
}

void HttpConnection::finishReply()
{
    if (m_closeAfterReply) {
        // The state changes first because disconnectFromHost() may report the disconnection at
        // once and run end(); entering Closing after that would undo Closed and restart the timer.
        // Qt still sends pending data before it closes.
        enter(State::Closing);
        m_socket->disconnectFromHost();
        return;
    }
    enter(State::Idle);
    // Requests that came in meanwhile are still in the socket: no new signal will announce them.
    if (!m_pumping) {
        // Needed when the reply came after pump() had returned. By the time this runs, a readyRead
        // may already have started the next request, hence the state check.
        QTimer::singleShot(0, this, [this] {
            if (m_state == State::Idle) {
                pump();
            }
        });
    }
}

// Once a reply has gone out the kernel delays its ACKs, and a client that sends a request in several
// writes holds the rest back until the first part is acknowledged (Nagle): tens of milliseconds a request.
void HttpConnection::ackPromptly()
{
#ifdef Q_OS_LINUX
    // The kernel does not keep this option set for good, so it is set again whenever a request is
    // still incomplete.
    const int on = 1;
    ::setsockopt(static_cast<int>(m_socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}

void HttpConnection::refuse(const HttpReply& reply)
{
    write(reply.status, reply.body, reply.contentType, true);
    m_buffer.clear();
    enter(State::Linger);
    // The client may still be sending what was refused: keep reading (and dropping) it for a moment, so
    // that closing does not reset the connection before the client has read the answer.
    m_socket->read(m_socket->bytesAvailable());
    // Linger must be entered before this, because onBytesWritten() acts only in that state. It is
    // also called directly, in case everything has already gone out; m_halfClosed keeps the second
    // call from doing anything.
    m_socket->flush();
    onBytesWritten();
}

void HttpConnection::onBytesWritten()
{
    if (m_state != State::Linger || m_halfClosed || m_socket->bytesToWrite() > 0) {
        return;
    }
    // Reached once the whole refusal has left Qt's buffer. Closing only the sending side shows the
    // client the end of the reply while its remaining input can still be read and dropped; the
    // linger timer or the client's own close then ends the connection.
    m_halfClosed = true;
#ifdef Q_OS_UNIX
    // A raw shutdown would bypass the TLS layer, so an encrypted socket is closed through Qt.
    if (!qobject_cast<QSslSocket*>(m_socket)) {
        ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
        return;
    }
#endif
    m_socket->disconnectFromHost();
}

void HttpConnection::end()
{
    // Timer, socket and an injected drop can all lead here; the check makes closed() fire once.
    // This does not delete the object: the front end answers the signal with abandon(), which
    // does.
    if (m_state == State::Closed) {
        return;
    }
    m_state = State::Closed;
    m_timer.stop();
    m_socket->disconnect(this);
    m_socket->abort();
    emit closed();
}

QString HttpConnection::baseUrl() const
{
    // Links in a reply point where the client reached the service; a Host header that is not a plain
    // host and port is not trusted.
    static const QRegularExpression hostPattern(
        QStringLiteral(R"(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]{1,253})(:[0-9]{1,5})?$)"));
    const QString host = QString::fromLatin1(m_head.header("Host"));
    // A name or bracketed IPv6 address with an optional port passes; an empty header, or one
    // containing a slash or user part, falls back to the listening address.
    if (!hostPattern.match(host).hasMatch()) {
        return m_frontend.listeningBaseUrl();
    }
    return (m_frontend.usesTls() ? QStringLiteral("https://") : QStringLiteral("http://")) + host;
}

QString HttpConnection::clientAddress() const
{
    const QHostAddress peer = m_socket->peerAddress();
    bool isV4 = false;
    // An IPv4 client on a dual-stack socket appears as an IPv4-mapped IPv6 address. Turning it
    // back into plain IPv4 gives the same client the same text on either kind of socket.
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : peer.toString();
}
