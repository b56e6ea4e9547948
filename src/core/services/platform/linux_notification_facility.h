#pragma once

#include "desktop_reminders.h"
#include "notification_facility.h"
#include "notification_presenter.h"
#include "notification_scheduler.h"
#include "reminder_duty.h"
#include "services/storage/pending_notification_store.h"

#include <QHash>
#include <QSet>
#include <QTimer>
#include <memory>

// The desktop's local-notification facility: this system has no scheduler for notifications, so they
// wait in the process and are shown through the presenter when due. The pending list is kept in the
// preferences: for the next start, and for the reminder agent, which shows them while the program is not
// running (given a duty, the program takes the showing over from the agent at initialize and hands it
// back, the list written, at the end of the quit, after its last sync pass; the reminders it shows that are still on the
// desktop then go to the agent too, which shows them again, so that a click on one still reaches the
// program; the list of what it shows is kept in the preferences as it changes, once per turn of the event
// loop, so that a crash hands them over too). The pending list is written on a pool thread where the store
// allows it. At most DesktopReminders::kMaxShown of its reminders are on the desktop at once, a summary of
// the rest among them, so that showing each, writing down what is shown and withdrawing it all at quitting
// cost no more when thousands fall due together.
class LinuxNotificationFacility final : public NotificationFacility {
    Q_OBJECT
public:
    // Notifications that fell due while the program was not running are shown at the next start only
    // when they are at most this late; older ones would arrive as a burst of stale reminders.
    static constexpr qint64 kLateOnStartSecs = 15 * 60;
    // How long the stored list may still hold reminders that fell due (and were shown): a crash meanwhile
    // shows them again at the next start.
    static constexpr int kHandedOutSaveDelayMs = 1000;

    // Without a presenter, notifications go to the desktop's notification server over D-Bus.
    explicit LinuxNotificationFacility(PrefsStore& prefs, std::unique_ptr<NotificationPresenter> presenter = {},
                                       std::unique_ptr<ReminderDuty> duty = {}, QObject* parent = nullptr);
    ~LinuxNotificationFacility() override;
    Q_DISABLE_COPY_MOVE(LinuxNotificationFacility)

    PlatformError initialize(const Settings& settings) override;
    PlatformError schedule(const PendingNotification& notification) override;
    PlatformError cancel(int id) override;
    PlatformError cancelAll() override;
    bool showing(int id) const override { return m_shown.contains(id); }
    const DesktopReminders& shown() const { return m_shown; }
    void keepShown(const PendingNotification& notification) override;
    std::optional<NotificationResponse> launchDetails() override { return std::nullopt; }
    // Gives the duty back to the agent with the list as it stands (also when the facility goes). A change
    // to the pending list after this is written and handed over again.
    void handOverAtQuit() override;

    NotificationScheduler& scheduler() { return m_scheduler; }
    // Writes the pending list now instead of on the next turn of the event loop (after any write on its way).
    void flush();

private:
    struct SaveLine;
    enum class SaveOutcome { written, failed, superseded, encodedOnly };
    struct SaveResult {
        SaveOutcome outcome = SaveOutcome::superseded;
        QByteArray utf8;
        QString error;
    };

    // The save the timer starts: the list is put in order, encoded and written on a pool thread (a start-up
    // rebuild leaves tens of thousands of entries), unless a later save came first. A store that cannot be
    // written from there gets the encoded text on this thread.
    void saveInBackground();
    void onSaveDone(quint64 generation, const NotificationScheduler::Set& set, const SaveResult& result);
    void onDue(const PendingNotification& notification);
    void handOverDuty();
    // Withdraws the shown notifications a cancel put in question that were not asked for again.
    void settleWithdrawals();
    // Keeps the list of shown notifications in the preferences, for the agent: at the end of this turn.
    void storeShownSoon();
    void storeShown();
    void onActivated(int id, const QString& actionKey);

    PrefsStore& m_prefs;
    PendingNotificationStore m_store;
    std::unique_ptr<NotificationPresenter> m_presenter;
    std::unique_ptr<ReminderDuty> m_duty;
    NotificationScheduler m_scheduler;
    // Shown notifications by id, to tell a click on the body from a button press.
    DesktopReminders m_shown;
    QTimer m_storeShownTimer;
    // Shown ones cancelled in this turn of the event loop: withdrawn at its end unless asked for again.
    QSet<int> m_withdrawing;
    QTimer m_withdrawTimer;
    // After the hand-over: hands over again once the changed list is written.
    QTimer m_handAgainTimer;
    QTimer m_saveTimer;
    // Moves on with every save started: only the newest save writes, and only it reports back.
    quint64 m_saveGeneration = 0;
    std::shared_ptr<SaveLine> m_saveLine;
    // The set the newest background save writes, until it has reported back: what the set is compared with
    // while it is on its way, as the stored set may be replaced by it.
    std::optional<NotificationScheduler::Set> m_onItsWay;
    bool m_initialized = false;
    bool m_dutyHandedOver = false;
};
