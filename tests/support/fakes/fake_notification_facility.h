#pragma once

#include "services/platform/notification_facility.h"

#include <QMap>
#include <QSet>

// A local-notification facility that only remembers what it was asked, and fails where a test says.
class FakeNotificationFacility final : public NotificationFacility {
    Q_OBJECT
public:
    using NotificationFacility::NotificationFacility;

    PlatformError initialize(const Settings& settings) override;
    PlatformError schedule(const PendingNotification& notification) override;
    PlatformError cancel(int id) override;
    PlatformError cancelAll() override;
    std::optional<NotificationResponse> launchDetails() override { return launch; }

    // Acts as the facility reporting a click.
    void respond(const NotificationResponse& raw) { emit responded(raw); }
    void failDelivery(const QString& error) { emit deliveryFailed(error); }

    PlatformError initError;
    PlatformError scheduleError;
    QSet<int> failingCancelIds;
    std::optional<NotificationResponse> launch;

    Settings settings;
    QMap<int, PendingNotification> scheduled;
    QList<int> cancelCalls;
    int cancelAllCalls = 0;
};
