/*
 * Issues, checks, renews and revokes sign-in tokens kept in two tables, one row per token, found
 * by digest. The family column ties the rows of one sign-in together, so revoking works on
 * families rather than on single tokens. A refresh takes two calls: consumeRefresh() spends the
 * old token and returns its user and family, and the caller hands both to issue() for the next
 * pair. Expired rows are refused when they are looked up, so purging just keeps the tables small
 * and its timing does not affect who gets in.
 */
#include "session_tokens.h"

#include "service_context.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <sodium.h>

namespace {

// Expiry times are stored in microseconds: two hours become 7,200,000,000, which no longer fits in
// 32 bits.
qint64 micros(std::chrono::seconds seconds)
{
    return static_cast<qint64>(seconds.count()) * 1'000'000;
}

bool hasColumn(const QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (query.next()) {
        if (query.value(1).toString() == column) {
            return true;
        }
    }
    return false;
}

} // namespace

SessionTokens::SessionTokens(ServiceContext& context) : m_context(context)
{
    // The order matters: the tables must exist before their columns are looked up, and the family
    // column must exist before it is indexed.
    const QSqlDatabase db = m_context.database();
    QSqlQuery query(db);
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS access_tokens ("
                              " digest TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL)"));
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS refresh_tokens ("
                              " digest TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL)"));
    // Tables of an older build lack the family columns: each of their tokens becomes a family of its own.
    for (const QString& table : {QStringLiteral("access_tokens"), QStringLiteral("refresh_tokens")}) {
        // Looked up first because SQLite has no "ADD COLUMN IF NOT EXISTS": a second ALTER would
        // fail.
        if (!hasColumn(db, table, QStringLiteral("family"))) {
            query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN family TEXT").arg(table));
            query.exec(QStringLiteral("UPDATE %1 SET family = digest WHERE family IS NULL").arg(table));
        }
        query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_by_family ON %1 (family)").arg(table));
        query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_by_user ON %1 (user_id)").arg(table));
        query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_by_expiry ON %1 (expires_at)").arg(table));
    }
    // Refresh tokens already in the table get 0, so they can still be used once.
    if (!hasColumn(db, QStringLiteral("refresh_tokens"), QStringLiteral("spent"))) {
        query.exec(QStringLiteral("ALTER TABLE refresh_tokens ADD COLUMN spent INTEGER NOT NULL DEFAULT 0"));
    }
    purgeExpired();
}

SessionTokens::~SessionTokens() = default;

IssuedSession SessionTokens::issue(const QString& userId, const QString& family)
{
    // One reading of the clock serves the purge and both expiry times.
    const qint64 now = m_context.nowMicros();
    purgeIfDue(now);
    // A new family's name is just another random token; it is stored as it is, since knowing it
    // signs nothing.
    IssuedSession session{newToken(), newToken(), family.isEmpty() ? newToken() : family};
    QSqlQuery query(m_context.database());
    query.prepare(
        QStringLiteral("INSERT INTO access_tokens (digest, user_id, expires_at, family) VALUES (?, ?, ?, ?)"));
    query.addBindValue(digest(session.accessToken));
    query.addBindValue(userId);
    query.addBindValue(now + micros(m_context.settings().accessTokenLifetime));
    query.addBindValue(session.family);
    query.exec();
    query.prepare(QStringLiteral(
        "INSERT INTO refresh_tokens (digest, user_id, expires_at, family, spent) VALUES (?, ?, ?, ?, 0)"));
    query.addBindValue(digest(session.refreshToken));
    query.addBindValue(userId);
    query.addBindValue(now + micros(m_context.settings().refreshTokenLifetime));
    query.addBindValue(session.family);
    query.exec();
    return session;
}

std::optional<RefreshGrant> SessionTokens::consumeRefresh(const QString& refreshToken)
{
    if (refreshToken.isEmpty()) {
        return std::nullopt;
    }
    const QString tokenDigest = digest(refreshToken);
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("SELECT user_id, expires_at, family, spent FROM refresh_tokens WHERE digest = ?"));
    query.addBindValue(tokenDigest);
    if (!query.exec() || !query.next()) {
        return std::nullopt;
    }
    RefreshGrant grant{query.value(0).toString(), query.value(2).toString()};
    const bool expired = query.value(1).toLongLong() <= m_context.nowMicros();
    const bool spent = query.value(3).toInt() != 0;
    // Ends the read before the writes below, which touch the same table.
    query.finish();
    // Tested before expiry: a spent token whose row has expired but is not yet purged still takes
    // its family down.
    if (spent) {
        revokeFamily(grant.family);
        return std::nullopt;
    }
    if (expired) {
        // Just this row goes; an expired token that was never spent is no sign of copying, so the
        // family stays.
        query.prepare(QStringLiteral("DELETE FROM refresh_tokens WHERE digest = ?"));
        query.addBindValue(tokenDigest);
        query.exec();
        return std::nullopt;
    }
    // Marked, not deleted: without the row a second use would look like an unknown token and
    // revoke nothing.
    query.prepare(QStringLiteral("UPDATE refresh_tokens SET spent = 1 WHERE digest = ?"));
    query.addBindValue(tokenDigest);
    query.exec();
    // The pair the refresh replaces ends here: its access token no longer signs anything.
    query.prepare(QStringLiteral("DELETE FROM access_tokens WHERE family = ?"));
    query.addBindValue(grant.family);
    query.exec();
    return grant;
}

TokenCheck SessionTokens::checkAuthorization(const QByteArray& authorizationHeader)
{
    const QString token = bearerToken(authorizationHeader);
    if (token.isEmpty()) {
        return {TokenCheck::Status::Missing, {}, {}, false};
    }
    // Every signed request asks this: compiled once, not per request.
    if (!m_check) {
        m_check = std::make_unique<QSqlQuery>(m_context.database());
        m_check->setForwardOnly(true);
        if (!m_check->prepare(QStringLiteral("SELECT t.user_id, t.expires_at, t.family, u.phone IS NOT NULL"
                                             " FROM access_tokens t JOIN users u ON u.id = t.user_id"
                                             " WHERE t.digest = ?"))) {
            // Dropped so that the next request prepares it again instead of running a statement
            // that never compiled.
            m_check.reset();
            return {TokenCheck::Status::Unknown, {}, {}, false};
        }
    }
    QSqlQuery& query = *m_check;
    // After exec() Qt starts positional binding again at the first placeholder, so the kept query
    // takes one new value per call.
    query.addBindValue(digest(token));
    TokenCheck check{TokenCheck::Status::Unknown, {}, {}, false};
    // The join leaves no row once the account is gone, so its tokens count as Unknown even while
    // their own rows remain.
    if (query.exec() && query.next()) {
        // A token is already expired at the exact microsecond of expires_at, as in purgeExpired().
        // Once purged, the same token is reported as Unknown instead of Expired.
        if (query.value(1).toLongLong() <= m_context.nowMicros()) {
            check.status = TokenCheck::Status::Expired;
        } else {
            check = {TokenCheck::Status::Valid, query.value(0).toString(), query.value(2).toString(),
                     query.value(3).toBool()};
        }
    }
    query.finish(); // a statement left open would hold its read of the database
    return check;
}

void SessionTokens::revokeFamily(const QString& family)
{
    if (family.isEmpty()) {
        return;
    }
    QSqlQuery query(m_context.database());
    for (const QString& table : {QStringLiteral("access_tokens"), QStringLiteral("refresh_tokens")}) {
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE family = ?").arg(table));
        query.addBindValue(family);
        query.exec();
    }
}

void SessionTokens::revokeAccountSessions(const QString& userId, const QString& keepFamily)
{
    QSqlQuery query(m_context.database());
    for (const QString& table : {QStringLiteral("access_tokens"), QStringLiteral("refresh_tokens")}) {
        // IS NOT, unlike <>, gives true or false even against NULL. With nothing to keep, the
        // bound NULL makes it "family IS NOT NULL", which matches every row that has a family; <>
        // would match none and revoke nothing.
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE user_id = ? AND family IS NOT ?").arg(table));
        query.addBindValue(userId);
        query.addBindValue(keepFamily.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(keepFamily));
        query.exec();
    }
}

// Expired and spent tokens still lead to their family here, so signing out works with old tokens.
// When both belong to one family, the second look-up finds nothing, as the first already deleted
// its rows.
void SessionTokens::revokeByTokens(const QByteArray& authorizationHeader, const QString& refreshToken)
{
    const QString accessToken = bearerToken(authorizationHeader);
    if (!accessToken.isEmpty()) {
        if (const auto family = familyOf(QStringLiteral("access_tokens"), digest(accessToken))) {
            revokeFamily(*family);
        }
    }
    if (!refreshToken.isEmpty()) {
        if (const auto family = familyOf(QStringLiteral("refresh_tokens"), digest(refreshToken))) {
            revokeFamily(*family);
        }
    }
}

void SessionTokens::purgeExpired()
{
    const qint64 now = m_context.nowMicros();
    // purgeIfDue() counts its interval from here, also after a purge called from elsewhere.
    m_lastPurgeMicros = now;
    QSqlQuery query(m_context.database());
    for (const QString& table : {QStringLiteral("access_tokens"), QStringLiteral("refresh_tokens")}) {
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE expires_at <= ?").arg(table));
        query.addBindValue(now);
        query.exec();
    }
}

void SessionTokens::purgeIfDue(qint64 now)
{
    // The second test covers a clock that was set back: without it no purge would run until the
    // clock had caught up with the last one.
    if (now - m_lastPurgeMicros >= micros(ServiceLimits::kTokenPurgeInterval) || now < m_lastPurgeMicros) {
        purgeExpired();
    }
}

std::optional<QString> SessionTokens::familyOf(const QString& table, const QString& tokenDigest)
{
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("SELECT family FROM %1 WHERE digest = ?").arg(table));
    query.addBindValue(tokenDigest);
    if (!query.exec() || !query.next()) {
        return std::nullopt;
    }
    return query.value(0).toString();
}

QString SessionTokens::bearerToken(const QByteArray& authorizationHeader)
{
    const QByteArray header = authorizationHeader.trimmed();
    const qsizetype space = header.indexOf(' ');
    // After trimming, a bare "Bearer" has no space and gives an empty token, which
    // checkAuthorization() reports as Missing. Extra spaces before the token are dropped below.
    if (space <= 0 || header.first(space).compare("Bearer", Qt::CaseInsensitive) != 0) {
        return {};
    }
    return QString::fromLatin1(header.mid(space + 1).trimmed());
}

QString SessionTokens::newToken()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // 32 bytes become 43 characters of letters, digits, "-" and "_", with no padding, so the token
    // fits a header without escaping.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString SessionTokens::digest(const QString& token)
{
    const QByteArray bytes = token.toUtf8();
    unsigned char out[32];
    // No key and no salt, so a token always gives the same 64 hex digits and can be found by
    // primary key. A fast hash is enough because the input holds 256 random bits, unlike a
    // password.
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}
