/*
 * Turns UTC microseconds into a user's local days and minutes, converts days to and from text
 * keys, and counts streaks along a schedule. Time conversions go through wallClock, which shifts
 * the instant and reads the result as if it were UTC, so the machine's own time zone plays no
 * part. Both streak functions step between due days with Schedule, so days that are not due cannot
 * break a run.
 */
#include "checkin_days.h"

#include <QDateTime>
#include <QRegularExpression>

namespace checkin_service {

namespace {

QDateTime wallClock(qint64 utcMicros, int shiftMinutes)
{
    // Floor to the millisecond so that instants before 1970 still land on the right minute.
    const qint64 ms = utcMicros >= 0 ? utcMicros / 1000 : -((-utcMicros + 999) / 1000);
    return QDateTime::fromMSecsSinceEpoch(ms + qint64(shiftMinutes) * 60'000, Qt::UTC);
}

} // namespace

QDate logicalDayOf(qint64 utcMicros, const UserClock& clock)
{
    // With a 04:00 start, 01:30 moves back to 21:30 and so belongs to the day before.
    return wallClock(utcMicros, clock.offsetMinutes - clock.dayStartMinute).date();
}

int minuteOfLogicalDay(qint64 utcMicros, const UserClock& clock)
{
    const QTime time = wallClock(utcMicros, clock.offsetMinutes).time();
    const int minute = time.hour() * 60 + time.minute();
    return minute < clock.dayStartMinute ? minute + 1440 : minute;
}

QString clockText(qint64 utcMicros, int offsetMinutes)
{
    return wallClock(utcMicros, offsetMinutes).time().toString(QStringLiteral("HH:mm"));
}

// Zero padding keeps every key at ten characters, the form parseDayKey accepts, and makes text
// order the date order.
QString dayKey(QDate day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseDayKey(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDate day(match.capturedView(1).toInt(), match.capturedView(2).toInt(), match.capturedView(3).toInt());
    // The pattern lets 2023-02-30 through; isValid turns it away.
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

QString monthKey(QDate day)
{
    return dayKey(day).left(7);
}

std::optional<QDate> parseMonthKey(const QString& text)
{
    // A full date fails too, as 2024-05-01 becomes 2024-05-01-01.
    return parseDayKey(text + QStringLiteral("-01"));
}

bool Schedule::dueOn(QDate day) const
{
    return !weekly || weekdays.isEmpty() || weekdays.contains(day.dayOfWeek());
}

QDate Schedule::previousDue(QDate day) const
{
    // Seven steps meet every weekday, so the fallback is for lists with no number from 1 to 7.
    // From a Monday with Monday and Thursday due, the fourth step finds Thursday.
    for (int back = 1; back <= 7; ++back) {
        if (dueOn(day.addDays(-back))) {
            return day.addDays(-back);
        }
    }
    return day.addDays(-1);
}

QDate Schedule::nextDue(QDate day) const
{
    for (int ahead = 1; ahead <= 7; ++ahead) {
        if (dueOn(day.addDays(ahead))) {
            return day.addDays(ahead);
        }
    }
    return day.addDays(1);
}

int currentStreak(const QSet<QDate>& days, const Schedule& schedule, QDate today)
{
    // An open today does not end the streak. With Monday, Wednesday and Friday due and today an
    // unchecked Wednesday, counting starts at Monday.
    QDate day = schedule.dueOn(today) && days.contains(today) ? today : schedule.previousDue(today);
    int streak = 0;
    // Each step consumes one day of the set, so the walk ends.
    while (days.contains(day)) {
        ++streak;
        day = schedule.previousDue(day);
    }
    return streak;
}

int longestStreak(const QList<QDate>& sortedDays, const Schedule& schedule)
{
    int best = 0;
    int run = 0;
    QDate last;
    for (const QDate& day : sortedDays) {
        if (!schedule.dueOn(day)) {
            continue;
        }
        // Relies on the order and on no repeats: a repeated day would restart the run at 1.
        run = last.isValid() && schedule.nextDue(last) == day ? run + 1 : 1;
        last = day;
        best = qMax(best, run);
    }
    return best;
}

} // namespace checkin_service
