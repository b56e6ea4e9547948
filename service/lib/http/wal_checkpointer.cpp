#include "wal_checkpointer.h"

#include "service_limits.h"

#include <sqlite3.h>

namespace {

// SQLite's own default: the log is copied back once it holds this many pages.
constexpr int kCheckpointPages = 1000;
// While the writer keeps writing, the copier never finds the whole log copied, and SQLite starts the log
// over only then: past this size the writer finishes the copy itself (little is left by then).
constexpr int kWriterCheckpointPages = 4 * kCheckpointPages;

} // namespace

WalCheckpointer::WalCheckpointer(sqlite3* writer, const QString& file) : m_writer(writer)
{
    m_thread = std::thread([this, file] { run(file); });
    sqlite3_wal_hook(m_writer, &WalCheckpointer::committed, this);
}

WalCheckpointer::~WalCheckpointer()
{
    sqlite3_wal_autocheckpoint(m_writer, kCheckpointPages); // the writer's connection as it was
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

int WalCheckpointer::committed(void* self, sqlite3* db, const char* schema, int pages)
{
    auto* checkpointer = static_cast<WalCheckpointer*>(self);
    // A copy that fails here is simply tried again after a later commit.
    if (pages >= kWriterCheckpointPages) {
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= kCheckpointPages) {
        {
            const std::lock_guard lock(checkpointer->m_mutex);
            checkpointer->m_due = true;
        }
        checkpointer->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::run(const QString& file)
{
    sqlite3* db = nullptr;
    const QByteArray path = file.toUtf8();
    const bool open = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (open) {
        sqlite3_busy_timeout(db, ServiceLimits::kSqliteBusyTimeoutMs);
        // The copy is made durable before the log is reused.
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_due || m_stopping; });
            if (m_stopping) {
                break;
            }
            m_due = false;
        }
        if (open) {
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
    }
    sqlite3_close(db); // also after a failed open, which still hands out a handle
}
