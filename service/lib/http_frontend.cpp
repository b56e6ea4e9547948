/*
 * Answers HTTP requests by asking the router for a reply and writing it to the socket by hand, or
 * by spoiling it as an injected fault says. A fault of kind Reply replaces the router's answer, so
 * the router never sees that request. With Delay, Drop and Truncate the router runs first, so
 * whatever the request changes is done even though the client gets its answer late, cut or not at
 * all.
 */
#include "http_frontend.h"

#include "api_router.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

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
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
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

QByteArray head(int status, qsizetype contentLength, const QByteArray& contentType = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\nContent-Type: " +
           (contentType.isEmpty() ? QByteArrayLiteral("application/json; charset=utf-8") : contentType) +
           "\r\nContent-Length: " + QByteArray::number(contentLength) + "\r\n\r\n";
}

void writeReply(QTcpSocket* socket, int status, const QByteArray& body, const QByteArray& contentType = {})
{
    socket->write(head(status, body.size(), contentType) + body);
}

QByteArray headerValue(const QHttpServerRequest& request, const QByteArray& name)
{
    // Header names are matched without regard to case; the first match wins, and a missing header
    // gives an empty value.
    for (const auto& [key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

} // namespace

HttpFrontend::HttpFrontend(const ApiRouter& router, FaultInjector& faults, QObject* parent)
    : QAbstractHttpServer(parent), m_router(router), m_faults(faults)
{
    m_started.start();
}

bool HttpFrontend::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString path = request.url().path();
    const QByteArray authorization = headerValue(request, "Authorization");
    // Recorded before any fault is taken, so spoiled requests are listed too.
    if (m_recordRequests)
        m_requests.append(RecordedRequest{path, authorization, request.body(), m_started.elapsed()});

    const auto fault = m_faults.take(path);
    if (fault && fault->kind == InjectedFault::Kind::Reply) {
        writeReply(socket, fault->status, fault->body);
        return true;
    }
    const HttpReply reply = m_router.dispatch(request.method(), request.url(), authorization, request.body(),
                                              headerValue(request, "Content-Type"));
    if (!fault) {
        writeReply(socket, reply.status, reply.body, reply.contentType);
        return true;
    }

    // A reply written after the client hung up would hit a deleted socket.
    QPointer<QTcpSocket> guarded(socket);
    switch (fault->kind) {
    case InjectedFault::Kind::Delay:
        // The reply is captured by value, since the local one is gone when the timer fires.
        QTimer::singleShot(fault->delay, this, [guarded, reply] {
            if (guarded && guarded->state() == QAbstractSocket::ConnectedState) {
                writeReply(guarded, reply.status, reply.body, reply.contentType);
            }
        });
        break;
    case InjectedFault::Kind::Drop:
        // Left to the next turn of the event loop, so the socket is not torn down while its
        // request is still being handled.
        QTimer::singleShot(0, this, [guarded] {
            if (guarded) {
                guarded->abort();
            }
        });
        break;
    case InjectedFault::Kind::Truncate:
        // The head announces the full length but half the body follows: 50 of 101 bytes, say.
        // disconnectFromHost sends what is queued before closing, where abort would discard it.
        socket->write(head(reply.status, reply.body.size()) + reply.body.left(reply.body.size() / 2));
        QTimer::singleShot(0, this, [guarded] {
            if (guarded) {
                guarded->disconnectFromHost();
            }
        });
        break;
    case InjectedFault::Kind::Reply:
        break;
    }
    // True tells Qt the request has been taken; otherwise it would call missingHandler.
    return true;
}

void HttpFrontend::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    writeReply(socket, 404, QByteArrayLiteral(R"({"error":"接口不存在","code":"not_found"})"));
}
