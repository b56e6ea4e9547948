#pragma once

#include "utils/wire_limits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class QNetworkAccessManager;

// One HTTP attempt of a service client, shared by the clients that retry on their own terms.
struct ServiceAttemptRequest {
    QByteArray verb = QByteArrayLiteral("POST"); // "GET" (no body) or "POST"
    QUrl url;
    QByteArray body;
    std::optional<QString> token; // sent as a bearer token when present
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The body is never sent twice, not even by the HTTP client's own resend after a dropped connection.
    bool oneShot = false;
    std::chrono::milliseconds timeout{15'000}; // the whole reply
    qint64 replyLimit = WireLimits::kAccountReplyBytes;
};

struct ServiceAttemptReply {
    int status = 0;
    QByteArray body;
};

// Sends the request as JSON without following redirects (a bearer token must never travel elsewhere).
// None when the address is not allowed (https, or http to loopback only), the transport failed or the time
// ran out. A reply longer than its limit is cut off and comes back with its status and an empty body.
QCoro::Task<std::optional<ServiceAttemptReply>> sendServiceAttempt(QNetworkAccessManager& network,
                                                                   ServiceAttemptRequest request);

// The same attempt for clients that tell a time-out apart from a transport failure.
struct ServiceAttemptOutcome {
    std::optional<ServiceAttemptReply> reply;
    bool timedOut = false; // no complete reply within the time limit; the request was aborted
};
QCoro::Task<ServiceAttemptOutcome> sendServiceAttemptOutcome(QNetworkAccessManager& network,
                                                             ServiceAttemptRequest request);

// The wait before attempt n + 1: 500 ms × 2^(n−1) plus 0–249 ms, so that clients that failed together do
// not retry together.
std::chrono::milliseconds serviceRetryWait(int attempt);
