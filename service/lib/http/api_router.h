#pragma once

#include "api_reply.h"
#include "service_limits.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class ServiceContext;

struct ApiRequest {
    QString path;
    QUrlQuery query;
    QJsonObject body;         // {} for requests without a body
    QString userId;           // set on signed routes once the token checked out
    QByteArray authorization; // the "Authorization" header as sent
    QByteArray contentType;
    QByteArray rawBody;      // the body as received (the only form for routes that take it raw: file uploads)
    QString clientAddress;   // the peer's IP address
    QString baseUrl;         // scheme://host[:port] as the client reached the service
    QString sessionFamily;   // signed routes: the sign-in the access token belongs to
    QByteArray timeZoneOffset; // the "X-TZ-Offset" header as sent (minutes east of Greenwich)
};

// Signed routes need a valid access token; Active ones also an account with a bound phone (data routes).
enum class RouteAccess { Public, Signed, Active };
// How the router treats the body: parsed as a JSON object (anything else is refused), or handed over raw.
enum class BodyForm { Json, Raw };

using ApiHandler = std::function<ApiReply(const ApiRequest&)>;
// What an async handler's worker hands back: the rest of the work, which the router runs on the service
// thread (where the database lives).
using DeferredReply = std::function<ApiReply()>;
// A handler that hands slow work (password hashing) to a worker thread.
using AsyncApiHandler = std::function<QFuture<DeferredReply>(const ApiRequest&)>;

// The encoded reply the HTTP layer writes.
struct HttpReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType; // empty: JSON
};

// One request as the HTTP layer read it.
struct IncomingRequest {
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
    QUrl url;
    QByteArray authorization;
    QByteArray body;
    QByteArray contentType;
    QString clientAddress;
    QString baseUrl;
    QByteArray timeZoneOffset;
};

struct RouteOptions {
    BodyForm bodyForm = BodyForm::Json;
    qsizetype maxBodyBytes = ServiceLimits::kMaxJsonBodyBytes;
    // The route's own answer to a longer body; the generic 413 "payload_too_large" when none.
    std::optional<ApiReply> tooLarge;
};

// Maps (method, path) to a handler. Each API area adds its routes from its own file; the router does
// what every route shares: the JSON body check, the bearer-token check of signed routes, "serverTime" and
// the encoding.
class ApiRouter final {
public:
    explicit ApiRouter(ServiceContext& context);
    ~ApiRouter();
    ApiRouter(const ApiRouter&) = delete;
    ApiRouter& operator=(const ApiRouter&) = delete;

    void add(QHttpServerRequest::Method method, const QString& path, RouteAccess access, ApiHandler handler,
             BodyForm bodyForm = BodyForm::Json);
    void add(QHttpServerRequest::Method method, const QString& path, RouteAccess access, ApiHandler handler,
             RouteOptions options);
    void addAsync(QHttpServerRequest::Method method, const QString& path, RouteAccess access,
                  AsyncApiHandler handler, RouteOptions options = {});

    // The largest body the route takes; the HTTP layer refuses a longer one before reading it, with
    // tooLargeReply.
    qsizetype maxBodyBytes(QHttpServerRequest::Method method, const QString& path) const;
    HttpReply tooLargeReply(QHttpServerRequest::Method method, const QString& path) const;

    // Runs the request and hands the encoded reply to `done`, at once or (async routes) later on the
    // service thread; never after the router is gone.
    void dispatch(const IncomingRequest& incoming, std::function<void(HttpReply)> done) const;

    // An async handler's answer that needs no worker (a refusal).
    static QFuture<DeferredReply> ready(ApiReply reply);

    // The service's error form, encoded, for refusals the HTTP layer makes itself.
    HttpReply errorReply(int status, const QString& code, const QString& message) const;

private:
    struct Route {
        RouteAccess access;
        ApiHandler handler;
        AsyncApiHandler asyncHandler;
        RouteOptions options;
    };
    HttpReply encode(ApiReply reply) const;
    const Route* find(QHttpServerRequest::Method method, const QString& path) const;

    ServiceContext& m_context;
    QHash<QString, QHash<int, Route>> m_routes;
    std::unique_ptr<QObject> m_guard; // continuations of async routes end with it
};
