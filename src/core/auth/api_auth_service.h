#pragma once

#include "auth_service.h"
#include "auth_transport.h"

#include <QFuture>
#include <QList>
#include <QPair>
#include <chrono>
#include <functional>
#include <memory>

class SecureStore;
template <typename T> class QPromise;

// The account client over the service's HTTP API. Holds the session (user, access token, refresh token)
// and keeps it in the secure store under "api_token_v1", "api_refresh_v1" and "api_user_v1", which only
// this class writes. Every service client shares its one single-flight token refresh.
class ApiAuthService final : public AuthService {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApiAuthService)

public:
    static constexpr std::chrono::milliseconds kRequestTimeout{15'000};
    static constexpr std::chrono::milliseconds kUploadTimeout{30'000};

    // `baseUrl` must be https, or http on a loopback address. Without a store, the process's secure store.
    explicit ApiAuthService(QString baseUrl = QStringLiteral(PLINDO_SERVICE_BASE_URL), SecureStore* store = nullptr,
                            QObject* parent = nullptr);
    ~ApiAuthService() override;

    const std::optional<AuthUser>& currentUser() const override { return m_currentUser; }
    const std::optional<QString>& token() const override { return m_token; }
    // Raised by one each time the session is cleared.
    int sessionEpoch() const { return m_sessionEpoch; }

    QCoro::Task<> restore() override;
    // The start stopped waiting for restore() (a secure store that does not answer): what it reads later is not
    // taken, so the run stays signed out, and nothing stored is removed for it.
    void abandonRestore();
    QCoro::Task<bool> tryRefresh() override;

    QCoro::Task<AuthUser> signIn(QString email, QString password) override;
    QCoro::Task<AuthUser> signUp(QString email, QString password, std::optional<QString> displayName) override;
    QCoro::Task<> sendSmsCode(QString phone) override;
    QCoro::Task<AuthUser> signInWithSms(QString phone, QString code) override;
    QCoro::Task<AuthUser> signInWithOneclick(QString carrierToken) override;
    QCoro::Task<AuthUser> bindPhone(QString phone, QString code) override;
    QCoro::Task<AuthUser> changePhone(QString oldCode, QString newPhone, QString newCode) override;
    QCoro::Task<AuthUser> bindEmail(QString email, QString password) override;
    QCoro::Task<AuthUser> updateDisplayName(QString name) override;
    QCoro::Task<AuthUser> updateAvatar(std::optional<QString> presetId) override;
    QCoro::Task<AuthUser> uploadAvatar(QByteArray bytes, QString fileName) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> deleteAccount() override;
    QCoro::Task<std::optional<AccountStatus>> fetchAccountStatus() override;

    // What start-up hands every other service client: the token of the moment (none while signed out)
    // and the shared refresh.
    std::function<std::optional<QString>()> tokenGetter();
    std::function<QCoro::Task<bool>()> refreshCallback();

    // Tests shorten the limits.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }
    void setUploadTimeouts(std::chrono::milliseconds head, std::chrono::milliseconds body);

private:
    SecureStore& store() const;
    AuthRequest postJson(const QString& path, const QJsonObject& body) const;

    QCoro::Task<AuthReply> sendUnsigned(AuthRequest request);
    // Bearer token; on 401 the shared refresh and, when it worked, one repeat with the new token.
    QCoro::Task<AuthReply> authed(AuthRequest request);
    QCoro::Task<AuthUser> applySessionReply(AuthReply reply);
    QCoro::Task<AuthUser> applyUserReply(AuthReply reply);

    QCoro::Task<> runRefresh(std::shared_ptr<QPromise<bool>> promise);
    QCoro::Task<bool> doRefresh();
    QCoro::Task<> clearSession();
    QCoro::Task<> markPendingPhone();
    // Writes the keys in order while the session stays the same; returns false when it was cleared meanwhile.
    QCoro::Task<bool> saveSession(QList<QPair<QString, QString>> values);
    QCoro::Task<> removeStoredKeys();

    AuthTransport m_transport;
    SecureStore* m_store;
    std::optional<AuthUser> m_currentUser;
    std::optional<QString> m_token;
    std::optional<QString> m_refreshToken;
    int m_sessionEpoch = 0;
    int m_restores = 0; // moves on with each restore() and each one given up on
    std::optional<QFuture<bool>> m_refreshInFlight;
    std::chrono::milliseconds m_requestTimeout = kRequestTimeout;
    std::chrono::milliseconds m_uploadHeadTimeout = kUploadTimeout;
    std::chrono::milliseconds m_uploadBodyTimeout = kUploadTimeout;
};
