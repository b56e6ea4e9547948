/*
 * Formats item times in local time and turns quick day choices into local dates, to which the
 * deadline and schedule helpers add a fixed hour.
 */
#include "item_times.h"

QString monthDayTime(const DateTime& time)
{
    return time.toLocal().toQDateTime().toString(QStringLiteral("M月d日 HH:mm"));
}

QDate quickDayDate(QuickDay day, const DateTime& now)
{
    const QDate today = now.toLocal().date();
    switch (day) {
    case QuickDay::today:
        return today;
    case QuickDay::tomorrow:
        return today.addDays(1);
    case QuickDay::dayAfter:
        return today.addDays(2);
    case QuickDay::weekend:
        // Saturday is day 6: a Wednesday gives (13 - 3) % 7 = 3, a Saturday 0, a Sunday 6.
        return today.addDays((13 - today.dayOfWeek()) % 7);
    }
    return today;
}

DateTime quickDeadline(QuickDay day, const DateTime& now)
{
    return DateTime::local(quickDayDate(day, now), QTime(18, 0));
}

DateTime quickSchedule(QuickDay day, const DateTime& now)
{
    return DateTime::local(quickDayDate(day, now), QTime(9, 0));
}

DateTime atNineOn(QDate day)
{
    return DateTime::local(day, QTime(9, 0));
}
