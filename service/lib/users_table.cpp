/*
 * Creates the users table in a database that has none and rebuilds one that lacks the phone
 * column. The column names read from SQLite pick the path: no columns means there is no table yet,
 * a phone column means nothing is left to do, and otherwise the rows move into a new table that
 * takes over the name.
 */
#include "users_table.h"

#include "http/write_transaction.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The table name is filled in by the caller, so a fresh table and the target of a rebuild share
// one shape. SQLite's UNIQUE lets many rows hold NULL, so accounts may lack an e-mail or phone.
const QString kCreate = QStringLiteral(
    "CREATE TABLE %1 ("
    " id TEXT PRIMARY KEY, email TEXT UNIQUE, password_hash TEXT, display_name TEXT, created_at INTEGER NOT NULL,"
    " has_trash_setting INTEGER NOT NULL DEFAULT 0, trash_auto_clean_days INTEGER,"
    " phone TEXT UNIQUE, avatar TEXT, avatar_file TEXT)");

QStringList columnsOf(const QSqlDatabase& database, const QString& table)
{
    QStringList columns;
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        while (query.next()) {
            columns.append(query.value(1).toString());
        }
    }
    return columns;
}

} // namespace

void createUsersTable(const QSqlDatabase& database)
{
    const QStringList existing = columnsOf(database, QStringLiteral("users"));
    QSqlQuery query(database);
    if (existing.isEmpty()) {
        query.exec(kCreate.arg(QStringLiteral("users")));
        return;
    }
    if (existing.contains(QStringLiteral("phone"))) {
        return;
    }
    // SQLite cannot drop NOT NULL in place: copy the rows into a table of the new shape.
    WriteTransaction transaction(database);
    // The chain stops at the first failing statement, so the old table is dropped only after its
    // rows were copied. Columns left out of the list start as NULL.
    const bool copied = transaction.isActive() && query.exec(kCreate.arg(QStringLiteral("users_upgraded"))) &&
                        query.exec(QStringLiteral("INSERT INTO users_upgraded (id, email, password_hash, display_name,"
                                                  " created_at, has_trash_setting, trash_auto_clean_days)"
                                                  " SELECT id, email, password_hash, display_name, created_at,"
                                                  " has_trash_setting, trash_auto_clean_days FROM users")) &&
                        query.exec(QStringLiteral("DROP TABLE users")) &&
                        query.exec(QStringLiteral("ALTER TABLE users_upgraded RENAME TO users"));
    if (copied) {
        transaction.commit();
    }
}
