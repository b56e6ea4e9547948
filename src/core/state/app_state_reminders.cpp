#include "app_state.h"
#include "services/notification_service.h"
#include "utils/clock.h"

#include <QPointer>

namespace {

const QString kDigestKey = QStringLiteral("daily-digest");

// Two reminders of one item closer than two whole minutes would ring together; only the first is kept.
bool atLeastTwoMinutesApart(const DateTime& a, const DateTime& b)
{
    return qAbs(a.msecsTo(b) / 60'000) >= 2;
}

} // namespace

QCoro::Task<void> AppState::_rebuildAllReminders()
{
    NotificationService::instance()->cancelAll();
    for (const Item& item : std::as_const(m_items)) {
        if (item.deletedAt || item.status == ItemStatus::done)
            continue;
        if (item.remindAt || item.remindAnchor || item.deadline || item.scheduledAt)
            _syncReminder(item);
    }
    _syncDailyDigest();
    if (onRemindersRebuilt) {
        QPointer<AppState> self(this);
        const auto callback = onRemindersRebuilt;
        co_await callback();
        if (!self)
            co_return;
    }
}

void AppState::_syncReminder(const Item& item)
{
    NotificationService* notifications = NotificationService::instance();
    const int remindId = NotificationService::idFor(item.id);
    const int scheduleId = NotificationService::idFor(QString(u"sc:" + item.id));
    const int deadlineId = NotificationService::idFor(QString(u"dl:" + item.id));
    notifications->cancel(remindId);
    notifications->cancel(deadlineId);
    notifications->cancel(scheduleId);
    if (item.status == ItemStatus::done || item.deletedAt)
        return;

    const std::optional<QString> planTitle = _planReminderTitle(item.planLink);
    const QString payload = u"item:" + item.id;
    const QList<NotificationAction> actions = NotificationService::itemActions();

    const OptDateTime remindAt = item.effectiveRemindAt();
    if (remindAt)
        notifications->schedule(remindId, planTitle.value_or(QStringLiteral("日程提醒")), item.title, *remindAt,
                                payload, actions);

    const OptDateTime scheduledAt = item.scheduledAt;
    if (scheduledAt && (!remindAt || atLeastTwoMinutesApart(*scheduledAt, *remindAt)))
        notifications->schedule(scheduleId, planTitle.value_or(QStringLiteral("排期到了")),
                                u"「" + item.title + u"」排在现在", *scheduledAt, payload, actions);

    if (!item.deadline)
        return;
    const DateTime lead = item.deadline->addMinutes(-kDeadlineLeadMinutes);
    if ((remindAt && !atLeastTwoMinutesApart(lead, *remindAt)) ||
        (scheduledAt && !atLeastTwoMinutesApart(lead, *scheduledAt)))
        return;
    notifications->schedule(deadlineId, planTitle.value_or(QStringLiteral("临近截止")),
                            u"「" + item.title + u"」将在 " + QString::number(kDeadlineLeadMinutes) + u" 分钟后截止",
                            lead, payload, actions);
}

void AppState::_syncDailyDigest()
{
    NotificationService* notifications = NotificationService::instance();
    const int id = NotificationService::idFor(kDigestKey);
    notifications->cancel(id);
    if (!m_digestEnabled)
        return;
    const DateTime now = clockNow();
    DateTime first = DateTime::local(now.toLocal().date(), digestTime());
    if (first <= now)
        first = first.addHours(24);
    notifications->scheduleDaily(id, QStringLiteral("今日待办汇总"),
                                 QStringLiteral("看看今天的待办和例行，从最重要的开始"), first,
                                 QStringLiteral("today"));
}

std::optional<QString> AppState::_planReminderTitle(const std::optional<PlanLink>& link) const
{
    if (!link)
        return std::nullopt;
    for (const LifeGoal& goal : m_lifeGoals) {
        if (goal.id == link->wishId && !goal.deletedAt)
            return u"心愿 · " + goal.title;
    }
    return QStringLiteral("心愿计划");
}
