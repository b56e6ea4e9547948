#pragma once

#include <QString>
#include <memory>

class QThread;

// Holds the next connection that another thread opens to write the SQLite file at `path`, until release() (or
// destruction): at its opening, inside its first transaction (holding the file's write lock), or once its first
// transaction has committed (the file written and its lock let go, but the writer not yet back from it). Meanwhile the test acts on its own thread, while a write made
// elsewhere is under way, or has landed and is not yet reported. Connections opened on the thread that made
// the hold, and read-only ones, pass.
class HeldSqliteWriter final {
public:
    enum class Point { Opening, InTransaction, AfterCommit };
    HeldSqliteWriter(const QString& path, Point point);
    ~HeldSqliteWriter();
    HeldSqliteWriter(const HeldSqliteWriter&) = delete;
    HeldSqliteWriter& operator=(const HeldSqliteWriter&) = delete;

    // Runs this thread's events until a writer is held there; false when none came within the time.
    bool waitUntilHeld(int timeoutMs = 5000);
    void release();

    struct Gates;

private:
    std::shared_ptr<Gates> m_gates;
    bool m_released = false;
};
