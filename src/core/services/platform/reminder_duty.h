#pragma once

#include "utils/date_time.h"

#include <QString>

// Reminders are shown by one process at a time: the program while it runs, the reminder agent (a small
// program of our own in the user's session) while it does not. Each makes itself known by a name on the
// session bus; the agent stands down while the program's name is taken and takes over when it goes.
namespace ReminderBus {
inline const QString kProgramService = QStringLiteral("org.norvane.Plindo");
inline const QString kAgentService = QStringLiteral("org.norvane.Plindo.Reminders");
} // namespace ReminderBus

// How far the due reminders have had their turn: the due time of the latest one shown while the program
// was not running (and the moment the program last took the duty), in a small file beside the preferences.
// The agent reads and moves it while it shows a reminder, the program when it takes the duty, each under a
// lock on a file next to it: so a reminder the agent is showing is either counted in what the program
// reads, or the agent sees the program's name on the bus and leaves it to the program.
class ReminderShownMark final {
public:
    explicit ReminderShownMark(QString path);

    // The mark of the program whose preferences are at this path.
    static QString besidePrefs(const QString& prefsPath);

    // Held until it goes; waits while another process holds it. When the lock file cannot be made the lock
    // is not held, and nothing waits.
    class Lock final {
    public:
        explicit Lock(const QString& path);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        int m_fd = -1;
    };
    Lock lock() const { return Lock(m_path + QStringLiteral(".lock")); }

    // Milliseconds since the epoch; the lowest value when nothing was marked yet or the file cannot be read.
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

    // This process shows reminders from now on: what falls due after `now` is its own. Gives the due time up
    // to which reminders have had their turn elsewhere (in milliseconds since the epoch): the agent shows
    // none after this returns, and every one it showed is due at or before it.
    virtual qint64 take(const DateTime& now) = 0;
    // Whether the agent runs to take the duty back.
    virtual bool agentRuns() const = 0;
    // Hands the duty to the agent (the program is quitting, its pending list written).
    virtual void release() = 0;
};

// The duty as a name on the session bus, with the shown mark of ReminderShownMark.
class BusReminderDuty final : public ReminderDuty {
public:
    explicit BusReminderDuty(QString shownMarkPath);

    qint64 take(const DateTime& now) override;
    bool agentRuns() const override;
    void release() override;

private:
    QString m_shownMarkPath;
    bool m_held = false;
};
