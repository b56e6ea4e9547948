/*
 * Puts the application's notification calls onto one facility object that the service owns. The
 * scheduling calls answer with a plain bool, while the private helpers pass richer results: a
 * PlatformError, or either a notification or the text saying why there is none. Callers can also
 * reach the facility directly through facility(). init comes first, since the scheduling zone is
 * chosen there.
 */
#pragma once

#include "notification_facility.h"
#include "notification_service.h"
#include "platform_error.h"
#include "utils/zone_hour_offsets.h"

#include <QTimeZone>
#include <functional>
#include <memory>
#include <variant>

// The notification service over the platform's local-notification facility.
class PlatformNotificationService final : public NotificationService {
    Q_OBJECT
public:
    // Identifies the application's notification activator; the same in every version.
    static constexpr const char* kActivatorId = "6d1f3a2e-8b4c-4e0a-9c57-2f8e1b7d4a90";

    // Takes over ownership of the facility, which must not be null: handOverAtQuit() and
    // facility() dereference it unchecked.
    explicit PlatformNotificationService(std::unique_ptr<NotificationFacility> facility, QObject* parent = nullptr);
    ~PlatformNotificationService() override;
    Q_DISABLE_COPY_MOVE(PlatformNotificationService)

    void init() override;
    bool isReady() const override { return m_ready; }
    bool schedule(int id, const QString& title, const QString& body, const DateTime& time, const QString& payload,
                  const QList<NotificationAction>& actions = {}) override;
    bool scheduleDaily(int id, const QString& title, const QString& body, const DateTime& firstTime,
                       const QString& payload) override;
    bool scheduleWeekly(int id, const QString& title, const QString& body, const DateTime& firstTime,
                        const QString& payload) override;
    void cancel(int id) override;
    void cancelAll() override;
    ReminderHealth checkHealth() const override;
    void requestPermissionsIfNeeded() override {}
    // Passed on without looking at m_ready, so it reaches the facility even when init has not run.
    void handOverAtQuit() override { m_facility->handOverAtQuit(); }

    NotificationFacility& facility() { return *m_facility; }
    // The zone local times are scheduled in, chosen by init.
    const QTimeZone& schedulingZone() const { return m_zone; }

private:
    // Takes what scheduleDaily and scheduleWeekly share, plus the kind that tells them apart.
    // There are no actions here: only schedule() accepts them.
    bool scheduleRecurring(int id, const QString& title, const QString& body, const DateTime& firstTime,
                           RepeatKind kind, const QString& payload);
    PlatformError scheduleOne(int id, const QString& title, const QString& body, const DateTime& time,
                              const QString& payload, const QList<NotificationAction>& actions);
    // The facility's notification for these arguments, or why there is none.
    std::variant<PendingNotification, QString> notificationOf(int id, const QString& title, const QString& body,
                                                               const DateTime& time, const QString& payload,
                                                               const QList<NotificationAction>& actions);
    bool guard(const std::function<PlatformError()>& action);
    void onFacilityResponse(const NotificationResponse& raw);
    void onDeliveryFailed(const QString& error);

    std::unique_ptr<NotificationFacility> m_facility;
    // A default-constructed QTimeZone is invalid, so schedulingZone() is meaningful only after
    // init.
    QTimeZone m_zone;
    ZoneHourOffsets m_zoneOffsets;
    bool m_ready = false;
    bool m_initStarted = false;
};
