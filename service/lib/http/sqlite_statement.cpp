/*
 * Runs SQLite directly on the connection that QtSql opened, without QtSql's own binding. A
 * statement is prepared, then bound, stepped and reset, and can be bound again from there. A bind
 * that fails does not report it at once: it sets m_failed, which makes step return Step::Failed
 * until reset clears it.
 */
#include "sqlite_statement.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    // The variant holds the sqlite3* itself, so constData points to that pointer and is read
    // through once more. The handle stays QtSql's to close.
    return *static_cast<sqlite3* const*>(handle.constData());
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::prepare(sqlite3* db, const QString& sql)
{
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_db = db;
    const QByteArray text = sql.toUtf8();
    // SQL that is empty or just a comment prepares with SQLITE_OK but yields no statement, so the
    // pointer is checked too.
    return db && sqlite3_prepare_v3(db, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                                    &m_statement, nullptr) == SQLITE_OK &&
           m_statement;
}

void SqliteStatement::bindText(int index, QByteArrayView utf8)
{
    // An empty view has no data pointer; SQLite would bind NULL for it.
    const char* data = utf8.isEmpty() ? "" : utf8.data();
    m_failed |= sqlite3_bind_text64(m_statement, index, data, static_cast<sqlite3_uint64>(utf8.size()),
                                    SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK;
}

void SqliteStatement::bindText(int index, const QString& text)
{
    // When the list grows it moves the QByteArray objects, not their character buffers, so
    // pointers bound earlier stay good.
    m_held.append(text.toUtf8());
    bindText(index, QByteArrayView(m_held.last()));
}

void SqliteStatement::bindInt64(int index, qint64 value)
{
    m_failed |= sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK;
}

SqliteStatement::Step SqliteStatement::step()
{
    if (m_failed) {
        return Step::Failed;
    }
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        return Step::Failed;
    }
}

bool SqliteStatement::execute()
{
    const bool done = step() == Step::Done;
    reset();
    return done;
}

QString SqliteStatement::textColumn(int index) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index));
}

QByteArrayView SqliteStatement::bytesColumn(int index) const
{
    // The bytes first, then their count, as SQLite asks: the count may convert the value.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, index));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_statement, index));
}

qint64 SqliteStatement::int64Column(int index) const
{
    return sqlite3_column_int64(m_statement, index);
}

int SqliteStatement::changes() const
{
    // Counts the rows of the connection's last finished write, whichever statement made it, so
    // read it before another runs.
    return sqlite3_changes(m_db);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    // Bindings are cleared before m_held, because SQLite was given bare pointers into those texts.
    sqlite3_clear_bindings(m_statement);
    m_held.clear();
    m_failed = false;
}

bool sqliteExec(sqlite3* db, const char* sql)
{
    return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
