#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The signed-in account as the service describes it. JSON keys are the field names.
struct AuthUser {
    QString id;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> displayName;
    std::optional<QString> avatar;    // id of a built-in avatar preset
    std::optional<QString> avatarUrl; // address of an uploaded picture
    std::optional<QString> status;    // "pending_phone": a phone must be bound before use

    // `id` must be a text, every other known key a text, null or absent; anything else throws
    // FormatException (a general failure, not an AuthException).
    static AuthUser fromJson(const QJsonObject& json);
    // All seven keys; absent values as null.
    QJsonObject toJson() const;

    bool needsPhoneBinding() const { return status == QStringLiteral("pending_phone"); }
    // The name shown for the account: nickname (trimmed), else e-mail, else phone, else "账号".
    QString label() const;

    friend bool operator==(const AuthUser&, const AuthUser&) = default;
};

inline const QString kPendingPhoneStatus = QStringLiteral("pending_phone");
