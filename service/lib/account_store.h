#pragma once

#include "auth_store.h"

#include <QByteArray>
#include <QString>
#include <optional>

class ServiceContext;

// What the account API changes on an account besides sign-in: phone, e-mail login, profile, avatar file,
// sign-out and deletion. Works on the tables the account and sync stores keep.
class AccountStore final {
public:
    explicit AccountStore(ServiceContext& context);

    std::optional<ServiceUser> userByPhone(const QString& phone);
    // A new account known only by its phone.
    std::optional<ServiceUser> createPhoneUser(const QString& phone);
    bool setPhone(const QString& userId, const QString& phone);
    bool setEmailLogin(const QString& userId, const QString& email, const QString& passwordHash);
    bool setDisplayName(const QString& userId, const QString& displayName);
    // Choosing a preset (or none) also drops an uploaded picture; returns false when nothing was stored.
    bool setAvatarPreset(const QString& userId, const QString& avatar);
    bool setAvatarFile(const QString& userId, const QString& fileName);

    // Removes the account with its tokens and synchronised records, in one transaction.
    bool deleteUser(const QString& userId);

private:
    ServiceContext& m_context;
};
