#pragma once

#include <QSqlDatabase>

// A write transaction that takes the database's write lock at its start (BEGIN IMMEDIATE): another
// writer of the file makes it wait up to the busy timeout instead of failing halfway. Rolled back unless
// committed.
class WriteTransaction final {
public:
    explicit WriteTransaction(QSqlDatabase database);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // False when the transaction could not begin; nothing may be written then.
    bool isActive() const { return m_active; }
    bool commit();

private:
    QSqlDatabase m_database;
    bool m_active = false;
};
