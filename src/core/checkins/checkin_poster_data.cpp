/*
 * Prepares the figures for check-in posters: the headline day count, the month to draw with its
 * marked days, and the ranking of a circle's members. The functions are independent of each other
 * and keep no state. Unreadable month or day text is replaced by today's value or skipped, not
 * reported.
 */
#include "checkin_poster_data.h"

#include "models/checkin.h"

#include <algorithm>

PosterDays posterDaysOf(const CheckinGoal& goal, CheckinDaysStyle style)
{
    // Without a known total the streak becomes the headline in each style, and then needs no
    // second line.
    if (!goal.totalDays || style == CheckinDaysStyle::streak)
        return {QStringLiteral("天连续坚持"), goal.streak, std::nullopt};
    PosterDays days{QStringLiteral("天累计坚持"), *goal.totalDays, std::nullopt};
    // Beside a total, style both mentions a streak from 1 day, the remaining case from 3. A streak
    // of 2 thus appears only with both.
    if (goal.streak >= 1 && (style == CheckinDaysStyle::both || goal.streak >= 3))
        days.subLine = QStringLiteral("当前连续 %1 天").arg(goal.streak);
    return days;
}

PosterMonth posterMonthOf(const QString& month, QDate today)
{
    const QStringList pieces = month.split(u'-');
    // Year and month start as today's and are replaced separately, so "2024-13" keeps the year
    // 2024 with today's month.
    PosterMonth shown{today.year(), today.month(), 0, std::nullopt};
    bool ok = false;
    const int year = pieces.value(0).trimmed().toInt(&ok);
    // Years outside QDate's comfortable range and months outside 1..12 would name a month with no days.
    if (ok && year >= 1 && year <= 9999)
        shown.year = year;
    if (pieces.size() > 1) {
        const int number = pieces.at(1).trimmed().toInt(&ok);
        if (ok && number >= 1 && number <= 12)
            shown.month = number;
    }
    // Both parts are in range by now, so the date exists: 2024-02 gives 29 days.
    shown.daysInMonth = QDate(shown.year, shown.month, 1).daysInMonth();
    if (shown.year == today.year() && shown.month == today.month())
        shown.todayDay = today.day();
    return shown;
}

QSet<int> posterMarkedDays(const QStringList& monthDays)
{
    QSet<int> days;
    for (const QString& entry : monthDays) {
        if (entry.size() < 10)
            continue;
        bool ok = false;
        // For "2024-03-07" the text from position 8 is "07", which gives 7; anything after the day
        // makes the entry unreadable and it is skipped. Year and month are dropped, so the entries
        // should belong to one month.
        const int day = entry.mid(8).toInt(&ok);
        if (ok)
            days.insert(day);
    }
    return days;
}

QList<CheckinMember> circlePosterRanking(const QList<CheckinMember>& members, int limit)
{
    QList<CheckinMember> ranked = members;
    // A missing streak ranks as 0. Equal streaks are decided by the number of days this month, and
    // members equal in both keep their given order because the sort is stable.
    std::stable_sort(ranked.begin(), ranked.end(), [](const CheckinMember& a, const CheckinMember& b) {
        const int streakA = a.streak.value_or(0);
        const int streakB = b.streak.value_or(0);
        if (streakA != streakB)
            return streakA > streakB;
        return a.monthDays.size() > b.monthDays.size();
    });
    // A negative limit is raised to 0 and gives an empty list.
    if (ranked.size() > limit)
        ranked.resize(std::max(0, limit));
    return ranked;
}
