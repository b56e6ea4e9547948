/*
 * Supplies the date arithmetic and Chinese date texts of the plan engine, counts a routine's
 * planned occurrences and builds two JSON lists for the adjustment request. Weekday numbers run
 * from Monday 1 to Sunday 7, as in Qt, and numbers outside that range are skipped in texts and
 * counts alike. The JSON lists copy figures the snapshot already holds and compute nothing.
 */
#include "wish_plan_engine.h"

#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <array>

namespace {

constexpr int kDaysPerWeek = 7;

} // namespace

QDate WishPlanEngine::day(const DateTime& moment)
{
    return moment.toLocal().date();
}

QDate WishPlanEngine::weekStart(QDate date)
{
    // Monday is day 1 and moves by 0, Wednesday by -2, Sunday by -6.
    return date.addDays(1 - date.dayOfWeek());
}

QString WishPlanEngine::md(QDate date)
{
    return QString::number(date.month()) + u"月" + QString::number(date.day()) + u"日";
}

QString WishPlanEngine::hm(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString WishPlanEngine::weekdaysText(QList<int> weekdays)
{
    static constexpr std::array<QStringView, kDaysPerWeek> digitNames{u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    std::sort(weekdays.begin(), weekdays.end());
    QStringList parts;
    for (int weekday : std::as_const(weekdays)) {
        if (weekday >= 1 && weekday <= kDaysPerWeek)
            parts.append(u"周" + digitNames.at(weekday - 1).toString());
    }
    return parts.join(u"、");
}

// Cuts the range to the routine's active dates first, then counts by recurrence. A range that ends
// up reversed or without a valid date counts 0.
int WishPlanEngine::plannedCount(const Routine& routine, QDate from, QDate to)
{
    QDate a = from;
    QDate b = to;
    if (routine.activeFrom && a < *routine.activeFrom)
        a = *routine.activeFrom;
    if (routine.activeUntil && *routine.activeUntil < b)
        b = *routine.activeUntil;
    if (!a.isValid() || !b.isValid())
        return 0;
    const qint64 n = a.daysTo(b);
    if (n < 0)
        return 0;
    switch (routine.recurrenceType) {
    case RecurrenceType::daily:
        return int(n + 1);
    case RecurrenceType::weekly: {
        // A set, so a weekday listed twice counts once.
        QSet<int> days;
        for (int weekday : routine.weekdays) {
            if (weekday >= 1 && weekday <= kDaysPerWeek)
                days.insert(weekday);
        }
        const qint64 length = n + 1;
        // Whole weeks hold each chosen weekday once, so only the leftover days are walked. Ten
        // days from a Monday with Monday and Wednesday chosen: 1 * 2, plus 2 from the remaining
        // Monday to Wednesday, gives 4.
        qint64 count = (length / kDaysPerWeek) * days.size();
        for (qint64 i = 0; i < length % kDaysPerWeek; ++i) {
            if (days.contains(a.addDays(i).dayOfWeek()))
                ++count;
        }
        return int(count);
    }
    case RecurrenceType::monthly: {
        int count = 0;
        for (QDate month(a.year(), a.month(), 1); month <= b; month = month.addMonths(1)) {
            // A month too short for the day uses its last day: 31 falls on 30 April. A day of 0
            // makes an invalid date, which the next check leaves out.
            const QDate occurrence(month.year(), month.month(), std::min(routine.monthDay, month.daysInMonth()));
            // The walk starts on the first of the month, so the occurrence can still lie before
            // the range or after its end.
            if (occurrence.isValid() && a <= occurrence && occurrence <= b)
                ++count;
        }
        return count;
    }
    }
    return 0;
}

QJsonArray WishPlanEngine::statsPayload(const PlanSnapshot& snapshot)
{
    QJsonArray out;
    for (const PlanTaskStat& stat : snapshot.taskStats) {
        out.append(QJsonObject{
            {QStringLiteral("key"), stat.task.key},
            {QStringLiteral("due14"), stat.due14},
            {QStringLiteral("done14"), stat.done14},
            {QStringLiteral("due28"), stat.due28},
            {QStringLiteral("done28"), stat.done28},
            {QStringLiteral("missStreak"), stat.missStreak},
        });
    }
    return out;
}

QJsonArray WishPlanEngine::milestonesPayload(const PlanSnapshot& snapshot)
{
    QJsonArray out;
    for (const MilestoneLag& lag : snapshot.milestoneLags)
        out.append(QJsonObject{{QStringLiteral("key"), lag.task.key}, {QStringLiteral("days"), lag.days}});
    return out;
}
