/*
 * Works out the numbers, texts and calendar cells of a statistics page from check-in data. The
 * functions share no state and receive today as an argument, so equal inputs give equal results.
 * Months are passed as dates: firstOfMonth reduces a date to its month's first day, and monthGrid
 * combines that with monthKey to look up the count of each day it lists.
 */
#include "checkin_stats_figures.h"

#include "models/checkin_stats.h"
#include "models/json_fields.h"

#include <algorithm>

namespace CheckinStatsFigures {

QString monthKey(QDate month)
{
    return QStringLiteral("%1-%2")
        .arg(month.year(), 4, 10, QLatin1Char('0'))
        .arg(month.month(), 2, 10, QLatin1Char('0'));
}

QString monthLabel(QDate month)
{
    return QStringLiteral("%1 年 %2 月").arg(month.year()).arg(month.month());
}

QDate firstOfMonth(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

std::optional<int> journeyDays(const std::optional<QString>& firstDay, QDate today)
{
    if (!firstDay || firstDay->isEmpty())
        return std::nullopt;
    const std::optional<QDate> first = parseDay(*firstDay);
    if (!first)
        return std::nullopt;
    // A first day after today (a skewed clock) still reads as the first day, never as zero or less.
    return int(std::max<qint64>(first->daysTo(today) + 1, 1));
}

QDate minMonth(const std::optional<QString>& firstDay, QDate today)
{
    // A text that cannot be read falls back to today's month, just as an absent one does.
    const std::optional<QDate> first = firstDay ? parseDay(*firstDay) : std::nullopt;
    return firstOfMonth(first ? *first : today);
}

int bestCurrentStreak(const CheckinStats& stats)
{
    int best = 0;
    for (const CheckinGoalStats& goal : stats.goals)
        best = std::max(best, goal.currentStreak);
    return best;
}

int bestStreak(const CheckinStats& stats)
{
    int best = 0;
    for (const CheckinGoalStats& goal : stats.goals)
        best = std::max(best, goal.bestStreak);
    return best;
}

StripTally tallyOf(const QList<HabitDayState>& states)
{
    StripTally tally;
    for (HabitDayState state : states) {
        // A late check-in still counts as made. Rest days, days before the start and a pending
        // today add to neither number.
        if (state == HabitDayState::done || state == HabitDayState::late) {
            ++tally.due;
            ++tally.made;
        } else if (state == HabitDayState::missed) {
            ++tally.due;
        }
    }
    return tally;
}

MonthGrid monthGrid(QDate month, const QMap<QString, int>& dayCounts, QDate today)
{
    MonthGrid grid;
    const QDate first = firstOfMonth(month);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. 1 March 2025 is a Saturday, 6, so five
    // blanks precede it.
    grid.leadingBlanks = first.dayOfWeek() - 1;
    // Comparing first days compares year and month together. In another month, even a later one,
    // no cell is marked today or future.
    const bool currentMonth = first == firstOfMonth(today);
    const QString prefix = monthKey(first) + u'-';
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        MonthDay cell;
        cell.day = day;
        // The day is padded to two digits, giving keys such as "2025-03-07"; a day missing from
        // the map counts 0.
        cell.count = dayCounts.value(prefix + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')), 0);
        cell.today = currentMonth && day == today.day();
        cell.future = currentMonth && day > today.day();
        grid.days.append(cell);
    }
    return grid;
}

} // namespace CheckinStatsFigures
