#pragma once

// The rules of check-ins: statistics, habit strips, feedback, poster figures and invite codes.

#include "habit_strip_states.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

struct CheckinStats;

// The figures of the achievement statistics page, worked out from the service's replies and the logical
// today.
namespace CheckinStatsFigures {

// "2025-03" for any day of March 2025.
QString monthKey(QDate month);
// "2025 年 3 月".
QString monthLabel(QDate month);
QDate firstOfMonth(QDate day);

// Days from `firstDay` to today, the first day counting as day 1; none without a readable first day.
std::optional<int> journeyDays(const std::optional<QString>& firstDay, QDate today);
// The earliest month the calendar may show: that of the first check-in, else today's.
QDate minMonth(const std::optional<QString>& firstDay, QDate today);

// The largest current and best streaks over all goals (0 without goals).
int bestCurrentStreak(const CheckinStats& stats);
int bestStreak(const CheckinStats& stats);

// Days a strip counts as due (done, late, missed) and as made (done, late); a pending today is in neither.
struct StripTally {
    int due = 0;
    int made = 0;
};
StripTally tallyOf(const QList<HabitDayState>& states);

// One day of the month grid.
struct MonthDay {
    int day = 0;
    int count = 0;
    bool today = false;
    bool future = false;
};
struct MonthGrid {
    int leadingBlanks = 0; // Monday first
    QList<MonthDay> days;
};
// Today and the days after it exist only when `month` is today's month.
MonthGrid monthGrid(QDate month, const QMap<QString, int>& dayCounts, QDate today);

} // namespace CheckinStatsFigures
