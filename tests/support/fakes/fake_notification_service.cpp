#include "fake_notification_service.h"

#include "utils/clock.h"

#include <algorithm>

FakeNotificationService::FakeNotificationService(QObject* parent) : NotificationService(parent)
{
    NotificationService::setInstance(this);
}

FakeNotificationService::~FakeNotificationService()
{
    if (NotificationService::instance() == this)
        NotificationService::setInstance(nullptr);
}

bool FakeNotificationService::schedule(int id, const QString& title, const QString& body, const DateTime& time,
                                       const QString& payload, const QList<NotificationAction>& actions)
{
    m_log << QStringLiteral("schedule:%1").arg(id);
    if (!ready || time.isNull() || time <= clockNow())
        return false;
    return record(Kind::Once, id, title, body, time, payload, actions);
}

bool FakeNotificationService::scheduleDaily(int id, const QString& title, const QString& body,
                                            const DateTime& firstTime, const QString& payload)
{
    m_log << QStringLiteral("daily:%1").arg(id);
    return ready && record(Kind::Daily, id, title, body, firstTime, payload, {});
}

bool FakeNotificationService::scheduleWeekly(int id, const QString& title, const QString& body,
                                             const DateTime& firstTime, const QString& payload)
{
    m_log << QStringLiteral("weekly:%1").arg(id);
    return ready && record(Kind::Weekly, id, title, body, firstTime, payload, {});
}

bool FakeNotificationService::record(Kind kind, int id, const QString& title, const QString& body, const DateTime& time,
                                     const QString& payload, const QList<NotificationAction>& actions)
{
    if (failScheduling) {
        setLastError(QStringLiteral("模拟的调度失败"));
        return false;
    }
    m_plan.insert(id, {kind, id, title, body, time, payload, actions});
    setLastError(std::nullopt);
    return true;
}

bool FakeNotificationService::showFocusLive(const QString& title, const QString& body, const OptDateTime& countDownTo,
                                            const OptDateTime& countUpFrom)
{
    m_log << QStringLiteral("live");
    m_liveCalls.append({title, body, countDownTo, countUpFrom});
    return false;
}

void FakeNotificationService::cancel(int id)
{
    m_log << QStringLiteral("cancel:%1").arg(id);
    if (!ready)
        return;
    m_plan.remove(id);
    for (int i = 1; i <= kOccurrenceIdCount; ++i)
        m_plan.remove(occurrenceId(id, i));
}

void FakeNotificationService::cancelAll()
{
    m_log << QStringLiteral("cancelAll");
    if (ready)
        m_plan.clear();
}

QList<FakeNotificationService::Reminder> FakeNotificationService::plan() const
{
    QList<Reminder> list = m_plan.values();
    std::sort(list.begin(), list.end(),
              [](const Reminder& a, const Reminder& b) { return a.time != b.time ? a.time < b.time : a.id < b.id; });
    return list;
}

std::optional<FakeNotificationService::Reminder> FakeNotificationService::reminderFor(QStringView key) const
{
    return reminderWithId(idFor(key));
}

std::optional<FakeNotificationService::Reminder> FakeNotificationService::reminderWithId(int id) const
{
    const auto it = m_plan.constFind(id);
    return it == m_plan.constEnd() ? std::nullopt : std::optional<Reminder>(*it);
}

void FakeNotificationService::tap(const std::optional<QString>& payload, const std::optional<QString>& actionId,
                                  std::optional<int> notificationId)
{
    deliverTap({actionId, notificationId, payload});
}
