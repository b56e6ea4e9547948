#pragma once

#include "date_time.h"

#include <QDate>

// The user's day, which starts at a chosen minute after local midnight (0 to 360, in steps of 30) rather
// than at midnight, so that a check-in at 01:30 still counts for the evening before. A logical day is the
// calendar date on which it starts. The day-start minute is one value for the whole process, written only
// by the check-in state; UI thread only.
class LogicalDay final {
public:
    LogicalDay() = delete;

    static int dayStartMinute();
    // Clamped to 0..360 and floored to a multiple of 30.
    static void setDayStartMinute(int minute);

    static QDate today();
    static QDate dateOf(const DateTime& time);
    // The moment at which the minute falls within the logical day: minutes before the day start belong to
    // the next calendar date, minutes of 1440 and more run on into later dates. Wall-clock time.
    static DateTime at(QDate day, qint64 minuteOfDay);
    // The minute of the time within its logical day, dayStartMinute to dayStartMinute + 1439; seconds ignored.
    static int minuteOfDay(const DateTime& time);
    // First instant of the logical day, and the first instant of the next one.
    static DateTime startOf(QDate day);
    static DateTime endOf(QDate day);
};
