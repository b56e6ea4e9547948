/*
 * Finds the handler for a request and turns its answer into the bytes to send. A request passes
 * through path, method, token and body checks in that order, and the first failure decides the
 * reply. Handlers therefore run only with a request that is already checked and filled in.
 * Refusals and handler results leave through the same encoder.
 */
#include "api_router.h"

#include "auth_store.h"
#include "service_context.h"

#include <QJsonDocument>
#include <QJsonParseError>

ApiRouter::ApiRouter(ServiceContext& context) : m_context(context) {}

void ApiRouter::add(QHttpServerRequest::Method method, const QString& path, RouteAccess access, ApiHandler handler,
                    BodyForm bodyForm)
{
    // Adding the same path and method again replaces the earlier route.
    m_routes[path].insert(static_cast<int>(method), Route{access, std::move(handler), bodyForm});
}

HttpReply ApiRouter::dispatch(QHttpServerRequest::Method method, const QUrl& url, const QByteArray& authorization,
                              const QByteArray& body, const QByteArray& contentType) const
{
    const QString path = url.path();
    const auto byPath = m_routes.constFind(path);
    // An unknown path gives 404; a known path with another method gives 405 below.
    if (byPath == m_routes.cend()) {
        return encode(ApiReply::error(404, QStringLiteral("not_found"), QStringLiteral("接口不存在")));
    }
    const auto route = byPath->constFind(static_cast<int>(method));
    if (route == byPath->cend()) {
        return encode(ApiReply::error(405, QStringLiteral("method_not_allowed"), QStringLiteral("请求方式不支持")));
    }

    ApiRequest request{path, QUrlQuery(url), {}, {}, authorization, contentType, {}};
    // Comes before the body check: a signed request with both a bad token and broken JSON gets
    // 401, not 400.
    if (route->access == RouteAccess::Signed) {
        const TokenCheck check = m_context.auth().checkAuthorization(authorization);
        switch (check.status) {
        case TokenCheck::Status::Valid:
            request.userId = check.userId;
            break;
        case TokenCheck::Status::Missing:
            return encode(ApiReply::error(401, QStringLiteral("missing_token"), QStringLiteral("未登录")));
        case TokenCheck::Status::Unknown:
            return encode(
                ApiReply::error(401, QStringLiteral("invalid_token"), QStringLiteral("登录已失效，请重新登录")));
        // Expired has its own code although the text is the same, so a client can tell it from an
        // unknown token.
        case TokenCheck::Status::Expired:
            return encode(
                ApiReply::error(401, QStringLiteral("token_expired"), QStringLiteral("登录已失效，请重新登录")));
        }
    }

    if (route->bodyForm == BodyForm::Raw) {
        // An empty or blank body skips parsing and leaves {}, so handlers see missing fields
        // rather than a refusal. A JSON array such as [1] is refused.
        request.rawBody = body;
    } else if (!body.trimmed().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            return encode(ApiReply::badRequest());
        }
        request.body = document.object();
    }
    return encode(route->handler(request));
}

HttpReply ApiRouter::encode(ApiReply reply) const
{
    // Raw content goes out unchanged and without "serverTime". An empty raw body counts as a JSON
    // reply.
    if (!reply.raw.isEmpty()) {
        return HttpReply{reply.status, std::move(reply.raw), std::move(reply.contentType)};
    }
    reply.json.insert(QStringLiteral("serverTime"), m_context.serverTime());
    return HttpReply{reply.status, QJsonDocument(reply.json).toJson(QJsonDocument::Compact), {}};
}
