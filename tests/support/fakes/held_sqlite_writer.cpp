#include "held_sqlite_writer.h"

#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <sqlite3.h>

struct HeldSqliteWriter::Gates {
    QString path; // canonical
    Point point = Point::Opening;
    QThread* ownThread = nullptr;
    QSemaphore reached;
    QSemaphore held;
    bool seen = false;
};

namespace {
// The hold waiting for its writer, and every hold that caught one: a caught connection may still call back
// after its test ended, so they are never freed.
struct WriterHolds {
    QMutex mutex;
    std::shared_ptr<HeldSqliteWriter::Gates> armed;
    QList<std::shared_ptr<HeldSqliteWriter::Gates>> caught;
};

WriterHolds& writerHolds()
{
    static WriterHolds holds;
    return holds;
}

void waitAtTheGates(HeldSqliteWriter::Gates& gates)
{
    gates.reached.release();
    gates.held.acquire();
}

int holdAfterCommit(void* gates, sqlite3* db, const char* name, int pages)
{
    Q_UNUSED(name);
    Q_UNUSED(pages);
    // Once only, and the connection's own checkpoints as before.
    sqlite3_wal_autocheckpoint(db, 1000);
    waitAtTheGates(*static_cast<HeldSqliteWriter::Gates*>(gates));
    return SQLITE_OK;
}

// The connection's first statement: its opening is over, which would set the checkpoints' hook again.
int holdAfterFirstCommit(unsigned event, void* gates, void* statement, void* sql)
{
    Q_UNUSED(event);
    Q_UNUSED(sql);
    sqlite3* db = sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement));
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    sqlite3_wal_hook(db, &holdAfterCommit, gates);
    return 0;
}

// A statement inside the connection's first transaction: the transaction holds the file's write lock by now.
int holdInTransaction(unsigned event, void* gates, void* statement, void* sql)
{
    Q_UNUSED(event);
    Q_UNUSED(sql);
    sqlite3* db = sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement));
    if (sqlite3_get_autocommit(db) != 0 || sqlite3_txn_state(db, nullptr) != SQLITE_TXN_WRITE)
        return 0;
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    waitAtTheGates(*static_cast<HeldSqliteWriter::Gates*>(gates));
    return 0;
}

// Run by SQLite as each connection of the process opens.
int holdOpeningWriter(sqlite3* db, char** error, const sqlite3_api_routines* api)
{
    Q_UNUSED(error);
    Q_UNUSED(api);
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file || sqlite3_db_readonly(db, "main") != 0)
        return SQLITE_OK;
    HeldSqliteWriter::Gates* gates = nullptr;
    {
        WriterHolds& holds = writerHolds();
        QMutexLocker lock(&holds.mutex);
        if (!holds.armed || holds.armed->ownThread == QThread::currentThread() ||
            holds.armed->path != QFileInfo(QString::fromUtf8(file)).canonicalFilePath())
            return SQLITE_OK;
        holds.caught.append(std::exchange(holds.armed, nullptr));
        gates = holds.caught.last().get();
    }
    if (gates->point == HeldSqliteWriter::Point::Opening)
        waitAtTheGates(*gates);
    else if (gates->point == HeldSqliteWriter::Point::InTransaction)
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &holdInTransaction, gates);
    else
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &holdAfterFirstCommit, gates);
    return SQLITE_OK;
}
} // namespace

HeldSqliteWriter::HeldSqliteWriter(const QString& path, Point point) : m_gates(std::make_shared<Gates>())
{
    m_gates->path = QFileInfo(path).canonicalFilePath();
    m_gates->point = point;
    m_gates->ownThread = QThread::currentThread();
    {
        QMutexLocker lock(&writerHolds().mutex);
        writerHolds().armed = m_gates;
    }
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&holdOpeningWriter));
}

HeldSqliteWriter::~HeldSqliteWriter()
{
    {
        QMutexLocker lock(&writerHolds().mutex);
        if (writerHolds().armed == m_gates)
            writerHolds().armed = nullptr;
    }
    release();
}

bool HeldSqliteWriter::waitUntilHeld(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_gates->seen || (m_gates->seen = m_gates->reached.tryAcquire()); },
                           timeoutMs);
}

void HeldSqliteWriter::release()
{
    if (std::exchange(m_released, true))
        return;
    m_gates->held.release();
}
