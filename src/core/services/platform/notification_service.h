#pragma once

// The desktop's own layers: notifications, the reminder agent, screen wake, the window, single instance,
// links and home widgets.

#include "notification_types.h"

#include <QObject>
#include <QStringView>
#include <array>
#include <functional>

// The one process-wide way to show scheduled reminders. Ids are derived from key texts with idFor and
// never stored. Operations never throw: failures are reported by a false result, lastError and a log
// line. Every call completes before it returns (the desktop facility schedules in-process), so callers
// that cancel and then schedule the same id get that order for free.
class NotificationService : public QObject {
    Q_OBJECT
public:
    using TapCallback = std::function<void(const std::optional<QString>& payload,
                                           const std::optional<QString>& actionId, std::optional<int> notificationId)>;

    static constexpr int kFocusFinishId = 970001;
    static constexpr int kFocusLiveId = 970002;
    // A repeating reminder's further occurrences use "#1" to "#6"; cancelling an id covers them all.
    static constexpr int kOccurrenceIdCount = 6;

    // Created on first use; tests may install their own (not owned; nullptr restores the default).
    static NotificationService* instance();
    static void setInstance(NotificationService* service);

    // 31-bit FNV-1a over the key's UTF-16 code units.
    static int idFor(QStringView key);
    static int occurrenceId(int id, int index);
    // occurrenceId(id, 1) .. occurrenceId(id, kOccurrenceIdCount).
    static std::array<int, kOccurrenceIdCount> occurrenceIds(int id);
    // The occurrences a repeating reminder is expanded into (daily 7, weekly 4, monthly 3), at the first
    // time's wall-clock hour and minute.
    static QList<DateTime> upcomingOccurrences(const DateTime& first, RepeatKind kind);
    // Turns what the facility reports into (action id, notification id, payload); a button's argument
    // has the form "act:<actionId>|<notificationId>|<payload>".
    static NotificationResponse normalizeResponse(const std::optional<QString>& payload,
                                                  const std::optional<QString>& actionId,
                                                  std::optional<int> notificationId, bool platformFlag);
    // The two buttons of an item reminder: "完成" and "改到明天".
    static QList<NotificationAction> itemActions();

    explicit NotificationService(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(NotificationService)

    virtual void init() = 0;
    virtual bool isReady() const = 0;
    virtual bool schedule(int id, const QString& title, const QString& body, const DateTime& time,
                          const QString& payload, const QList<NotificationAction>& actions = {}) = 0;
    virtual bool scheduleDaily(int id, const QString& title, const QString& body, const DateTime& firstTime,
                               const QString& payload) = 0;
    virtual bool scheduleWeekly(int id, const QString& title, const QString& body, const DateTime& firstTime,
                                const QString& payload) = 0;
    virtual void cancel(int id) = 0;
    virtual void cancelAll() = 0;
    virtual ReminderHealth checkHealth() const = 0;
    virtual void requestPermissionsIfNeeded() = 0;
    // The program's last word on reminders at quit, once its last sync and saves are done: whatever shows
    // them while it is not running takes over from here. Nothing where nothing does.
    virtual void handOverAtQuit() {}

    bool scheduleFocusFinish(const QString& title, const QString& body, const DateTime& time);
    void cancelFocusFinish();
    // An ongoing notification with a running clock (id 970002). The desktop has none: the default shows
    // nothing and reports false.
    virtual bool showFocusLive(const QString& title, const QString& body, const OptDateTime& countDownTo = std::nullopt,
                       const OptDateTime& countUpFrom = std::nullopt);
    void cancelFocusLive();

    const std::optional<QString>& lastError() const { return m_lastError; }

    // Receives every tap and button press while set; taps arriving while it is empty are dropped.
    TapCallback onNotificationTap;
    // The click that launched the process; start-up reads and clears them.
    std::optional<QString> launchPayload;
    std::optional<QString> launchActionId;
    std::optional<int> launchNotificationId;

signals:
    void lastErrorChanged();

protected:
    void setLastError(const std::optional<QString>& error);
    void deliverTap(const NotificationResponse& response);

private:
    std::optional<QString> m_lastError;
};
