#pragma once

#include "session_tokens.h"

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

// Accounts and their sign-in tokens. Passwords are stored only as libsodium crypto_pwhash strings (hashed
// and checked by PasswordHasher, off the service thread); tokens are kept by SessionTokens, so the
// database never holds a usable secret.
class AuthStore final {
public:
    explicit AuthStore(ServiceContext& context);

    static QString normalizedEmail(const QString& email);
    // Whether an account already signs in with this address.
    bool emailTaken(const QString& email);

    enum class CreateResult { Created, EmailTaken, Failed };
    CreateResult createUser(const QString& email, const QString& passwordHash, const QString& displayName,
                            ServiceUser* created);
    // The account that signs in with this e-mail and its stored password hash, when there is one.
    struct PasswordLogin {
        QString userId;
        QString passwordHash;
    };
    std::optional<PasswordLogin> passwordLogin(const QString& email);
    std::optional<ServiceUser> user(const QString& userId);

    SessionTokens& tokens() { return m_tokens; }
    // A new pair of tokens in `family`, or (empty) for a new sign-in.
    IssuedSession issueSession(const QString& userId, const QString& family = {})
    {
        return m_tokens.issue(userId, family);
    }
    TokenCheck checkAuthorization(const QByteArray& authorizationHeader)
    {
        return m_tokens.checkAuthorization(authorizationHeader);
    }

    // The account's trash auto-clean days: nothing for "never"; `hasSetting` false while never stored.
    void setTrashAutoCleanDays(const QString& userId, std::optional<int> days);
    std::optional<int> trashAutoCleanDays(const QString& userId, bool* hasSetting = nullptr);

    // The columns every user query selects, in the order userFromQuery reads them.
    static QString userColumns();
    ServiceUser userFromQuery(const QSqlQuery& query) const;

private:
    ServiceContext& m_context;
    SessionTokens m_tokens;
};
