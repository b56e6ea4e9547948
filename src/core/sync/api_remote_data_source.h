#pragma once

#include "remote_data_source.h"
#include "utils/date_time.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// The HTTP client of the service's sync API (/sync/pull, /sync/push, /sync/purge, /me/trash-settings).
// Up to 3 attempts per request on transport failures and statuses of 500 or more, with a growing back-off;
// a 401 starts the shared token refresh and fails the call. Every successful reply that carries
// "serverTime" updates the clock drift. A reply longer than the reply limit is cut off and fails like a
// body that is not JSON; large pull pages are read on a worker thread.
class ApiRemoteDataSource final : public QObject, public RemoteDataSource {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApiRemoteDataSource)

public:
    using TokenGetter = std::function<AccessToken()>;
    using RefreshCallback = std::function<QCoro::Task<bool>()>;

    static constexpr int kMaxAttempts = 3;
    static constexpr int kPushChunkSize = 500;
    static constexpr std::chrono::milliseconds kAttemptTimeout{15'000};

    // `baseUrl` must be https, or http on a loopback address (the local service).
    ApiRemoteDataSource(RefreshCallback onUnauthorized, TokenGetter tokenGetter,
                        QString baseUrl = QStringLiteral(PLINDO_SERVICE_BASE_URL), QObject* parent = nullptr);
    ~ApiRemoteDataSource() override;

    AccessToken passToken() const override;
    QCoro::Task<PullResult> pull(std::optional<qint64> since, AccessToken token) override;
    QCoro::Task<PushResult> push(QList<SyncRecord> records, AccessToken token) override;
    // Asks the service to drop these record keys for good; keys without a colon are left out.
    QCoro::Task<> purge(QStringList keys);
    // The account's trash auto-clean days (30, 90, 365), nothing for never.
    QCoro::Task<> saveTrashAutoClean(std::optional<int> days);

    // Keys the last push reported as rejected and worth retrying; emptied when a push starts.
    const QStringList& lastRejected() const { return m_lastRejected; }
    // Device clock minus service clock at the last successful reply with "serverTime".
    std::optional<std::chrono::milliseconds> clockDrift() const override { return m_clockDrift; }

    const QString& baseUrl() const { return m_baseUrl; }
    // The whole-reply limit of one attempt; tests shorten it.
    void setAttemptTimeout(std::chrono::milliseconds timeout) { m_attemptTimeout = timeout; }
    // The most a reply may hold (WireLimits::kSyncReplyBytes); tests lower it.
    void setReplyLimit(qint64 bytes) { m_replyLimit = bytes; }
    // The wait before attempt `attempt` + 1; empty: the growing wait with jitter. Tests that fail every
    // attempt on purpose shorten it.
    void setRetryWait(std::function<std::chrono::milliseconds(int attempt)> wait) { m_retryWait = std::move(wait); }

    // https anywhere; plain http only to 127.0.0.1 (any loopback IP), localhost or [::1].
    static bool isAllowedServiceUrl(const QUrl& url);

signals:
    void clockDriftChanged();

private:
    struct RawReply {
        int status = 0;
        QByteArray body;
    };

    struct DecodedReply {
        int status = 0;
        QJsonObject object;
    };

    QCoro::Task<DecodedReply> post(QString path, QByteArray body, AccessToken token);
    // The attempts of one request: the reply to use, or a SyncException.
    QCoro::Task<RawReply> postRaw(QString path, QByteArray body, AccessToken token);
    QCoro::Task<std::optional<RawReply>> send(const QString& path, const QByteArray& body, const AccessToken& token);
    DecodedReply decode(const RawReply& reply);
    // A 401 starts the refresh and fails the call.
    void refuseUnauthorized(const RawReply& reply);
    void updateClockDrift(const OptDateTime& serverTime);

    RefreshCallback m_onUnauthorized;
    TokenGetter m_tokenGetter;
    QString m_baseUrl;
    QNetworkAccessManager* m_network;
    std::chrono::milliseconds m_attemptTimeout = kAttemptTimeout;
    qint64 m_replyLimit;
    std::function<std::chrono::milliseconds(int)> m_retryWait;
    QStringList m_lastRejected;
    std::optional<std::chrono::milliseconds> m_clockDrift;
};
