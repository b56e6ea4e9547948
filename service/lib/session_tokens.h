#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QSqlQuery;

class ServiceContext;

struct IssuedSession {
    QString accessToken;
    QString refreshToken;
    QString family;
};

// Outcome of checking an "Authorization" header.
struct TokenCheck {
    enum class Status { Valid, Missing, Unknown, Expired };
    Status status = Status::Missing;
    QString userId;
    QString family;
    bool hasPhone = false; // the account has a bound phone
};

// Who a refresh token belonged to.
struct RefreshGrant {
    QString userId;
    QString family;
};

// Access and refresh tokens: 256 random bits handed out once, stored only as their BLAKE2b digest. Every
// sign-in starts a family; each refresh spends its refresh token and hands out the family's next pair,
// revoking the access token before it. A spent refresh token presented again means it was copied: the
// whole family is revoked. Spent rows are kept until they expire, for that check.
class SessionTokens final {
public:
    explicit SessionTokens(ServiceContext& context);
    ~SessionTokens();
    SessionTokens(const SessionTokens&) = delete;
    SessionTokens& operator=(const SessionTokens&) = delete;

    // A new pair, in `family` or (empty) in a new family.
    IssuedSession issue(const QString& userId, const QString& family = {});
    // Spends the refresh token: the user and family, or nothing when unknown, spent (which revokes the
    // family) or expired.
    std::optional<RefreshGrant> consumeRefresh(const QString& refreshToken);
    TokenCheck checkAuthorization(const QByteArray& authorizationHeader);

    void revokeFamily(const QString& family);
    // Every sign-in of the account but `keepFamily` (none kept when empty).
    void revokeAccountSessions(const QString& userId, const QString& keepFamily = {});
    // Ends the sign-ins the presented access token and refresh token belong to (either may be empty).
    void revokeByTokens(const QByteArray& authorizationHeader, const QString& refreshToken);
    // Deletes rows past their expiry.
    void purgeExpired();

    // The token of an "Authorization: Bearer <token>" header (the scheme in any case), or empty.
    static QString bearerToken(const QByteArray& authorizationHeader);
    static QString digest(const QString& token);

private:
    static QString newToken();
    std::optional<QString> familyOf(const QString& table, const QString& tokenDigest);
    void purgeIfDue(qint64 now);

    ServiceContext& m_context;
    qint64 m_lastPurgeMicros = 0;
    std::unique_ptr<QSqlQuery> m_check; // prepared on first use

};
