#pragma once

#include "account_status.h"
#include "auth_user.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The account service as screens and start-up see it: the signed-in session and the operations that reach
// the service's account endpoints. Failed operations throw AuthException with a message for the user
// (a user object that cannot be read throws FormatException instead).
class AuthService : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthService)

public:
    using QObject::QObject;
    ~AuthService() override;

    virtual const std::optional<AuthUser>& currentUser() const = 0;
    virtual const std::optional<QString>& token() const = 0;

    // Loads the saved session; never fails (falls back to signed out).
    virtual QCoro::Task<> restore() = 0;
    // The one shared token refresh: true when a new access token was obtained and stored. Never fails.
    virtual QCoro::Task<bool> tryRefresh() = 0;

    virtual QCoro::Task<AuthUser> signIn(QString email, QString password) = 0;
    virtual QCoro::Task<AuthUser> signUp(QString email, QString password, std::optional<QString> displayName) = 0;
    virtual QCoro::Task<> sendSmsCode(QString phone) = 0;
    virtual QCoro::Task<AuthUser> signInWithSms(QString phone, QString code) = 0;
    virtual QCoro::Task<AuthUser> signInWithOneclick(QString carrierToken) = 0;
    virtual QCoro::Task<AuthUser> bindPhone(QString phone, QString code) = 0;
    virtual QCoro::Task<AuthUser> changePhone(QString oldCode, QString newPhone, QString newCode) = 0;
    virtual QCoro::Task<AuthUser> bindEmail(QString email, QString password) = 0;
    virtual QCoro::Task<AuthUser> updateDisplayName(QString name) = 0;
    virtual QCoro::Task<AuthUser> updateAvatar(std::optional<QString> presetId) = 0;
    virtual QCoro::Task<AuthUser> uploadAvatar(QByteArray bytes, QString fileName) = 0;
    // Always ends signed out, also offline; never fails.
    virtual QCoro::Task<> signOut() = 0;
    virtual QCoro::Task<> deleteAccount() = 0;
    // Never fails: every problem gives none.
    virtual QCoro::Task<std::optional<AccountStatus>> fetchAccountStatus() = 0;

signals:
    // The new current user after each change of the session; none when it ended. Listeners take
    // currentUser() as their starting value: only later changes are delivered.
    void authStateChanges(const std::optional<AuthUser>& user);
};
