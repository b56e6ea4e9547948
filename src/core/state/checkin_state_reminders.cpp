// The notifying side of the check-in state: the goals' reminders, the partners' nudge banners and the
// count of partner check-ins made since the check-in page was last seen.
#include "checkin_log.h"
#include "checkin_state.h"
#include "services/checkin_api.h"
#include "services/platform/notification_service.h"
#include "services/storage/storage_service.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>

namespace {

QString dailyKey(const QString& goalId)
{
    return u"ck:" + goalId + u":d";
}

QString weeklyKey(const QString& goalId, int weekday)
{
    return u"ck:" + goalId + u":w" + QString::number(weekday);
}

// A streak of 3 or more decides the text first, then a total of 1 or more: streak 2 with 40 days
// in total speaks of the 40 days. The text is fixed at scheduling, so a changed streak shows after
// the next rebuild.
QString reminderBody(const CheckinGoal& goal)
{
    const QString lead = u"该打卡「" + goal.title + u"」了，";
    const int total = goal.totalDays.value_or(0);
    if (goal.streak >= 3)
        return lead + u"别断了连续 " + QString::number(goal.streak) + u" 天的记录";
    if (total >= 1)
        return lead + u"已经坚持 " + QString::number(total) + u" 天，今天也来一下";
    return lead + u"今天也要坚持哦";
}

// Minutes since midnight of an "HH:MM" text; a missing or unreadable part counts as 0.
int clockMinutes(const QString& text)
{
    const QStringList parts = text.split(u':');
    const int hour = parts.value(0).toInt();
    const int minute = parts.value(1).toInt();
    return hour * 60 + minute;
}

} // namespace

// Calls queue up: each makes its own future the new end of the chain and waits for the one before
// it, so rebuilds run in call order.
QCoro::Task<void> CheckinState::rescheduleReminders()
{
    // The swap happens before the first suspension; otherwise two calls could wait on the same
    // predecessor.
    QFuture<void> previous = m_rescheduleChain;
    QPromise<void> done;
    done.start();
    m_rescheduleChain = done.future();
    QPointer<CheckinState> self(this);
    if (!previous.isFinished())
        co_await previous;
    if (self)
        _rescheduleImpl();
    done.finish();
}

void CheckinState::_rescheduleImpl()
{
    NotificationService* notifications = NotificationService::instance();
    // The set keeps goal ids alone, and a goal may have changed between daily and weekly or
    // disappeared since, so the daily key and all seven weekly keys are cancelled.
    for (const QString& goalId : std::as_const(m_scheduledReminderIds)) {
        notifications->cancel(NotificationService::idFor(dailyKey(goalId)));
        for (int weekday = 1; weekday <= 7; ++weekday)
            notifications->cancel(NotificationService::idFor(weeklyKey(goalId, weekday)));
    }
    m_scheduledReminderIds.clear();

    const DateTime now = clockNow();
    const QDate today = LogicalDay::today();
    for (const CheckinGoal& goal : std::as_const(m_goals)) {
        if (!goal.remindMinute || goal.status != u"active")
            continue;
        m_scheduledReminderIds.insert(goal.id);
        const QString body = reminderBody(goal);
        if (goal.freqType == CheckinFreq::daily) {
            // The first firing is today's unless that moment has passed or the goal is already
            // checked; then it starts on the next logical day.
            DateTime first = LogicalDay::at(today, *goal.remindMinute);
            if (first <= now || goal.checkedToday)
                first = LogicalDay::at(today.addDays(1), *goal.remindMinute);
            notifications->scheduleDaily(NotificationService::idFor(dailyKey(goal.id)), kReminderTitle, body, first,
                                         kReminderPayload);
            continue;
        }
        for (const int weekday : goal.weekdays) {
            // Only 1..7 have keys that a later rebuild cancels.
            if (weekday < 1 || weekday > 7)
                continue;
            // Days until the weekday comes round, 0 for today: from Wednesday (3) to Monday (1) it
            // is (1 - 3 + 7) % 7 = 5. The added 7 keeps the remainder from going negative.
            const QDate date = today.addDays((weekday - today.dayOfWeek() + 7) % 7);
            DateTime time = LogicalDay::at(date, *goal.remindMinute);
            if ((date == today && goal.checkedToday) || now >= time)
                time = LogicalDay::at(date.addDays(7), *goal.remindMinute);
            notifications->scheduleWeekly(NotificationService::idFor(weeklyKey(goal.id, weekday)), kReminderTitle, body,
                                          time, kReminderPayload);
        }
    }
}

void CheckinState::_mergeVisibleNudges()
{
    const QString today = _todayKey();
    if (m_nudgeDay != today) {
        m_nudgeDay = today;
        m_visibleNudges.clear();
        m_dismissedNudgeIds.clear();
    }
    for (const CheckinNudge& nudge : std::as_const(m_pendingNudges)) {
        const bool shown = std::any_of(m_visibleNudges.cbegin(), m_visibleNudges.cend(),
                                       [&](const CheckinNudge& n) { return n.id == nudge.id; });
        // Dismissing leaves m_pendingNudges alone, so without the id check the next merge would
        // bring the banner back.
        if (!shown && !m_dismissedNudgeIds.contains(nudge.id))
            m_visibleNudges.append(nudge);
    }
}

void CheckinState::dismissNudge(qint64 id)
{
    const qsizetype removed = m_visibleNudges.removeIf([&](const CheckinNudge& n) { return n.id == id; });
    if (removed == 0)
        return;
    m_dismissedNudgeIds.insert(id);
    notify();
}

// The ids are not noted as dismissed, so nudges still pending reappear at the next merge of the
// same day.
void CheckinState::clearVisibleNudges()
{
    if (m_visibleNudges.isEmpty())
        return;
    m_visibleNudges.clear();
    notify();
}

QCoro::Task<void> CheckinState::markCheckinPageSeen()
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    bool marked = false;
    if (!m_pendingNudges.isEmpty()) {
        QList<qint64> ids;
        for (const CheckinNudge& nudge : std::as_const(m_pendingNudges))
            ids.append(nudge.id);
        // Merged before the call, because a successful mark empties m_pendingNudges and the
        // banners have to outlast it.
        _mergeVisibleNudges();
        try {
            co_await m_api.markNudgesSeen(ids);
            marked = true;
        } catch (const std::exception& failure) {
            if (self && isCurrent(generation))
                qCDebug(lcCheckin).noquote()
                    << QStringLiteral("标记催卡已读失败：") + QString::fromUtf8(failure.what());
        }
        // The state may have been destroyed or bound to another owner during the wait; the nudges
        // and the seen time must then stay untouched.
        if (!self || !isCurrent(generation))
            co_return;
        if (marked)
            m_pendingNudges.clear();
    }
    const QString now = clockNow().toIsoString();
    if (m_feedSeenAt != now || m_unseenFeedCount != 0) {
        m_feedSeenAt = now;
        m_unseenFeedCount = 0;
        saveWatched(watchSave, QStringLiteral("checkinFeedSeen"), [self = QPointer<CheckinState>(this)] {
            if (self)
                self->m_storage.saveCheckinFeedSeenAt(self->m_feedSeenAt, self->m_ownerId);
        });
        notify();
    } else if (marked) {
        notify();
    }
}

void CheckinState::_recomputeUnseenFeed()
{
    const OptDateTime seen = DateTime::parse(m_feedSeenAt);
    // A seen time that is unreadable or from another logical day gives no count, since the
    // members' check times are compared as minutes without a date.
    if (!seen || !seen->isValid() || _dayKey(LogicalDay::dateOf(*seen)) != _todayKey()) {
        m_unseenFeedCount = 0;
        return;
    }
    const DateTime local = seen->toLocal();
    const int seenMinute = local.hour() * 60 + local.minute();
    int count = 0;
    for (const CheckinGoal& goal : std::as_const(m_goals)) {
        if (!goal.shared)
            continue;
        for (const CheckinMember& member : goal.members) {
            if (!member.checkedToday || member.userId == m_ownerId)
                continue;
            // Check times are compared by the minute, so the seen minute itself still counts: seen
            // at 08:30:40 is 510, and a check at 08:30 counts while 08:29 does not. A missing or
            // too short time counts as well. A member is counted once per shared goal.
            if (!member.checkedAt || member.checkedAt->size() < 4 || clockMinutes(*member.checkedAt) >= seenMinute)
                ++count;
        }
    }
    m_unseenFeedCount = count;
}
