/*
 * Sends one account request over HTTP and turns the answer into a JSON object or an exception.
 * send() checks the address, starts the reply under a size guard and a timer, and waits for it
 * without blocking; none means there is no usable HTTP answer. An HTTP error status still comes
 * back as a reply, since its body may explain the refusal. decodeAuthReply() is the second half:
 * it takes that reply and throws for an unreadable body or an error status.
 */
#include "auth_transport.h"

#include "auth_exception.h"
#include "auth_log.h"
#include "sync/api_remote_data_source.h"
#include "utils/reply_size_guard.h"
#include "utils/wire_limits.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace {

// Qt numbers network and proxy errors below 200 and errors derived from an HTTP status above it. A
// 404 is reported as error 203, so it does not count as a transport failure and its body is still
// read.
bool isTransportError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return code >= 1 && code < 200;
}

// A file name as a quoted form-data parameter: quotes and line breaks would end the header early.
QString quotedFileName(QString name)
{
    // The backslash goes too, because it is the escape character inside a quoted parameter. A name
    // made up of such characters alone ends up empty and is sent as "upload".
    name.remove(u'"').remove(u'\r').remove(u'\n').remove(u'\\');
    return u'"' + (name.isEmpty() ? QStringLiteral("upload") : name) + u'"';
}

// An upload takes precedence over both verb and json, and is posted whatever the verb says.
QNetworkReply* startRequest(QNetworkAccessManager& network, QNetworkRequest request, const AuthRequest& what)
{
    if (what.upload) {
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        part.setHeader(
            QNetworkRequest::ContentDispositionHeader,
            QString(QStringLiteral("form-data; name=\"file\"; filename=") + quotedFileName(what.upload->fileName)));
        part.setBody(what.upload->bytes);
        form->append(part);
        QNetworkReply* reply = network.post(request, form);
        // The form must live as long as the reply that reads from it, so the reply becomes its
        // parent and deletes it.
        form->setParent(reply);
        return reply;
    }
    if (what.verb == AuthRequest::Verb::Get) {
        return network.get(request);
    }
    if (what.json) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }
    // Without json this is a POST with an empty body and no content type set here.
    return network.post(request, what.json.value_or(QByteArray()));
}

} // namespace

// The owner deletes the network manager, so the transport must not send after the owner is gone.
AuthTransport::AuthTransport(QString baseUrl, QObject* owner)
    : m_baseUrl(std::move(baseUrl)), m_network(new QNetworkAccessManager(owner))
{
}

QCoro::Task<std::optional<AuthReply>> AuthTransport::send(AuthRequest what, std::optional<QString> token)
{
    const QUrl url(m_baseUrl + what.path);
    // This check comes before the request is built, so a token is not attached for a refused
    // address.
    if (!ApiRemoteDataSource::isAllowedServiceUrl(url)) {
        qCWarning(lcAuth) << "账号请求未发出：服务地址须为 https 或本机地址" << what.path;
        co_return std::nullopt;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (token) {
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    }

    // The reply can be destroyed while the coroutine waits, for instance together with its network
    // manager. The QPointer then turns null, which is tested after the wait.
    QPointer<QNetworkReply> reply = startRequest(*m_network, request, what);
    const ReplySizeGuard sizeGuard(reply.data(), WireLimits::kAccountReplyBytes);
    // One timer guards the head and, when asked, restarts once for the body; running out aborts the reply.
    auto timedOut = std::make_shared<bool>(false);
    // As a child of the reply the timer disappears with it and cannot fire on a deleted reply.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply = reply.data(), timedOut] {
        *timedOut = true;
        reply->abort();
    });
    if (what.bodyLimit.count() > 0) {
        auto headSeen = std::make_shared<bool>(false);
        // metaDataChanged can be emitted more than once, and headSeen lets only the first one
        // restart the timer. With a headLimit of 15 s and a bodyLimit of 60 s, a head arriving
        // after 4 s moves the abort to 64 s after the start.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, [timer, headSeen, limit = what.bodyLimit] {
            if (!*headSeen) {
                *headSeen = true;
                timer->start(limit);
            }
        });
    }
    timer->start(what.headLimit);

    co_await qCoro(reply.data()).waitForFinished();
    // The timer went with the reply, so nothing below may run in this case.
    if (!reply) {
        co_return std::nullopt;
    }
    timer->stop();
    reply->deleteLater();
    // This has to be tested before the transport errors: an aborted reply carries a cancel error,
    // which isTransportError() counts, and the status would be lost.
    if (sizeGuard.exceeded()) {
        // Read like a body that is not JSON: 服务器无响应（<status>）.
        qCDebug(lcAuth) << "账号请求的回复过大，已中止：" << what.path;
        co_return AuthReply{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), {}};
    }
    if (*timedOut) {
        qCDebug(lcAuth) << "账号请求超时：" << what.path;
        co_return std::nullopt;
    }
    // The status is missing when no HTTP head was received.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportError(reply->error())) {
        qCDebug(lcAuth) << "账号请求失败：" << what.path << reply->error();
        co_return std::nullopt;
    }
    co_return AuthReply{status.toInt(), reply->readAll()};
}

QJsonObject decodeAuthReply(const AuthReply& reply)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    // The body is judged before the status, so a 502 with an HTML page gives "服务器无响应（502）" and no
    // code.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw AuthException(QStringLiteral("服务器无响应（%1）").arg(reply.status), {}, reply.status);
    }
    const QJsonObject object = document.object();
    if (reply.status < 400) {
        return object;
    }
    const QJsonValue message = object.value(QStringLiteral("error"));
    const QString code = object.value(QStringLiteral("code")).toString();
    // A missing, non-text or blank "error" falls through to the general message below, which still
    // carries the service's code, or an empty one if there is none.
    if (message.isString() && !message.toString().trimmed().isEmpty()) {
        throw AuthException(message.toString(), code, reply.status);
    }
    throw AuthException(QStringLiteral("请求失败（%1）").arg(reply.status), code, reply.status);
}
