#include "fake_notification_facility.h"

PlatformError FakeNotificationFacility::initialize(const Settings& given)
{
    settings = given;
    return initError;
}

PlatformError FakeNotificationFacility::schedule(const PendingNotification& notification)
{
    if (scheduleError)
        return scheduleError;
    scheduled.insert(notification.id, notification);
    return std::nullopt;
}

PlatformError FakeNotificationFacility::cancel(int id)
{
    cancelCalls.append(id);
    if (failingCancelIds.contains(id))
        return QStringLiteral("模拟的取消失败 %1").arg(id);
    scheduled.remove(id);
    return std::nullopt;
}

PlatformError FakeNotificationFacility::cancelAll()
{
    ++cancelAllCalls;
    scheduled.clear();
    return std::nullopt;
}
