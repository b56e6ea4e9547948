/*
 * Plans a routine's reminder notifications by clearing its slots and filling them again from its
 * current state. _refreshRoutineReminders hands the routines that are not deleted to
 * _syncRoutineReminders, which cancels first and then goes one of two ways. A routine without
 * active dates gets a monthly, a daily or one reminder per weekday; one with a start or end date
 * gets a short list of single dated reminders. Planning and cancelling meet only through the
 * strings from routineKey, so both sides must build the same keys.
 */
#include "app_state.h"
#include "services/calendar_sync_service.h"
#include "services/platform/notification_service.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <algorithm>

namespace {

constexpr int kRollSteps = 400;
constexpr int kMonthlySearchMonths = 60;
constexpr int kWindowScanDays = 62;
// Also the number of o slots _cancelRoutineReminders clears, so kWindowCountPending must not
// exceed it, or some pending reminders would stay uncancelled.
constexpr int kWindowCountEnabled = 14;
constexpr int kWindowCountPending = 5;
constexpr int kPendingLeadDays = 15;

QString routineKey(const QString& id, QStringView suffix)
{
    return u"rt:" + id + u":" + suffix;
}

} // namespace

// Clears every key shape _syncRoutineReminders can use, whatever the recurrence is now, because an
// edit may have changed it since the last planning.
void AppState::_cancelRoutineReminders(const QString& id)
{
    NotificationService* notifications = NotificationService::instance();
    notifications->cancel(NotificationService::idFor(routineKey(id, u"d")));
    notifications->cancel(NotificationService::idFor(routineKey(id, u"m")));
    for (int n = 1; n <= 7; ++n)
        notifications->cancel(NotificationService::idFor(routineKey(id, QString(u"w" + QString::number(n)))));
    for (int i = 0; i < kWindowCountEnabled; ++i)
        notifications->cancel(NotificationService::idFor(routineKey(id, QString(u"o" + QString::number(i)))));
}

bool AppState::_syncRoutineCalendar()
{
    // The desktop has no system calendar to hand routines to: they are always reminded by the app.
    CalendarSyncService::instance();
    return false;
}

void AppState::_syncRoutineCalendarOrApp()
{
    // Check-ins would be mirrored into a system calendar here; the desktop has none.
}

void AppState::_refreshRoutineReminders()
{
    const bool handledByCalendar = _syncRoutineCalendar();
    for (const Routine& routine : std::as_const(m_routines)) {
        if (!routine.deletedAt)
            _syncRoutineReminders(routine, handledByCalendar);
    }
}

QString AppState::_routineReminderTitle(const Routine& routine) const
{
    return _planReminderTitle(routine.planLink).value_or(QStringLiteral("例行提醒"));
}

// True for a disabled routine of an active plan that starts after today. It is reminded although
// it is off; on the start day itself the answer is already false.
bool AppState::_pendingPlanRoutine(const Routine& routine) const
{
    if (routine.enabled || routine.deletedAt)
        return false;
    const WishPlan* plan = routine.planLink ? _findPlan(routine.planLink->planId) : nullptr;
    return plan && plan->isActive() && routine.activeFrom && LogicalDay::today() < *routine.activeFrom;
}

void AppState::_syncRoutineReminders(const Routine& routine, bool handledByCalendar)
{
    // Comes ahead of the early returns, so a routine just switched off loses its old reminders and
    // gets none back.
    _cancelRoutineReminders(routine.id);
    if (routine.deletedAt || handledByCalendar)
        return;
    if (!routine.enabled && !_pendingPlanRoutine(routine))
        return;

    NotificationService* notifications = NotificationService::instance();
    const QString title = _routineReminderTitle(routine);
    const QString body = routine.advanceMinutes < 1 ? routine.title : routine.advanceSummary() + u" · " + routine.title;
    const QString payload = QStringLiteral("today");

    // The monthly case hands over a single date, so the reminder for the month after is worked out
    // only when this runs again.
    if (!routine.activeFrom && !routine.activeUntil) {
        switch (routine.recurrenceType) {
        case RecurrenceType::monthly:
            notifications->schedule(NotificationService::idFor(routineKey(routine.id, u"m")), title, body,
                                    _nextMonthlyReminder(routine), payload);
            break;
        case RecurrenceType::weekly:
            for (int weekday : routine.weekdays) {
                const OptDateTime first = _nextWeeklyReminder(routine, weekday);
                if (!first)
                    continue;
                notifications->scheduleWeekly(
                    NotificationService::idFor(routineKey(routine.id, QString(u"w" + QString::number(weekday)))), title,
                    body, *first, payload);
            }
            break;
        case RecurrenceType::daily:
            notifications->scheduleDaily(NotificationService::idFor(routineKey(routine.id, u"d")), title, body,
                                         _nextDailyReminder(routine), payload);
            break;
        }
        return;
    }

    // Strictly less than 15: a pending routine starting in 14 days is planned, one starting in 15
    // is not yet.
    const bool soonPending = routine.activeFrom && LogicalDay::today().daysTo(*routine.activeFrom) < kPendingLeadDays;
    if (!routine.enabled && !soonPending)
        return;
    const QList<DateTime> times =
        _windowedReminderTimes(routine, routine.enabled ? kWindowCountEnabled : kWindowCountPending);
    for (qsizetype i = 0; i < times.size(); ++i)
        notifications->schedule(NotificationService::idFor(routineKey(routine.id, QString(u"o" + QString::number(i)))),
                                title, body, times.at(i), payload);
}

// Moves time on by whole steps until it lies after now; a time equal to now moves too. With
// stepDays 7, a time one hour past becomes one 6 days and 23 hours ahead. Null comes back as it
// is, and so does a time still past once kRollSteps is used up.
DateTime AppState::_rollFuture(DateTime time, int stepDays)
{
    const DateTime now = clockNow();
    for (int steps = 0; !time.isNull() && time <= now && steps < kRollSteps; ++steps)
        time = time.addDays(stepDays);
    return time;
}

DateTime AppState::_nextDailyReminder(const Routine& routine) const
{
    return _rollFuture(routine.occurrenceTime(LogicalDay::today()).addMinutes(-routine.advanceMinutes), 1);
}

OptDateTime AppState::_nextWeeklyReminder(const Routine& routine, int weekday) const
{
    // A weekday outside 1..7 (only from foreign records) matches no day: nothing to plan for it.
    if (weekday < 1 || weekday > 7)
        return std::nullopt;
    QDate day = LogicalDay::today();
    // Days until the weekday, 0 when it is today: from Wednesday (3) to Monday (1) it is (1 - 3 +
    // 7) % 7 = 5.
    day = day.addDays((weekday - day.dayOfWeek() + 7) % 7);
    return _rollFuture(routine.occurrenceTime(day).addMinutes(-routine.advanceMinutes), 7);
}

DateTime AppState::_monthlyOccurrence(int year, int month, const Routine& routine) const
{
    // month may run past 12, since _nextMonthlyReminder only counts it up: year 2025 with month 14
    // gives 1 February 2026.
    const QDate first = QDate(year, 1, 1).addMonths(month - 1);
    if (!first.isValid())
        return {};
    const QDate day(first.year(), first.month(), std::clamp(routine.monthDay, 1, first.daysInMonth()));
    return routine.occurrenceTime(day);
}

// Takes the first reminder after now, from this month on. Each month starts from monthDay again,
// so a day 31 clamped to 28 in February is back at 31 in March.
DateTime AppState::_nextMonthlyReminder(const Routine& routine) const
{
    const DateTime now = clockNow().toLocal();
    const int year = now.year();
    int month = now.month();
    DateTime time = _monthlyOccurrence(year, month, routine).addMinutes(-routine.advanceMinutes);
    for (int tried = 0; !time.isNull() && !(now < time) && tried < kMonthlySearchMonths; ++tried) {
        ++month;
        time = _monthlyOccurrence(year, month, routine).addMinutes(-routine.advanceMinutes);
    }
    return time;
}

QList<DateTime> AppState::_windowedReminderTimes(const Routine& routine, int count) const
{
    const DateTime now = clockNow();
    QList<DateTime> times;
    // Starts one day back because an occurrence of yesterday's logical day may still lie ahead of
    // now; the time check in the loop drops those that have passed.
    QDate day = LogicalDay::today().addDays(-1);
    for (int scanned = 0; scanned < kWindowScanDays && times.size() < count; ++scanned, day = day.addDays(1)) {
        if (!routine.scheduledOn(day))
            continue;
        const DateTime time = routine.occurrenceTime(day).addMinutes(-routine.advanceMinutes);
        if (!time.isNull() && now < time)
            times.append(time);
    }
    return times;
}
