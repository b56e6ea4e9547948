/*
 * Holds one SQLite transaction from construction to commit or destruction; m_active records
 * whether there is still something to roll back.
 */
#include "write_transaction.h"

#include <QSqlQuery>

WriteTransaction::WriteTransaction(QSqlDatabase database) : m_database(std::move(database))
{
    QSqlQuery begin(m_database);
    m_active = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

WriteTransaction::~WriteTransaction()
{
    if (m_active) {
        QSqlQuery rollback(m_database);
        rollback.exec(QStringLiteral("ROLLBACK"));
    }
}

bool WriteTransaction::commit()
{
    if (!m_active) {
        return false;
    }
    QSqlQuery commit(m_database);
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        return false; // the destructor rolls back
    }
    // Cleared just after COMMIT succeeds, so the destructor leaves a finished transaction alone.
    m_active = false;
    return true;
}
