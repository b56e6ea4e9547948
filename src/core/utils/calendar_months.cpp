/*
 * Counts months from year 0, so that adding months is plain integer arithmetic.
 */
#include "calendar_months.h"

QDate addCalendarMonths(QDate date, qint64 months)
{
    constexpr qint64 kMonthsPerYear = 12;
    constexpr qint64 kMonthsOfCalendar = 10'000 * kMonthsPerYear;
    if (!date.isValid() || months > kMonthsOfCalendar || months < -kMonthsOfCalendar)
        return {};
    // 30 November 2023 plus 3: 2023 * 12 + 10 + 3 = 24289, giving year 2024, month 2; 29 days
    // after 1 February is 1 March.
    const qint64 index = qint64(date.year()) * kMonthsPerYear + (date.month() - 1) + months;
    // Floor division: a negative index would otherwise round towards zero.
    const qint64 year = index >= 0 ? index / kMonthsPerYear : -((-index + kMonthsPerYear - 1) / kMonthsPerYear);
    const int month = int(index - year * kMonthsPerYear) + 1;
    if (year < 1 || year > 9999)
        return {};
    return QDate(int(year), month, 1).addDays(date.day() - 1);
}
