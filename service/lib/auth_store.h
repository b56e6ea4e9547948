#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

class QSqlQuery;
class ServiceContext;

struct ServiceUser {
    QString id;
    QString email;
    QString displayName;
    QString phone;
    QString avatar;     // id of a built-in avatar preset
    QString avatarFile; // name of the uploaded picture in the avatar folder
    QString avatarUrl;  // its address
    // The user object of the account API: every field present, absent values as null. An account without a
    // phone is "pending_phone" until one is bound.
    QJsonObject toJson() const;
};

struct IssuedSession {
    QString accessToken;
    QString refreshToken;
};

// Outcome of checking an "Authorization" header.
struct TokenCheck {
    enum class Status { Valid, Missing, Unknown, Expired };
    Status status = Status::Missing;
    QString userId;
};

// Accounts, passwords and tokens. Passwords are stored only as libsodium crypto_pwhash strings; tokens are
// 256 random bits handed out once and stored only as their BLAKE2b digest, so the database never holds a
// usable secret. Refresh tokens rotate: each one is good for a single refresh.
class AuthStore final {
public:
    explicit AuthStore(ServiceContext& context);

    static QString normalizedEmail(const QString& email);

    enum class CreateResult { Created, EmailTaken, Failed };
    CreateResult createUser(const QString& email, const QString& password, const QString& displayName,
                            ServiceUser* created);
    // The user when the e-mail and password match.
    std::optional<ServiceUser> authenticate(const QString& email, const QString& password);
    std::optional<ServiceUser> user(const QString& userId);

    IssuedSession issueSession(const QString& userId);
    // Consumes the refresh token: the user it belonged to, or nothing when unknown, used or expired.
    std::optional<QString> consumeRefreshToken(const QString& refreshToken);
    TokenCheck checkAuthorization(const QByteArray& authorizationHeader);

    // The account's trash auto-clean days: nothing for "never"; `hasSetting` false while never stored.
    void setTrashAutoCleanDays(const QString& userId, std::optional<int> days);
    std::optional<int> trashAutoCleanDays(const QString& userId, bool* hasSetting = nullptr);

    // The columns every user query selects, in the order userFromQuery reads them.
    static QString userColumns();
    ServiceUser userFromQuery(const QSqlQuery& query) const;

    std::optional<QString> hashPassword(const QString& password) const;
    static QString tokenDigest(const QString& token);

private:
    static QString newToken();

    ServiceContext& m_context;
};
