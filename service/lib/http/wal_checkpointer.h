#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// Copies the write-ahead log back into the database file on a thread of its own, so that the writer's
// commits no longer stop for it. Installed on the writer's connection (from the writer's thread); the
// writer copies the log itself only once it has grown far past the usual size.
class WalCheckpointer final {
public:
    WalCheckpointer(sqlite3* writer, const QString& file);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

private:
    static int committed(void* self, sqlite3* db, const char* schema, int pages);
    void run(const QString& file);

    sqlite3* m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stopping = false;
    std::thread m_thread;
};
