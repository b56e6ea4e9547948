#pragma once

#include "notification_presenter.h"
#include "notification_scheduler.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

// The reminder agent's work: while the program is not running, it shows the reminders the program left
// in its pending list, each when it falls due, and hands a click on one to the program as a link (which
// starts the program, or reaches the running one through its single-instance hand-over). While the program
// runs, the program shows them: the agent stands down and reads the list again when the program has gone.
// It never writes the program's preferences; what it has shown it notes in a file of its own, so that a
// restart of the agent does not show it again.
class ReminderAgent final : public QObject {
    Q_OBJECT
public:
    // Opens the program with a link.
    using Launcher = std::function<void(const QString& link)>;
    // As late as the program itself shows a reminder that fell due while nobody was showing reminders.
    static constexpr qint64 kLateSecs = 15 * 60;

    ReminderAgent(QString prefsPath, QString shownMarkPath, std::unique_ptr<NotificationPresenter> presenter,
                  Launcher launch, QObject* parent = nullptr);
    ~ReminderAgent() override;
    Q_DISABLE_COPY_MOVE(ReminderAgent)

    PlatformError initialize(const QString& appName);
    // The program runs and shows reminders itself.
    void standDown();
    // The program is not running: the pending list is read again and what falls due is shown.
    void takeOver();
    bool onDuty() const { return m_onDuty; }
    const NotificationScheduler& scheduler() const { return m_scheduler; }

    // The link that gives the program a click on one of its notifications: the clicked element's argument
    // (the notification's payload, or a button's "act:..." text).
    static QString linkFor(const QString& argument);
    // The program's preferences file as the program itself finds it.
    static QString defaultPrefsPath();

private:
    void onDue(const PendingNotification& notification);
    void onActivated(int id, const QString& actionKey);
    qint64 shownMark() const;
    void noteShown(const DateTime& at);

    QString m_prefsPath;
    QString m_shownMarkPath;
    std::unique_ptr<NotificationPresenter> m_presenter;
    Launcher m_launch;
    NotificationScheduler m_scheduler;
    QHash<int, PendingNotification> m_shown;
    bool m_onDuty = false;
};
