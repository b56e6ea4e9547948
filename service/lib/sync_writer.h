#pragma once

#include "sync_change.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Applies record changes in the order they were submitted, as many per transaction as are waiting. A
// database file gets a connection of its own on a thread of its own, so the service thread goes on reading
// requests while a commit waits for the disk; a database in memory (one connection only) is written on the
// service thread, from its event loop.
class SyncWriter final {
public:
    // Applies a group of changes in one transaction and hands each its result.
    using ApplyGroup = std::function<void(QSqlDatabase&, QList<SyncChange>&)>;

    // While `held` is set (in-process tests), changes wait. `closing` runs on the writing thread before its
    // connection closes (statements prepared for it must go first).
    SyncWriter(const QSqlDatabase& serviceDatabase, const std::atomic<bool>& held, ApplyGroup apply,
               std::function<void()> closing);
    ~SyncWriter();
    SyncWriter(const SyncWriter&) = delete;
    SyncWriter& operator=(const SyncWriter&) = delete;

    void submit(SyncChange change);

private:
    void run(const QString& file, const QString& options);
    void drainOnServiceThread();

    const std::atomic<bool>& m_held;
    ApplyGroup m_apply;
    std::function<void()> m_closing;
    QSqlDatabase m_serviceDatabase; // in-memory databases only
    QObject m_anchor;               // queued drains on the service thread end with it
    bool m_drainQueued = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<SyncChange> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};
