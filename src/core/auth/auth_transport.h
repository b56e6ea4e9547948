#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QObject;

// A file sent as the multipart part "file" (application/octet-stream).
struct AuthUpload {
    QByteArray bytes;
    QString fileName;
};

// One request of the account client.
struct AuthRequest {
    enum class Verb { Get, Post };
    Verb verb = Verb::Post;
    QString path;
    std::optional<QByteArray> json;   // sent as application/json; none: no body
    std::optional<AuthUpload> upload; // a multipart form instead of JSON
    // The time until the reply's head has arrived; with bodyLimit set, the body then gets that long again,
    // otherwise headLimit covers the whole reply.
    std::chrono::milliseconds headLimit{15'000};
    std::chrono::milliseconds bodyLimit{0};
};

struct AuthReply {
    int status = 0;
    QByteArray body;
};

// Sends account requests to the service. Only https, or plain http to a loopback address, is used;
// redirects are not followed so that a bearer token never travels elsewhere. A reply longer than
// WireLimits::kAccountReplyBytes is cut off and comes back with an empty body.
class AuthTransport final {
public:
    AuthTransport(QString baseUrl, QObject* owner);

    // None when the request could not be sent, failed in transport or ran out of time.
    QCoro::Task<std::optional<AuthReply>> send(AuthRequest request, std::optional<QString> token);

    const QString& baseUrl() const { return m_baseUrl; }

private:
    QString m_baseUrl;
    QNetworkAccessManager* m_network;
};

// The reply as a JSON object; throws AuthException with the message for the user when the body is not a
// JSON object or the status is 400 or more.
QJsonObject decodeAuthReply(const AuthReply& reply);
