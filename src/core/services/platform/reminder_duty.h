#pragma once

#include "utils/date_time.h"

#include <QByteArray>
#include <QString>
#include <limits>

// Reminders are shown by one process at a time: the program while it runs, the reminder agent (a small
// program of our own in the user's session) while it does not. Each makes itself known by a name on the
// session bus; the agent stands down while the program's name is taken and takes over when it goes.
namespace ReminderBus {
inline const QString kProgramService = QStringLiteral("org.norvane.Plindo");
inline const QString kAgentService = QStringLiteral("org.norvane.Plindo.Reminders");
} // namespace ReminderBus

// How far the due reminders have had their turn: the due time of the latest one shown while the program
// was not running (or at the program's start), in a small file beside the preferences. The agent reads and
// moves it while it shows a reminder, the program when it takes the duty, each under a lock on a file next
// to it: so a reminder the agent is showing is either counted in what the program reads, or the agent sees
// that a program has taken the duty and leaves it to the program.
class ReminderShownMark final {
public:
    // What the file holds.
    struct State {
        // Milliseconds since the epoch; the lowest value when nothing was marked yet or the file cannot be read.
        qint64 shownUpTo = std::numeric_limits<qint64>::min();
        // How often a program has taken the duty: the agent asks the bus whether the program runs before it
        // takes the lock (never a bus call while another process may wait for it), and sees under the lock
        // whether a program took the duty since.
        quint64 takes = 0;
        // The digest of the last hand-over list the agent has shown (PendingNotificationStore::digest).
        QByteArray handedOverShown;
    };
    // Larger than anything this class writes: a longer file is not a mark.
    static constexpr qint64 kMaxFileSize = 256;

    explicit ReminderShownMark(QString path);

    // The mark of the program whose preferences are at this path.
    static QString besidePrefs(const QString& prefsPath);

    // Held until it goes. Waits a little while another process holds it, then goes on without it (logged):
    // a start-up must never hang on another process. Not held either when the lock file cannot be made or
    // is not a regular file of its own (a link is not followed).
    class Lock final {
    public:
        explicit Lock(const QString& path);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        bool held() const { return m_fd >= 0; }

        // How long it waits for another holder.
        static constexpr int kWaitMs = 1000;

    private:
        int m_fd = -1;
    };
    Lock lock() const { return Lock(m_path + QStringLiteral(".lock")); }

    // As stored; a missing, oversized or unreadable file, or anything but a regular file, reads as nothing
    // marked. Needs no lock: the file is only ever replaced whole.
    State load() const;
    void store(const State& state) const;
    // The mark, under the lock. One later than the clock was written by a clock that was ahead: it is not
    // trusted, and is brought back to now (in the file too), so that what falls due from now on rings.
    qint64 read() const;
    // Moves the mark on to `ms`; a mark already later stays.
    void advanceTo(qint64 ms) const;

private:
    QString m_path;
};

// The program's side of that hand-over.
class ReminderDuty {
public:
    ReminderDuty() = default;
    virtual ~ReminderDuty();
    ReminderDuty(const ReminderDuty&) = delete;
    ReminderDuty& operator=(const ReminderDuty&) = delete;

    struct Taken {
        // The due time up to which reminders have had their turn elsewhere (in milliseconds since the
        // epoch): the agent shows none after take() returns, and every one it showed is due at or before it.
        qint64 shownUpTo = std::numeric_limits<qint64>::min();
        // The digest of the last hand-over list the agent has shown.
        QByteArray handedOverShown;
    };
    // This process shows reminders from now on: what falls due after `now` is its own.
    virtual Taken take(const DateTime& now) = 0;
    // The program has shown at its start what was due up to `ms` (milliseconds since the epoch): an agent
    // that has not yet heard of the program leaves those, even once the program has gone.
    virtual void markShown(qint64 ms) = 0;
    // Whether the agent runs to take the duty back.
    virtual bool agentRuns() const = 0;
    // Hands the duty to the agent (the program is quitting, its pending list written).
    virtual void release() = 0;
    // After release(): the pending list has changed since (written now); the agent reads it again.
    virtual void handOverAgain() = 0;
};

// The duty as a name on the session bus, with the shown mark of ReminderShownMark.
class BusReminderDuty final : public ReminderDuty {
public:
    explicit BusReminderDuty(QString shownMarkPath);

    Taken take(const DateTime& now) override;
    void markShown(qint64 ms) override;
    bool agentRuns() const override;
    void release() override;
    void handOverAgain() override;

private:
    QString m_shownMarkPath;
    bool m_held = false;
};
