#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// The SQLite connection behind an open QtSql connection, or null (another driver, or not open).
sqlite3* sqliteHandle(const QSqlDatabase& db);

// One statement of SQLite's own, prepared once for a connection and run many times: binding through
// QtSql costs more than the statement itself for the writer's short rows. Texts go in and come out as UTF-8.
class SqliteStatement final {
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool prepare(sqlite3* db, const QString& sql);

    // Parameters count from 1. The bytes are not copied: they must stay until the statement is reset.
    void bindText(int index, QByteArrayView utf8);
    // Converted to UTF-8 and held by the statement until it is reset.
    void bindText(int index, const QString& text);
    void bindInt64(int index, qint64 value);

    enum class Step { Row, Done, Failed };
    Step step();
    // Runs a statement without rows to its end and resets it; false on any failure.
    bool execute();
    QString textColumn(int index) const;
    // A text or blob column's bytes as SQLite holds them, valid until the next step or reset.
    QByteArrayView bytesColumn(int index) const;
    qint64 int64Column(int index) const;
    int changes() const;
    // Lets go of the bound values and of any read the statement still holds.
    void reset();

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_failed = false;
    QList<QByteArray> m_held; // converted texts, bound until the next reset
};

// Runs a statement without results once (SAVEPOINT, RELEASE ...).
bool sqliteExec(sqlite3* db, const char* sql);
