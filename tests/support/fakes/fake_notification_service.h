#pragma once

#include "services/platform/notification_service.h"

#include <QHash>
#include <QStringList>

// A notification service that keeps the reminder plan in memory instead of showing anything: what is
// scheduled now (after cancels) and a log of every call in order. Installs itself as the process-wide
// instance for its lifetime.
class FakeNotificationService final : public NotificationService {
    Q_OBJECT
public:
    enum class Kind { Once, Daily, Weekly };
    struct Reminder {
        Kind kind = Kind::Once;
        int id = 0;
        QString title;
        QString body;
        DateTime time;
        QString payload;
        QList<NotificationAction> actions;
        friend bool operator==(const Reminder&, const Reminder&) = default;
    };

    explicit FakeNotificationService(QObject* parent = nullptr);
    ~FakeNotificationService() override;
    Q_DISABLE_COPY_MOVE(FakeNotificationService)

    void init() override { ++initCalls; }
    bool isReady() const override { return ready; }
    bool schedule(int id, const QString& title, const QString& body, const DateTime& time, const QString& payload,
                  const QList<NotificationAction>& actions = {}) override;
    bool scheduleDaily(int id, const QString& title, const QString& body, const DateTime& firstTime,
                       const QString& payload) override;
    bool scheduleWeekly(int id, const QString& title, const QString& body, const DateTime& firstTime,
                        const QString& payload) override;
    void cancel(int id) override;
    void cancelAll() override;
    ReminderHealth checkHealth() const override { return {ready, true, true}; }
    // Records its arguments and, like the desktop service, shows nothing and reports false.
    bool showFocusLive(const QString& title, const QString& body, const OptDateTime& countDownTo = std::nullopt,
                       const OptDateTime& countUpFrom = std::nullopt) override;
    void requestPermissionsIfNeeded() override { ++permissionRequests; }
    void handOverAtQuit() override { m_log << QStringLiteral("handOver"); }

    // The reminders scheduled now, in time order (then id).
    QList<Reminder> plan() const;
    // The reminder scheduled now under the id of this key.
    std::optional<Reminder> reminderFor(QStringView key) const;
    std::optional<Reminder> reminderWithId(int id) const;
    struct LiveCall {
        QString title;
        QString body;
        OptDateTime countDownTo;
        OptDateTime countUpFrom;
        friend bool operator==(const LiveCall&, const LiveCall&) = default;
    };
    // Every showFocusLive call, oldest first.
    const QList<LiveCall>& liveCalls() const { return m_liveCalls; }
    std::optional<LiveCall> lastLiveCall() const
    {
        return m_liveCalls.isEmpty() ? std::nullopt : std::optional<LiveCall>(m_liveCalls.last());
    }

    // Calls in order: "schedule:<id>", "daily:<id>", "weekly:<id>", "cancel:<id>", "cancelAll", "live",
    // "handOver".
    const QStringList& log() const { return m_log; }
    void clearLog()
    {
        m_log.clear();
        m_liveCalls.clear();
    }

    // Acts as if the user clicked a notification (or one of its buttons).
    void tap(const std::optional<QString>& payload, const std::optional<QString>& actionId = std::nullopt,
             std::optional<int> notificationId = std::nullopt);
    void setLastErrorText(const std::optional<QString>& error) { setLastError(error); }

    // Like the real service: false while not ready; a one-off time not after now is refused.
    bool ready = true;
    // Every scheduling fails (records the call, sets lastError, gives false).
    bool failScheduling = false;
    int initCalls = 0;
    int permissionRequests = 0;

private:
    bool record(Kind kind, int id, const QString& title, const QString& body, const DateTime& time,
                const QString& payload, const QList<NotificationAction>& actions);

    QHash<int, Reminder> m_plan;
    QStringList m_log;
    QList<LiveCall> m_liveCalls;
};
