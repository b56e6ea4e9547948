/*
 * Keeps handlers by path and then by method, and takes a request from lookup through token check
 * and body check to its handler and the encoded reply. A refusal ends the request at the first
 * failing step and goes out through the same callback as a success. Plain handlers answer inside
 * dispatch; async ones return a future holding a function, which is run for the reply once the
 * future is done.
 */
#include "api_router.h"

#include "auth_store.h"
#include "json_text.h"
#include "service_context.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QObject>

// The guard belongs to the thread that builds the router, and async continuations run in that
// thread, so the router must be created on the service thread.
ApiRouter::ApiRouter(ServiceContext& context) : m_context(context), m_guard(std::make_unique<QObject>()) {}

// The routes go first: a route's store may still be handing results to continuations that end with the guard.
ApiRouter::~ApiRouter()
{
    m_routes.clear();
}

void ApiRouter::add(QHttpServerRequest::Method method, const QString& path, RouteAccess access, ApiHandler handler,
                    BodyForm bodyForm)
{
    RouteOptions options;
    options.bodyForm = bodyForm;
    add(method, path, access, std::move(handler), options);
}

void ApiRouter::add(QHttpServerRequest::Method method, const QString& path, RouteAccess access, ApiHandler handler,
                    RouteOptions options)
{
    // insert replaces an existing entry, so the last registration for a path and method wins.
    m_routes[path].insert(static_cast<int>(method), Route{access, std::move(handler), {}, options});
}

void ApiRouter::addAsync(QHttpServerRequest::Method method, const QString& path, RouteAccess access,
                         AsyncApiHandler handler, RouteOptions options)
{
    m_routes[path].insert(static_cast<int>(method), Route{access, {}, std::move(handler), options});
}

const ApiRouter::Route* ApiRouter::find(QHttpServerRequest::Method method, const QString& path) const
{
    // The result points into the route table and is good only until the table changes; null stands
    // for an unknown path as well as an unknown method.
    const auto byPath = m_routes.constFind(path);
    if (byPath == m_routes.cend()) {
        return nullptr;
    }
    const auto route = byPath->constFind(static_cast<int>(method));
    return route == byPath->cend() ? nullptr : &*route;
}

qsizetype ApiRouter::maxBodyBytes(QHttpServerRequest::Method method, const QString& path) const
{
    const Route* route = find(method, path);
    return route ? route->options.maxBodyBytes : ServiceLimits::kMaxJsonBodyBytes;
}

HttpReply ApiRouter::tooLargeReply(QHttpServerRequest::Method method, const QString& path) const
{
    const Route* route = find(method, path);
    if (route && route->options.tooLarge) {
        // encode takes its reply by value, so this passes a copy and the stored answer can be used
        // again.
        return encode(*route->options.tooLarge);
    }
    return errorReply(413, QStringLiteral("payload_too_large"), QStringLiteral("请求内容过大"));
}

void ApiRouter::dispatch(const IncomingRequest& incoming, std::function<void(HttpReply)> done) const
{
    const QString path = incoming.url.path();
    // The two levels are looked up separately, not through find, because an unknown path gets 404
    // and a known path with another method gets 405.
    const auto byPath = m_routes.constFind(path);
    if (byPath == m_routes.cend()) {
        done(errorReply(404, QStringLiteral("not_found"), QStringLiteral("接口不存在")));
        return;
    }
    const auto route = byPath->constFind(static_cast<int>(incoming.method));
    if (route == byPath->cend()) {
        done(errorReply(405, QStringLiteral("method_not_allowed"), QStringLiteral("请求方式不支持")));
        return;
    }

    ApiRequest request;
    request.path = path;
    request.query = QUrlQuery(incoming.url);
    request.authorization = incoming.authorization;
    request.contentType = incoming.contentType;
    request.clientAddress = incoming.clientAddress;
    request.baseUrl = incoming.baseUrl;
    request.timeZoneOffset = incoming.timeZoneOffset;
    // Links in this reply (an avatar's address) point where the client reached the service.
    const ServiceContext::RequestScope scope(m_context, incoming.baseUrl);

    // The token is checked before the body, so a caller with neither a valid token nor valid JSON
    // gets 401 and not 400.
    if (route->access != RouteAccess::Public) {
        const TokenCheck check = m_context.auth().checkAuthorization(incoming.authorization);
        switch (check.status) {
        case TokenCheck::Status::Valid:
            request.userId = check.userId;
            request.sessionFamily = check.family;
            break;
        case TokenCheck::Status::Missing:
            done(errorReply(401, QStringLiteral("missing_token"), QStringLiteral("未登录")));
            return;
        case TokenCheck::Status::Unknown:
            done(errorReply(401, QStringLiteral("invalid_token"), QStringLiteral("登录已失效，请重新登录")));
            return;
        case TokenCheck::Status::Expired:
            done(errorReply(401, QStringLiteral("token_expired"), QStringLiteral("登录已失效，请重新登录")));
            return;
        }
        if (route->access == RouteAccess::Active && !check.hasPhone) {
            done(errorReply(403, QStringLiteral("phone_required"), QStringLiteral("请先绑定手机号")));
            return;
        }
    }

    if (route->options.bodyForm == BodyForm::Raw) {
        request.rawBody = incoming.body;
    } else if (std::optional<QJsonObject> body = parseJsonObjectBody(incoming.body)) {
        request.body = std::move(*body);
        request.rawBody = incoming.body; // shared, not copied: a route may keep parts of the text as sent
    } else {
        done(encode(ApiReply::badRequest()));
        return;
    }

    if (route->handler) {
        done(encode(route->handler(request)));
        return;
    }
    // The request is a local of dispatch, so an async handler must copy whatever its worker or its
    // deferred step still needs.
    QFuture<DeferredReply> pending = route->asyncHandler(request);
    // A finished future, such as one from ready, is answered while the scope above is still open:
    // result() fetches the function and the second call runs it.
    if (pending.isFinished()) {
        done(encode(pending.result()()));
        return;
    }
    // The guard ends with the router, so the rest never runs on a service that is gone.
    pending.then(m_guard.get(), [this, done = std::move(done), baseUrl = incoming.baseUrl](DeferredReply finish) {
        // The scope opened in dispatch ended when it returned, so the copied base URL opens a new
        // one for the links built in finish.
        const ServiceContext::RequestScope later(m_context, baseUrl);
        done(encode(finish()));
    });
}

QFuture<DeferredReply> ApiRouter::ready(ApiReply reply)
{
    return QtFuture::makeReadyFuture(DeferredReply([reply = std::move(reply)] { return reply; }));
}

HttpReply ApiRouter::errorReply(int status, const QString& code, const QString& message) const
{
    return encode(ApiReply::error(status, code, message));
}

HttpReply ApiRouter::encode(ApiReply reply) const
{
    // Raw bytes go out untouched; a reply whose raw is empty takes the JSON path below, whatever
    // its content type.
    if (!reply.raw.isEmpty()) {
        return HttpReply{reply.status, std::move(reply.raw), std::move(reply.contentType)};
    }
    reply.json.insert(QStringLiteral("serverTime"), m_context.serverTime());
    return HttpReply{reply.status, QJsonDocument(reply.json).toJson(QJsonDocument::Compact), {}};
}
