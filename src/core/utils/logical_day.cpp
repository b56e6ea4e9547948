/*
 * Converts between clock time and the user's shifted day by comparing the local wall minute with
 * one shared start minute. at() and minuteOfDay() are counterparts: with a start of 240, 01:30
 * reads as minute 1530 of the day before, and at() turns 1530 on that day back into 01:30.
 */
#include "logical_day.h"

#include "clock.h"

#include <QTime>

namespace {
int g_dayStartMinute = 0;

constexpr int minutesPerDay = 1440;

// Minutes of the wall clock, counted from midnight.
int wallMinute(const DateTime& local)
{
    return local.hour() * 60 + local.minute();
}
} // namespace

int LogicalDay::dayStartMinute()
{
    return g_dayStartMinute;
}

void LogicalDay::setDayStartMinute(int minute)
{
    // Integer division does the flooring: 95 / 30 * 30 is 90.
    g_dayStartMinute = qBound(0, minute, 360) / 30 * 30;
}

QDate LogicalDay::today()
{
    return dateOf(clockNow());
}

QDate LogicalDay::dateOf(const DateTime& time)
{
    if (time.isNull())
        return {};
    const DateTime local = time.toLocal();
    return wallMinute(local) < g_dayStartMinute ? local.date().addDays(-1) : local.date();
}

DateTime LogicalDay::at(QDate day, qint64 minuteOfDay)
{
    if (minuteOfDay < g_dayStartMinute)
        day = day.addDays(1);
    // Whole days go through the calendar, so a daylight-saving change never moves the time of day.
    qint64 days = minuteOfDay / minutesPerDay;
    qint64 rest = minuteOfDay % minutesPerDay;
    // C++ remainders keep the sign of the dividend: minute -30 gives 0 days and rest -30, which
    // becomes -1 day and 1410, a valid 23:30 for QTime.
    if (rest < 0) {
        rest += minutesPerDay;
        --days;
    }
    const QDate date = day.addDays(days);
    if (!date.isValid())
        return {};
    return DateTime::local(date, QTime(int(rest / 60), int(rest % 60)));
}

int LogicalDay::minuteOfDay(const DateTime& time)
{
    if (time.isNull())
        return g_dayStartMinute;
    const int v = wallMinute(time.toLocal());
    return v < g_dayStartMinute ? v + minutesPerDay : v;
}

DateTime LogicalDay::startOf(QDate day)
{
    return DateTime::local(day, QTime(g_dayStartMinute / 60, g_dayStartMinute % 60));
}

DateTime LogicalDay::endOf(QDate day)
{
    return startOf(day.addDays(1));
}
