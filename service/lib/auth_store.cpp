/*
 * Keeps accounts in the users table and turns its rows into the user objects that replies carry.
 * Addresses are normalized on both writing and lookup, so comparisons in SQL can be exact. Absent
 * texts are stored as NULL, read back as empty strings and sent as JSON null. Token work is left
 * to the SessionTokens member, which shares the same context.
 */
#include "auth_store.h"

#include "service_context.h"

#include <QJsonValue>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

// Gives a typed null for an empty text, so that "no name" is stored as NULL and not as "".
QVariant nullableTextAuthStore(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

QJsonObject ServiceUser::toJson() const
{
    // A default QJsonValue is null, so an absent field stays in the object as null instead of
    // disappearing.
    const auto textOrNull = [](const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("email"), textOrNull(email)},
        {QStringLiteral("phone"), textOrNull(phone)},
        {QStringLiteral("displayName"), textOrNull(displayName)},
        {QStringLiteral("avatar"), textOrNull(avatar)},
        {QStringLiteral("avatarUrl"), textOrNull(avatarUrl)},
        {QStringLiteral("status"), phone.isEmpty() ? QStringLiteral("pending_phone") : QStringLiteral("active")},
    };
}

AuthStore::AuthStore(ServiceContext& context) : m_context(context), m_tokens(context) {}

QString AuthStore::userColumns()
{
    // The order is a contract with userFromQuery, which reads by index: a new column goes at the
    // end, and both change together.
    return QStringLiteral("id, email, display_name, phone, avatar, avatar_file");
}

ServiceUser AuthStore::userFromQuery(const QSqlQuery& query) const
{
    // Values 0 to 5 fill the struct's first six fields in order, so the field order of ServiceUser
    // matters too. The address starts empty.
    ServiceUser user{query.value(0).toString(),
                     query.value(1).toString(),
                     query.value(2).toString(),
                     query.value(3).toString(),
                     query.value(4).toString(),
                     query.value(5).toString(),
                     {}};
    // The address is derived, not stored: file name "p1" and base "B" give "B/avatar?id=p1".
    // Without a file it stays empty.
    if (!user.avatarFile.isEmpty()) {
        user.avatarUrl = m_context.publicBaseUrl() + QStringLiteral("/avatar?id=") + user.avatarFile;
    }
    return user;
}

QString AuthStore::normalizedEmail(const QString& email)
{
    return email.trimmed().toLower();
}

bool AuthStore::emailTaken(const QString& email)
{
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("SELECT 1 FROM users WHERE email = ?"));
    query.addBindValue(normalizedEmail(email));
    return query.exec() && query.next();
}

AuthStore::CreateResult AuthStore::createUser(const QString& email, const QString& passwordHash,
                                              const QString& displayName, ServiceUser* created)
{
    // The id is made here, so the caller gets the complete user without reading the row back.
    ServiceUser user{
        QUuid::createUuid().toString(QUuid::WithoutBraces), normalizedEmail(email), displayName, {}, {}, {}, {}};
    // Lets a used address be reported as such; an insert that fails for whatever reason gives only
    // Failed.
    if (emailTaken(user.email)) {
        return CreateResult::EmailTaken;
    }
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("INSERT INTO users (id, email, password_hash, display_name, created_at)"
                                 " VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(user.id);
    query.addBindValue(user.email);
    query.addBindValue(passwordHash);
    query.addBindValue(nullableTextAuthStore(displayName));
    query.addBindValue(m_context.nowMicros());
    if (!query.exec()) {
        return CreateResult::Failed;
    }
    // Written only on success; on the other results the caller's object stays untouched. Null is
    // allowed.
    if (created) {
        *created = user;
    }
    return CreateResult::Created;
}

std::optional<AuthStore::PasswordLogin> AuthStore::passwordLogin(const QString& email)
{
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("SELECT id, password_hash FROM users WHERE email = ?"));
    query.addBindValue(normalizedEmail(email));
    // An account without a password hash, such as one created by phone, cannot sign in this way
    // and counts as not found.
    if (!query.exec() || !query.next() || query.value(1).isNull()) {
        return std::nullopt;
    }
    return PasswordLogin{query.value(0).toString(), query.value(1).toString()};
}

std::optional<ServiceUser> AuthStore::user(const QString& userId)
{
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("SELECT ") + userColumns() + QStringLiteral(" FROM users WHERE id = ?"));
    query.addBindValue(userId);
    if (!query.exec() || !query.next()) {
        return std::nullopt;
    }
    return userFromQuery(query);
}

void AuthStore::setTrashAutoCleanDays(const QString& userId, std::optional<int> days)
{
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("UPDATE users SET has_trash_setting = 1, trash_auto_clean_days = ? WHERE id = ?"));
    // No value is stored as NULL, meaning "never", while has_trash_setting records that a choice
    // was made.
    query.addBindValue(days ? QVariant(*days) : QVariant(QMetaType::fromType<int>()));
    query.addBindValue(userId);
    query.exec();
}

std::optional<int> AuthStore::trashAutoCleanDays(const QString& userId, bool* hasSetting)
{
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("SELECT has_trash_setting, trash_auto_clean_days FROM users WHERE id = ?"));
    query.addBindValue(userId);
    const bool found = query.exec() && query.next();
    // Two columns separate three states: flag 0 is never stored, flag 1 with NULL is "never", flag
    // 1 with 30 is 30 days. The first two both return nothing, so a caller that must tell them
    // apart has to pass `hasSetting`. An unknown account or a failed query reports false.
    if (hasSetting) {
        *hasSetting = found && query.value(0).toInt() != 0;
    }
    if (!found || query.value(1).isNull()) {
        return std::nullopt;
    }
    return query.value(1).toInt();
}
