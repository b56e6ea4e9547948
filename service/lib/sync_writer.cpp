#include "sync_writer.h"

#include "http/sqlite_statement.h"
#include "http/wal_checkpointer.h"

#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

namespace {

constexpr std::chrono::milliseconds kHeldPoll{5};

bool isInMemory(const QString& file)
{
    return file.isEmpty() || file == QLatin1String(":memory:") || file.startsWith(QLatin1String("file::memory:"));
}

} // namespace

SyncWriter::SyncWriter(const QSqlDatabase& serviceDatabase, const std::atomic<bool>& held, ApplyGroup apply,
                       std::function<void()> closing)
    : m_held(held), m_apply(std::move(apply)), m_closing(std::move(closing))
{
    const QString file = serviceDatabase.databaseName();
    if (isInMemory(file)) {
        m_serviceDatabase = serviceDatabase;
        return;
    }
    m_thread = std::thread([this, file, options = serviceDatabase.connectOptions()] { run(file, options); });
}

SyncWriter::~SyncWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    } else {
        m_closing();
    }
}

void SyncWriter::submit(SyncChange change)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.append(std::move(change));
    }
    if (m_thread.joinable()) {
        m_wake.notify_one();
        return;
    }
    // Changes that come in before the event loop turns again are applied together.
    if (!m_drainQueued) {
        m_drainQueued = true;
        QMetaObject::invokeMethod(
            &m_anchor, [this] { drainOnServiceThread(); }, Qt::QueuedConnection);
    }
}

void SyncWriter::drainOnServiceThread()
{
    if (m_held) {
        QTimer::singleShot(kHeldPoll, &m_anchor, [this] { drainOnServiceThread(); });
        return;
    }
    m_drainQueued = false;
    QList<SyncChange> group;
    {
        const std::lock_guard lock(m_mutex);
        group.swap(m_queue);
    }
    if (!group.isEmpty()) {
        m_apply(m_serviceDatabase, group);
    }
}

void SyncWriter::run(const QString& file, const QString& options)
{
    const QString name = QStringLiteral("plindo-sync-writer-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(options);
        std::unique_ptr<WalCheckpointer> checkpointer;
        if (db.open()) {
            QSqlQuery pragma(db);
            // An acknowledged push must survive a power cut, not only a crash of the service.
            pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
            // Each change's savepoint keeps its undo pages in memory rather than in a new temporary file.
            pragma.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
            if (sqlite3* handle = sqliteHandle(db)) {
                checkpointer = std::make_unique<WalCheckpointer>(handle, file);
            }
        }
        while (true) {
            QList<SyncChange> group;
            {
                std::unique_lock lock(m_mutex);
                const auto ready = [this] { return m_stopping || (!m_queue.isEmpty() && !m_held); };
                while (!ready()) {
                    // A release of the hold sends no signal: it is looked at now and then while changes wait.
                    if (m_queue.isEmpty()) {
                        m_wake.wait(lock);
                    } else {
                        m_wake.wait_for(lock, kHeldPoll);
                    }
                }
                if (m_stopping) {
                    break;
                }
                group.swap(m_queue);
            }
            m_apply(db, group); // a connection that did not open fails each change
        }
        m_closing();
        checkpointer.reset();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
