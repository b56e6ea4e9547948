/*
 * Builds Chinese phrases for a due or planned time from the number of calendar days between it and
 * a reference day. The time is turned into local time first; daysBefore then gives d, positive for
 * past days, 0 for the reference day and negative for days ahead. The phrase functions choose
 * their wording by d, taking dates from monthDay and clock times from hourMinute.
 */
#include "when_text.h"

namespace {

QDate calendarDate(const DateTime& t)
{
    return t.toLocal().date();
}

QString hourMinute(const DateTime& t)
{
    const QTime time = t.toLocal().time();
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString overdue(const DateTime& t, QDate reference, int days)
{
    return monthDay(t, reference) + QStringLiteral("截止 · 已逾期 ") + QString::number(days) + QStringLiteral(" 天");
}

} // namespace

// Only dates count: 23:30 on 9 March against 10 March gives 1, and 12 March gives -2. A null time
// also gives 0, the same as the reference day, so the phrase functions test for null before they
// call this.
int daysBefore(const DateTime& t, QDate reference)
{
    if (t.isNull() || !reference.isValid())
        return 0;
    // Counted on the calendar, so a 23- or 25-hour day across a clock change is still one day.
    return int(calendarDate(t).daysTo(reference));
}

QString monthDay(const DateTime& t, QDate reference)
{
    if (t.isNull())
        return {};
    return monthDay(calendarDate(t), reference);
}

QString monthDay(QDate date, QDate reference)
{
    if (!date.isValid())
        return {};
    QString text;
    // 31 December 2025 against a day in 2026 gives 2025年12月31日.
    if (date.year() != reference.year())
        text = QString::number(date.year()) + QStringLiteral("年");
    return text + QString::number(date.month()) + QStringLiteral("月") + QString::number(date.day()) +
           QStringLiteral("日");
}

QString deadlineText(const DateTime& t, QDate reference)
{
    if (t.isNull())
        return {};
    const int d = daysBefore(t, reference);
    // Chosen by date alone, so the wording stays the same after the hour has passed.
    if (d == 0)
        return QStringLiteral("今天 ") + hourMinute(t) + QStringLiteral(" 截止");
    if (d == -1)
        return QStringLiteral("明天 ") + hourMinute(t) + QStringLiteral(" 截止");
    if (d <= -2)
        return monthDay(t, reference) + QStringLiteral("截止");
    if (d == 1)
        return QStringLiteral("昨天截止");
    // d is at least 2 here: 7 March against 10 March gives 3月7日截止 · 已逾期 3 天.
    return overdue(t, reference, d);
}

QString dueDayText(const DateTime& t, QDate reference)
{
    if (t.isNull())
        return {};
    const int d = daysBefore(t, reference);
    if (d == 0)
        return QStringLiteral("今天截止");
    if (d == -1)
        return QStringLiteral("明天截止");
    if (d <= -2)
        return monthDay(t, reference) + QStringLiteral("截止");
    if (d == 1)
        return QStringLiteral("昨天截止");
    return overdue(t, reference, d);
}

QString scheduleText(const DateTime& t, QDate reference)
{
    if (t.isNull())
        return {};
    const int d = daysBefore(t, reference);
    if (d >= 1)
        return pastScheduleText(t, reference);
    if (d == 0)
        return hourMinute(t);
    if (d == -1)
        return QStringLiteral("明天 ") + hourMinute(t);
    return monthDay(t, reference) + QStringLiteral(" ") + hourMinute(t);
}

QString pastScheduleText(const DateTime& t, QDate reference)
{
    if (t.isNull())
        return {};
    const int d = daysBefore(t, reference);
    if (d >= 2)
        return QStringLiteral("原定 ") + monthDay(t, reference) + QStringLiteral(" · 已过 ") + QString::number(d) +
               QStringLiteral(" 天");
    // Any d below 2 ends here, so the caller must make sure the day is past; scheduleText calls
    // this only with d >= 1.
    return QStringLiteral("原定昨天 ") + hourMinute(t);
}

QString behindShort(const DateTime& t, QDate reference)
{
    if (t.isNull())
        return {};
    const int d = daysBefore(t, reference);
    // A future day reads as past its deadline too; whether it has passed is for the caller to
    // know.
    if (d <= 0)
        return QStringLiteral("已截止");
    if (d == 1)
        return QStringLiteral("昨天");
    return QStringLiteral("已过 ") + QString::number(d) + QStringLiteral(" 天");
}
