#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// Day arithmetic of the check-in area. Everything here is pure: the service's clock and the users'
// offsets come in as arguments. The check-in types live in their own namespace so that a program
// linking both the client and the service never sees two classes of one name.
namespace checkin_service {

// How one user's days run: the UTC offset (minutes) their device last sent and their day start.
struct UserClock {
    int offsetMinutes = 0;
    int dayStartMinute = 0;
};

// The logical day an instant falls in: the local calendar date of the instant less the day start.
QDate logicalDayOf(qint64 utcMicros, const UserClock& clock);
// Minute within that logical day, dayStartMinute to dayStartMinute + 1439 (01:30 with a 04:00 start is 1530).
int minuteOfLogicalDay(qint64 utcMicros, const UserClock& clock);
// HH:MM of the instant at the given offset.
QString clockText(qint64 utcMicros, int offsetMinutes);

QString dayKey(QDate day);
// yyyy-MM-dd exactly; none for anything else or an impossible date.
std::optional<QDate> parseDayKey(const QString& text);
QString monthKey(QDate day);
// yyyy-MM exactly; the first day of that month.
std::optional<QDate> parseMonthKey(const QString& text);

// Which days a goal is due: every day, or the listed weekdays (1 = Monday) of a weekly goal (every day
// when the list is empty).
struct Schedule {
    bool weekly = false;
    QList<int> weekdays;

    bool dueOn(QDate day) const;
    QDate previousDue(QDate day) const;
    QDate nextDue(QDate day) const;
};

// The run of due days with a check-in that ends today, or at the last due day before today while today's
// check-in is still open. Check-ins on days that are not due neither count nor break a run.
int currentStreak(const QSet<QDate>& days, const Schedule& schedule, QDate today);
// The longest such run among the days (ascending, no repeats).
int longestStreak(const QList<QDate>& sortedDays, const Schedule& schedule);

} // namespace checkin_service
