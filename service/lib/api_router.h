#pragma once

#include "api_reply.h"

#include <QByteArray>
#include <QHash>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>
#include <functional>

class ServiceContext;

struct ApiRequest {
    QString path;
    QUrlQuery query;
    QJsonObject body;         // {} for requests without a body
    QString userId;           // set on signed routes once the token checked out
    QByteArray authorization; // the "Authorization" header as sent
    QByteArray contentType;
    QByteArray rawBody; // the body as received, for routes that take it raw (file uploads)
};

enum class RouteAccess { Public, Signed };
// How the router treats the body: parsed as a JSON object (anything else is refused), or handed over raw.
enum class BodyForm { Json, Raw };

using ApiHandler = std::function<ApiReply(const ApiRequest&)>;

// The encoded reply the HTTP layer writes.
struct HttpReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType; // empty: JSON
};

// Maps (method, path) to a handler. Each API area adds its routes from its own file; the router does
// what every route shares: the JSON body check, the bearer-token check of signed routes, "serverTime" and
// the encoding.
class ApiRouter final {
public:
    explicit ApiRouter(ServiceContext& context);

    void add(QHttpServerRequest::Method method, const QString& path, RouteAccess access, ApiHandler handler,
             BodyForm bodyForm = BodyForm::Json);

    HttpReply dispatch(QHttpServerRequest::Method method, const QUrl& url, const QByteArray& authorization,
                       const QByteArray& body, const QByteArray& contentType = {}) const;

private:
    struct Route {
        RouteAccess access;
        ApiHandler handler;
        BodyForm bodyForm = BodyForm::Json;
    };
    HttpReply encode(ApiReply reply) const;

    ServiceContext& m_context;
    QHash<QString, QHash<int, Route>> m_routes;
};
