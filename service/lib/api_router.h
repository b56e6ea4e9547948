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
    QJsonObject body; // {} for requests without a body
    QString userId;   // set on signed routes once the token checked out
};

enum class RouteAccess { Public, Signed };

using ApiHandler = std::function<ApiReply(const ApiRequest&)>;

// The encoded reply the HTTP layer writes.
struct HttpReply {
    int status = 200;
    QByteArray body;
};

// Maps (method, path) to a handler. Each API area adds its routes from its own file; the router does
// what every route shares: the JSON body check, the bearer-token check of signed routes, "serverTime" and
// the encoding.
class ApiRouter final {
public:
    explicit ApiRouter(ServiceContext& context);

    void add(QHttpServerRequest::Method method, const QString& path, RouteAccess access, ApiHandler handler);

    HttpReply dispatch(QHttpServerRequest::Method method, const QUrl& url, const QByteArray& authorization,
                       const QByteArray& body) const;

private:
    struct Route {
        RouteAccess access;
        ApiHandler handler;
    };
    HttpReply encode(ApiReply reply) const;

    ServiceContext& m_context;
    QHash<QString, QHash<int, Route>> m_routes;
};
