#include "auth_store.h"

#include "service_context.h"
#include "users_table.h"

#include <QJsonValue>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <sodium.h>

namespace {

QVariant nullableText(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

QJsonObject ServiceUser::toJson() const
{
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

AuthStore::AuthStore(ServiceContext& context) : m_context(context)
{
    createUsersTable(m_context.database());
    QSqlQuery query(m_context.database());
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS access_tokens ("
                              " digest TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL)"));
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS refresh_tokens ("
                              " digest TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL)"));
}

QString AuthStore::userColumns()
{
    return QStringLiteral("id, email, display_name, phone, avatar, avatar_file");
}

ServiceUser AuthStore::userFromQuery(const QSqlQuery& query) const
{
    ServiceUser user{query.value(0).toString(),
                     query.value(1).toString(),
                     query.value(2).toString(),
                     query.value(3).toString(),
                     query.value(4).toString(),
                     query.value(5).toString(),
                     {}};
    if (!user.avatarFile.isEmpty()) {
        user.avatarUrl = m_context.publicBaseUrl() + QStringLiteral("/avatar?id=") + user.avatarFile;
    }
    return user;
}

QString AuthStore::normalizedEmail(const QString& email)
{
    return email.trimmed().toLower();
}

AuthStore::CreateResult AuthStore::createUser(const QString& email, const QString& password, const QString& displayName,
                                              ServiceUser* created)
{
    ServiceUser user{
        QUuid::createUuid().toString(QUuid::WithoutBraces), normalizedEmail(email), displayName, {}, {}, {}, {}};
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("SELECT 1 FROM users WHERE email = ?"));
    query.addBindValue(user.email);
    if (query.exec() && query.next()) {
        return CreateResult::EmailTaken;
    }
    const auto hash = hashPassword(password);
    if (!hash) {
        return CreateResult::Failed;
    }
    query.prepare(QStringLiteral("INSERT INTO users (id, email, password_hash, display_name, created_at)"
                                 " VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(user.id);
    query.addBindValue(user.email);
    query.addBindValue(*hash);
    query.addBindValue(nullableText(displayName));
    query.addBindValue(m_context.nowMicros());
    if (!query.exec()) {
        return CreateResult::Failed;
    }
    if (created) {
        *created = user;
    }
    return CreateResult::Created;
}

std::optional<ServiceUser> AuthStore::authenticate(const QString& email, const QString& password)
{
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("SELECT ") + userColumns() +
                  QStringLiteral(", password_hash FROM users WHERE email = ?"));
    query.addBindValue(normalizedEmail(email));
    if (!query.exec() || !query.next() || query.value(6).isNull()) {
        return std::nullopt;
    }
    const QByteArray stored = query.value(6).toString().toUtf8();
    const QByteArray given = password.toUtf8();
    if (crypto_pwhash_str_verify(stored.constData(), given.constData(),
                                 static_cast<unsigned long long>(given.size())) != 0) {
        return std::nullopt;
    }
    return userFromQuery(query);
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

IssuedSession AuthStore::issueSession(const QString& userId)
{
    const qint64 now = m_context.nowMicros();
    const auto micros = [](std::chrono::seconds s) { return static_cast<qint64>(s.count()) * 1'000'000; };
    IssuedSession session{newToken(), newToken()};
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("INSERT INTO access_tokens (digest, user_id, expires_at) VALUES (?, ?, ?)"));
    query.addBindValue(tokenDigest(session.accessToken));
    query.addBindValue(userId);
    query.addBindValue(now + micros(m_context.settings().accessTokenLifetime));
    query.exec();
    query.prepare(QStringLiteral("INSERT INTO refresh_tokens (digest, user_id, expires_at) VALUES (?, ?, ?)"));
    query.addBindValue(tokenDigest(session.refreshToken));
    query.addBindValue(userId);
    query.addBindValue(now + micros(m_context.settings().refreshTokenLifetime));
    query.exec();
    return session;
}

std::optional<QString> AuthStore::consumeRefreshToken(const QString& refreshToken)
{
    if (refreshToken.isEmpty()) {
        return std::nullopt;
    }
    const QString digest = tokenDigest(refreshToken);
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("SELECT user_id, expires_at FROM refresh_tokens WHERE digest = ?"));
    query.addBindValue(digest);
    if (!query.exec() || !query.next()) {
        return std::nullopt;
    }
    const QString userId = query.value(0).toString();
    const bool expired = query.value(1).toLongLong() <= m_context.nowMicros();
    query.finish();
    query.prepare(QStringLiteral("DELETE FROM refresh_tokens WHERE digest = ?"));
    query.addBindValue(digest);
    query.exec();
    if (expired) {
        return std::nullopt;
    }
    return userId;
}

TokenCheck AuthStore::checkAuthorization(const QByteArray& authorizationHeader)
{
    static const QByteArray prefix = QByteArrayLiteral("Bearer ");
    if (!authorizationHeader.startsWith(prefix) || authorizationHeader.size() == prefix.size()) {
        return {TokenCheck::Status::Missing, {}};
    }
    const QString token = QString::fromLatin1(authorizationHeader.mid(prefix.size()).trimmed());
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("SELECT user_id, expires_at FROM access_tokens WHERE digest = ?"));
    query.addBindValue(tokenDigest(token));
    if (!query.exec() || !query.next()) {
        return {TokenCheck::Status::Unknown, {}};
    }
    if (query.value(1).toLongLong() <= m_context.nowMicros()) {
        return {TokenCheck::Status::Expired, {}};
    }
    return {TokenCheck::Status::Valid, query.value(0).toString()};
}

void AuthStore::setTrashAutoCleanDays(const QString& userId, std::optional<int> days)
{
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("UPDATE users SET has_trash_setting = 1, trash_auto_clean_days = ? WHERE id = ?"));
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
    if (hasSetting) {
        *hasSetting = found && query.value(0).toInt() != 0;
    }
    if (!found || query.value(1).isNull()) {
        return std::nullopt;
    }
    return query.value(1).toInt();
}

std::optional<QString> AuthStore::hashPassword(const QString& password) const
{
    const bool fast = m_context.settings().passwordHashCost == PasswordHashCost::Fast;
    const unsigned long long ops = fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), ops, mem) != 0) {
        return std::nullopt; // out of memory
    }
    return QString::fromLatin1(out);
}

QString AuthStore::newToken()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString AuthStore::tokenDigest(const QString& token)
{
    const QByteArray bytes = token.toUtf8();
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}
