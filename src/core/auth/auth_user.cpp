/*
 * Converts the account between its JSON form and AuthUser, and picks the name to show for it.
 * optionalText() and textOrNull() mirror each other, so a user written by toJson() and read back
 * by fromJson() compares equal. Reading is strict about types: one wrong field rejects the whole
 * object.
 */
#include "auth_user.h"

#include "utils/app_exception.h"

#include <QJsonValue>

namespace {

// A missing key and an explicit null both give none, while an empty text stays a present value. A
// number or a boolean throws, with the key named in the message.
std::optional<QString> optionalText(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw FormatException("user object: \"" + key.toStdString() + "\" is not a text");
    }
    return value.toString();
}

QJsonValue textOrNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

} // namespace

AuthUser AuthUser::fromJson(const QJsonObject& json)
{
    const QJsonValue id = json.value(QStringLiteral("id"));
    if (!id.isString()) {
        throw FormatException("user object: \"id\" is not a text");
    }
    AuthUser user;
    user.id = id.toString();
    user.email = optionalText(json, QStringLiteral("email"));
    user.phone = optionalText(json, QStringLiteral("phone"));
    user.displayName = optionalText(json, QStringLiteral("displayName"));
    user.avatar = optionalText(json, QStringLiteral("avatar"));
    user.avatarUrl = optionalText(json, QStringLiteral("avatarUrl"));
    // The text is not compared with known statuses here, so an unfamiliar one is kept as it came.
    user.status = optionalText(json, QStringLiteral("status"));
    return user;
}

QJsonObject AuthUser::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("email"), textOrNull(email)},
        {QStringLiteral("phone"), textOrNull(phone)},
        {QStringLiteral("displayName"), textOrNull(displayName)},
        {QStringLiteral("avatar"), textOrNull(avatar)},
        {QStringLiteral("avatarUrl"), textOrNull(avatarUrl)},
        {QStringLiteral("status"), textOrNull(status)},
    };
}

QString AuthUser::label() const
{
    // A nickname of spaces alone counts as missing, so "  " with an e-mail shows the e-mail.
    // E-mail and phone are tested for emptiness only and shown untrimmed.
    const QString nickname = displayName.value_or(QString()).trimmed();
    if (!nickname.isEmpty()) {
        return nickname;
    }
    if (email && !email->isEmpty()) {
        return *email;
    }
    if (phone && !phone->isEmpty()) {
        return *phone;
    }
    return QStringLiteral("账号");
}
