/*
 * A notification service that keeps no state: scheduling calls report success at once, so callers
 * follow their normal path, and cancelling has nothing to undo.
 */
#pragma once

#include "services/platform/notification_service.h"

// Takes every reminder call and does nothing, so a benchmark measures the state, not a desktop.
class SilentNotificationService final : public NotificationService {
public:
    void init() override {}
    bool isReady() const override { return true; }
    bool schedule(int, const QString&, const QString&, const DateTime&, const QString&,
                  const QList<NotificationAction>&) override
    {
        return true;
    }
    bool scheduleDaily(int, const QString&, const QString&, const DateTime&, const QString&) override { return true; }
    bool scheduleWeekly(int, const QString&, const QString&, const DateTime&, const QString&) override { return true; }
    void cancel(int) override {}
    void cancelAll() override {}
    // Hands back a value-initialised ReminderHealth, so what callers see here is whatever that
    // type's defaults say.
    ReminderHealth checkHealth() const override { return {}; }
    void requestPermissionsIfNeeded() override {}
};
