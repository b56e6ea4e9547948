#pragma once

#include "desktop_reminders.h"
#include "notification_presenter.h"
#include "notification_scheduler.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class PendingNotificationStore;
class ReminderShownMark;
class TimerSource;

// The reminder agent's work: while the program is not running, it shows the reminders the program left
// in its pending list, each when it falls due, and hands a click on one to the program as a link (which
// starts the program, or reaches the running one through its single-instance hand-over). While the program
// runs, the program shows them: the agent stands down and reads the list again when the program has gone,
// and shows again, quietly, the reminders the program withdrew from the desktop as it quit, so that a
// click on them still reaches the program. It never writes the program's preferences; what it has shown it
// notes in the shown mark (ReminderShownMark), so that neither a restart of the agent nor the program shows
// it again. A list it cannot read yet (the file busy, or not written yet) is read again after a short wait,
// longer each time up to a few seconds, until it has been read.
class ReminderAgent final : public QObject {
    Q_OBJECT
public:
    // Opens the program with a link.
    using Launcher = std::function<void(const QString& link)>;
    // Whether the program runs (it holds the reminder duty): asked each time a reminder falls due.
    using ProgramCheck = std::function<bool()>;
    // As late as the program itself shows a reminder that fell due while nobody was showing reminders.
    static constexpr qint64 kLateSecs = 15 * 60;
    static constexpr std::chrono::milliseconds kFirstRetry{250};
    static constexpr std::chrono::milliseconds kLongestRetry{4000};

    // Qt's timers when `timers` is null.
    ReminderAgent(QString prefsPath, QString shownMarkPath, std::unique_ptr<NotificationPresenter> presenter,
                  Launcher launch, TimerSource* timers = nullptr, QObject* parent = nullptr);
    ~ReminderAgent() override;
    Q_DISABLE_COPY_MOVE(ReminderAgent)

    PlatformError initialize(const QString& appName);
    // Without one, the program counts as not running.
    void setProgramCheck(ProgramCheck programRuns) { m_programRuns = std::move(programRuns); }
    // The program runs and shows reminders itself.
    void standDown();
    // The program is not running: the pending list is read again and what falls due is shown. What was due
    // already is shown before this returns, when the list could be read.
    void takeOver();
    // takeOver() when the program has just quit: first the reminders it handed over are shown again.
    void takeOverFromProgram();
    bool onDuty() const { return m_onDuty; }
    const NotificationScheduler& scheduler() const { return m_scheduler; }
    NotificationScheduler& scheduler() { return m_scheduler; }

    // The program's preferences file as the program itself finds it.
    static QString defaultPrefsPath();

private:
    // Reads the list and again after a wait until it has been read, or until the agent stands down.
    void takeOverReading(bool handedOver);
    void retryReading(bool handedOver);
    // False when the list could not be read yet.
    bool readProgramPrefs(bool handedOver);
    // Whether a program holds the duty (then the agent stands down); `takes` gets the mark's count of takes
    // from before the bus was asked.
    bool programRunsNow(quint64* takes);
    // Whether a program has taken the duty since the count was read (then the agent stands down). Under
    // the mark's lock.
    bool programTookDuty(const ReminderShownMark& mark, quint64 takesBefore);
    // Shows again, once, what the program that has just gone handed over, noting each by id and due time;
    // false when a program runs.
    bool showHandedOver(PendingNotificationStore& pending, const ReminderShownMark& mark,
                        QSet<QPair<int, qint64>>* shownByProgram);
    void onDue(const PendingNotification& notification);
    void onActivated(int id, const QString& actionKey);

    QString m_prefsPath;
    QString m_shownMarkPath;
    std::unique_ptr<NotificationPresenter> m_presenter;
    Launcher m_launch;
    ProgramCheck m_programRuns;
    TimerSource& m_timers;
    int m_retry = 0;
    std::chrono::milliseconds m_retryGap = kFirstRetry;
    NotificationScheduler m_scheduler;
    DesktopReminders m_shown;
    // The program's link secret, read with its pending list.
    QByteArray m_linkSecret;
    bool m_onDuty = false;
};
