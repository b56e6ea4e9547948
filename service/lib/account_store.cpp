/*
 * Reads and changes single rows of the users table, and deletes an account together with what
 * belongs to it. Each method runs its own prepared statement on the context's database and reports
 * failure through its return value, without telling a database error from a missing row. Rows
 * become ServiceUser objects through AuthStore, which owns the column list and its order.
 */
#include "account_store.h"

#include "http/write_transaction.h"
#include "service_context.h"

#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

// An empty text becomes a typed null, so the column holds NULL rather than "". Queries that test
// IS NULL depend on that difference.
QVariant nullableText(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

AccountStore::AccountStore(ServiceContext& context) : m_context(context) {}

std::optional<ServiceUser> AccountStore::userByPhone(const QString& phone)
{
    // The columns come from AuthStore because userFromQuery reads them by position.
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("SELECT ") + AuthStore::userColumns() + QStringLiteral(" FROM users WHERE phone = ?"));
    query.addBindValue(phone);
    if (!query.exec() || !query.next()) {
        return std::nullopt;
    }
    return m_context.auth().userFromQuery(query);
}

std::optional<ServiceUser> AccountStore::createPhoneUser(const QString& phone)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("INSERT INTO users (id, phone, created_at) VALUES (?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(phone);
    query.addBindValue(m_context.nowMicros());
    if (!query.exec()) {
        return std::nullopt;
    }
    // Read back from the table, so the result is what was stored. It is also empty when this read
    // fails, although the row then exists.
    return m_context.auth().user(id);
}

bool AccountStore::setPhone(const QString& userId, const QString& phone)
{
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("UPDATE users SET phone = ? WHERE id = ?"));
    query.addBindValue(phone);
    query.addBindValue(userId);
    // An UPDATE that matches no row still executes without error; the row count is what reveals an
    // unknown id.
    return query.exec() && query.numRowsAffected() == 1;
}

bool AccountStore::setEmailLogin(const QString& userId, const QString& email, const QString& passwordHash)
{
    QSqlQuery query(m_context.database());
    // The "email IS NULL" condition makes check and write one step: of two parallel binds, the
    // second matches no row and gets false instead of overwriting the first.
    query.prepare(QStringLiteral("UPDATE users SET email = ?, password_hash = ? WHERE id = ? AND email IS NULL"));
    query.addBindValue(AuthStore::normalizedEmail(email));
    query.addBindValue(passwordHash);
    query.addBindValue(userId);
    return query.exec() && query.numRowsAffected() == 1;
}

bool AccountStore::setDisplayName(const QString& userId, const QString& displayName)
{
    QSqlQuery query(m_context.database());
    query.prepare(QStringLiteral("UPDATE users SET display_name = ? WHERE id = ?"));
    query.addBindValue(nullableText(displayName));
    query.addBindValue(userId);
    return query.exec() && query.numRowsAffected() == 1;
}

bool AccountStore::setAvatarPreset(const QString& userId, const QString& avatar)
{
    QSqlQuery query(m_context.database());
    // Clears the file name in the same statement, so the row never holds a new preset beside an
    // old picture. Only the row changes; the file itself is not touched here.
    query.prepare(QStringLiteral("UPDATE users SET avatar = ?, avatar_file = NULL WHERE id = ?"));
    query.addBindValue(nullableText(avatar));
    query.addBindValue(userId);
    return query.exec() && query.numRowsAffected() == 1;
}

bool AccountStore::setAvatarFile(const QString& userId, const QString& fileName)
{
    QSqlQuery query(m_context.database());
    // The preset in "avatar" stays as it is.
    query.prepare(QStringLiteral("UPDATE users SET avatar_file = ? WHERE id = ?"));
    query.addBindValue(nullableText(fileName));
    query.addBindValue(userId);
    return query.exec() && query.numRowsAffected() == 1;
}

bool AccountStore::deleteUser(const QString& userId)
{
    QSqlDatabase db = m_context.database();
    WriteTransaction transaction(db);
    // Without a transaction the deletes would take effect one by one, and a failure could leave
    // half an account.
    if (!transaction.isActive()) {
        return false;
    }
    QSqlQuery query(db);
    // Dependent rows go first and the account last. Each statement takes the user id as its single
    // parameter, which the loop relies on.
    const QStringList statements{
        QStringLiteral("DELETE FROM records WHERE user_id = ?"),
        QStringLiteral("DELETE FROM access_tokens WHERE user_id = ?"),
        QStringLiteral("DELETE FROM refresh_tokens WHERE user_id = ?"),
        QStringLiteral("DELETE FROM users WHERE id = ?"),
    };
    for (const QString& statement : statements) {
        query.prepare(statement);
        query.addBindValue(userId);
        if (!query.exec()) {
            // Leaves before the commit, so the deletes already run are not committed.
            return false;
        }
    }
    // Ends the last statement, so that it is no longer active when the transaction commits.
    query.finish();
    return transaction.commit();
}
