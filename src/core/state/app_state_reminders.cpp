/*
 * Turns items, special days and the daily digest into platform notifications. Each notification id
 * is derived from a fixed text key, so a sync can cancel what it planned before and schedule it
 * anew, and running it twice leaves no duplicates. _rebuildAllReminders clears everything and
 * replays these syncs for all live records, along with those for routines and plan reviews.
 */
#include "app_state.h"
#include "services/platform/notification_service.h"
#include "utils/clock.h"
#include "utils/heap_trim.h"

#include <QPointer>
#include <QSet>
#include <array>

namespace {

const QString kDigestKey = QStringLiteral("daily-digest");
// The offsets the special-day editor offers.
constexpr std::array kEditorOffsets{0, 1, 3, 7, 30};
const QTime kSpecialDayReminderTime(9, 0);

// One key per record and offset, so a day with offsets 0 and 7 holds two notifications, ending in
// ":0" and ":7".
QString specialDayKey(const QString& id, int daysBefore)
{
    return u"sd:" + id + u":" + QString::number(daysBefore);
}

// Two reminders of one item closer than two whole minutes would ring together; only the first is kept.
bool atLeastTwoMinutesApart(const DateTime& a, const DateTime& b)
{
    // The division drops the fraction: 119,999 ms gives 1 and counts as too close, 120,000 ms
    // gives 2 and passes. The order of the two times does not matter.
    return qAbs(a.msecsTo(b) / 60'000) >= 2;
}

} // namespace

QCoro::Task<void> AppState::_rebuildAllReminders()
{
    {
        // Thousands of local times in one go: the zone is looked at once, not for every one of them.
        const DateTime::ZoneHold zone;
        // Also clears notifications whose records are gone, which no single sync would reach.
        // Whatever is still wanted has to be scheduled again below.
        NotificationService::instance()->cancelAll();
        for (const Item& item : std::as_const(m_items)) {
            if (item.deletedAt || item.status == ItemStatus::done)
                continue;
            // An item without any of these times has nothing to plan, and its old notifications
            // are already cancelled.
            if (item.remindAt || item.remindAnchor || item.deadline || item.scheduledAt)
                _syncReminder(item);
        }
        _refreshRoutineReminders();
        _syncPlanReviewReminders();
        for (const SpecialDay& day : std::as_const(m_specialDays)) {
            if (!day.deletedAt)
                _syncSpecialDayReminders(day);
        }
        _syncDailyDigest();
    }
    // The old notifications and the texts made on the way are freed in pieces among the ones kept.
    returnFreedHeapMemoryLater();
    // The block above has closed by now, so the zone hold does not last through this wait.
    if (onRemindersRebuilt) {
        QPointer<AppState> self(this);
        // The copy lives in the coroutine, so the callable survives if the member is replaced or
        // the state destroyed while it runs.
        const auto callback = onRemindersRebuilt;
        co_await callback();
        if (!self)
            co_return;
    }
}

// Plans up to three notifications for an item: its reminder, its scheduled time and a warning
// before its deadline.
void AppState::_syncReminder(const Item& item)
{
    NotificationService* notifications = NotificationService::instance();
    const int remindId = NotificationService::idFor(item.id);
    const int scheduleId = NotificationService::idFor(QString(u"sc:" + item.id));
    const int deadlineId = NotificationService::idFor(QString(u"dl:" + item.id));
    // Cancelling comes before the check for done or deleted, so finishing or deleting an item also
    // silences it.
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
    // The reminder takes precedence: with a reminder at 09:00, a scheduled time of 09:01 gets no
    // notification of its own, while 09:02 does.
    if (scheduledAt && (!remindAt || atLeastTwoMinutesApart(*scheduledAt, *remindAt)))
        notifications->schedule(scheduleId, planTitle.value_or(QStringLiteral("排期到了")),
                                u"「" + item.title + u"」排在现在", *scheduledAt, payload, actions);

    if (!item.deadline)
        return;
    const DateTime lead = item.deadline->addMinutes(-kDeadlineLeadMinutes);
    // The warning gives way to both earlier moments, and an item with neither always gets it.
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
    // Done before the setting is checked, so switching the digest off removes the planned one.
    notifications->cancel(id);
    if (!m_digestEnabled)
        return;
    const DateTime now = clockNow();
    DateTime first = DateTime::local(now.toLocal().date(), digestTime());
    // A time that is not after now moves on by 24 hours: with the digest at 08:00 and a sync at
    // 09:30, the first one comes the next day.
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
    // A wish that is deleted or not found falls through to the general title, so the reminder
    // still shows that it belongs to a plan.
    for (const LifeGoal& goal : m_lifeGoals) {
        if (goal.id == link->wishId && !goal.deletedAt)
            return u"心愿 · " + goal.title;
    }
    return QStringLiteral("心愿计划");
}

void AppState::_cancelSpecialDayReminders(const SpecialDay& day)
{
    NotificationService* notifications = NotificationService::instance();
    QSet<int> offsets;
    // The editor's offsets are cancelled whether or not the record still lists them: once 7 has
    // been removed from the record, nothing in it points to that notification any more.
    for (int daysBefore : kEditorOffsets) {
        offsets.insert(daysBefore);
        notifications->cancel(NotificationService::idFor(specialDayKey(day.id, daysBefore)));
    }
    // Synchronised or imported records may hold other offsets, which are planned under their own keys.
    for (int daysBefore : day.remindDaysBefore) {
        if (!offsets.contains(daysBefore)) {
            offsets.insert(daysBefore);
            notifications->cancel(NotificationService::idFor(specialDayKey(day.id, daysBefore)));
        }
    }
}

void AppState::_syncSpecialDayReminders(const SpecialDay& day)
{
    _cancelSpecialDayReminders(day);
    if (day.deletedAt || day.remindDaysBefore.isEmpty())
        return;
    const DateTime now = clockNow();
    const QDate today = now.toLocal().date();
    const QDate next = day.nextOccurrence(now);
    // A one-time day that has passed gets no reminders.
    if (!next.isValid() || (!day.repeatYearly && next < today))
        return;

    NotificationService* notifications = NotificationService::instance();
    const QString payload = u"specialday:" + day.id;
    // Only the next occurrence is planned, so a yearly day needs another sync for the year after.
    for (int daysBefore : day.remindDaysBefore) {
        // For a day on 10 May, offset 3 gives 7 May at 09:00. Synced at noon on 7 May, that one is
        // skipped as past and offset 0 is still planned.
        const DateTime at = DateTime::local(next.addDays(-qint64(daysBefore)), kSpecialDayReminderTime);
        if (at.isNull() || at <= now)
            continue;
        QString body;
        if (daysBefore != 0)
            body = u"「" + day.displayTitle() + u"」还有 " + QString::number(daysBefore) + u" 天（" +
                   QString::number(next.month()) + u"月" + QString::number(next.day()) + u"日）";
        else if (day.kind == SpecialDayKind::birthday)
            body = u"今天是" + day.title + u"的生日，记得送上祝福";
        else
            body = u"今天是「" + day.title + u"」的日子";
        notifications->schedule(NotificationService::idFor(specialDayKey(day.id, daysBefore)),
                                QStringLiteral("时光提醒"), body, at, payload);
    }
}
