/*
 * Answers questions about a goal's schedule, time window and members, builds its display texts,
 * and derives the goal's next state after local changes. windowState is the shared base:
 * pendingRank orders goals by it, and withLocalCheck uses it to mark a check-in late. The with
 * functions change a copy and leave the goal untouched, so the caller has to keep the returned
 * value.
 */
#include "checkin.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <algorithm>
#include <limits>

namespace {

// Pads to at least two digits: 7 gives 07, and longer numbers stay whole.
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

std::optional<QString> minuteTextOf(const std::optional<int>& minute)
{
    if (!minute)
        return std::nullopt;
    return CheckinGoal::_minuteText(*minute);
}

// Counts come from the service and may sit at the ends of the int range.
int oneMore(int count)
{
    // Adding to the largest int would overflow, which is undefined for signed numbers, so the
    // count stays there.
    return count == std::numeric_limits<int>::max() ? count : count + 1;
}

int oneLessNotBelowZero(int count)
{
    return count <= 0 ? 0 : count - 1;
}

QString clockText(const DateTime& at)
{
    const DateTime local = at.toLocal();
    return twoDigits(local.hour()) + u':' + twoDigits(local.minute());
}

} // namespace

bool CheckinGoal::scheduledOn(QDate date) const
{
    if (freqType == CheckinFreq::daily || weekdays.isEmpty())
        return true;
    // QDate numbers days from 1 for Monday to 7 for Sunday, the same as weekdays, so no conversion
    // is needed.
    return weekdays.contains(date.dayOfWeek());
}

CheckinWindowState CheckinGoal::windowState(const OptDateTime& at) const
{
    // A window needs both ends; with only one set the goal counts as having none.
    if (!startMinute || !endMinute)
        return CheckinWindowState::none;
    const int minute = LogicalDay::minuteOfDay(at ? *at : clockNow());
    // For a window of 480 to 540, minute 479 is not yet open, 540 is still open and 541 has
    // passed.
    if (minute < *startMinute)
        return CheckinWindowState::notYet;
    if (minute > *endMinute)
        return CheckinWindowState::passed;
    return CheckinWindowState::open;
}

// Goes by the current time, so the rank of an unchanged goal can differ between two calls when its
// window opens or closes in between.
int CheckinGoal::pendingRank() const
{
    switch (windowState()) {
    case CheckinWindowState::none:
    case CheckinWindowState::open:
        return 0;
    case CheckinWindowState::passed:
        return 1;
    case CheckinWindowState::notYet:
        break;
    }
    return 2;
}

QString CheckinGoal::freqText() const
{
    static const QString dayNames = QStringLiteral("一二三四五六日");
    if (freqType == CheckinFreq::daily)
        return QStringLiteral("每天");
    QList<int> days;
    for (int day : weekdays) {
        // A weekday outside 1..7 from the service names no day.
        if (day >= 1 && day <= 7 && !days.contains(day))
            days.append(day);
    }
    // Reached for a weekly goal with no usable weekday; the plain word replaces a list that would
    // be empty.
    if (days.isEmpty())
        return QStringLiteral("每周");
    std::sort(days.begin(), days.end());
    QStringList names;
    for (int day : days)
        names.append(dayNames.at(day - 1));
    return u'周' + names.join(u'、');
}

QString CheckinGoal::_minuteText(int minute)
{
    // Hours are not wrapped at 24: 545 gives 09:05 and 1500 gives 25:00.
    const int hours = minute / 60;
    const int rest = ((minute % 60) + 60) % 60;
    return twoDigits(hours) + u':' + twoDigits(rest);
}

std::optional<QString> CheckinGoal::windowStartText() const
{
    return minuteTextOf(startMinute);
}

std::optional<QString> CheckinGoal::windowText() const
{
    if (!startMinute || !endMinute)
        return std::nullopt;
    return _minuteText(*startMinute) + u" - " + _minuteText(*endMinute);
}

std::optional<QString> CheckinGoal::remindText() const
{
    return minuteTextOf(remindMinute);
}

bool CheckinGoal::isOwner() const
{
    return role == u"owner";
}

int CheckinGoal::todayMemberDoneCount() const
{
    return int(std::count_if(members.begin(), members.end(), [](const CheckinMember& m) { return m.checkedToday; }));
}

bool CheckinGoal::allMembersDoneToday() const
{
    // Compares with memberCount, not with the length of members, so a list holding only part of
    // the circle cannot pass as complete. A circle of one never counts.
    return shared && memberCount > 1 && todayMemberDoneCount() >= memberCount;
}

QList<CheckinMember> CheckinGoal::recentCheckins() const
{
    QList<CheckinMember> done;
    for (const CheckinMember& m : members) {
        if (m.checkedToday)
            done.append(m);
    }
    // Zero-padded HH:MM texts sort as text in time order. A missing time counts as empty and comes
    // last, and the stable sort keeps the list order within the same minute.
    std::stable_sort(done.begin(), done.end(), [](const CheckinMember& a, const CheckinMember& b) {
        return a.checkedAt.value_or(QString()) > b.checkedAt.value_or(QString());
    });
    return done.mid(0, 2);
}

// Clears what belongs to the old day, for the goal and each member, reactions included. Streaks,
// totals and month days are carried over unchanged.
CheckinGoal CheckinGoal::withDayRollover(QDate day) const
{
    CheckinGoal next = *this;
    next.scheduledToday = scheduledOn(day);
    next.checkedToday = false;
    next.checkedLate = false;
    next.todayNote.reset();
    next.checkedAt.reset();
    for (CheckinMember& m : next.members) {
        m.checkedToday = false;
        m.checkedLate = false;
        m.checkedAt.reset();
        m.todayNote.reset();
        m.myReaction.reset();
        m.reactionCounts.clear();
    }
    return next;
}

CheckinGoal CheckinGoal::withLocalCheck(const DateTime& at, const QString& userId,
                                        const std::optional<QString>& note) const
{
    const QString time = clockText(at);
    // Late is judged at the time of the attempt, not at the current time; a goal without a window
    // is never late.
    const bool late = windowState(at) == CheckinWindowState::passed;
    CheckinGoal next = *this;
    // A repeated check-in on the same day keeps the first time and late mark and does not raise
    // the counts again.
    if (!checkedToday) {
        next.checkedAt = time;
        next.checkedLate = late;
        next.streak = oneMore(streak);
        if (totalDays)
            next.totalDays = oneMore(*totalDays);
    }
    next.checkedToday = true;
    // Without a new note the earlier one stays.
    if (note)
        next.todayNote = note;
    for (CheckinMember& m : next.members) {
        if (m.userId != userId)
            continue;
        // The member has its own checked flag, so its time and streak are guarded separately from
        // the goal's. An absent streak stays absent.
        if (!m.checkedToday) {
            m.checkedAt = time;
            m.checkedLate = late;
            if (m.streak)
                m.streak = oneMore(*m.streak);
        }
        m.checkedToday = true;
        if (note)
            m.todayNote = note;
    }
    return next;
}

// Expects a goal that is checked today: the streak and total go down by one without looking at the
// flag, so a streak of 6 becomes 5. Neither falls below zero.
CheckinGoal CheckinGoal::withLocalUncheck(const QString& userId) const
{
    CheckinGoal next = *this;
    next.checkedToday = false;
    next.checkedLate = false;
    next.todayNote.reset();
    next.checkedAt.reset();
    next.streak = oneLessNotBelowZero(streak);
    if (totalDays)
        next.totalDays = oneLessNotBelowZero(*totalDays);
    for (CheckinMember& m : next.members) {
        if (m.userId != userId)
            continue;
        m.checkedToday = false;
        m.checkedLate = false;
        m.checkedAt.reset();
        m.todayNote.reset();
        m.myReaction.reset();
        m.reactionCounts.clear();
    }
    return next;
}

// Matches exact day counts only: day 7 has a line, day 8 has none.
std::optional<QString> circleMilestoneText(int days)
{
    switch (days) {
    case 3:
        return QStringLiteral("全员连续 3 天，结伴起步了 🌱");
    case 7:
        return QStringLiteral("全员连续 7 天，坚持了一整周 ⭐");
    case 14:
        return QStringLiteral("全员连续 14 天，习惯正在成形 💪");
    case 21:
        return QStringLiteral("全员连续 21 天，三周没人掉队 🎉");
    case 30:
        return QStringLiteral("全员连续 30 天，整整一个月 🏆");
    case 50:
        return QStringLiteral("全员连续 50 天，了不起的一群人 🔥");
    case 100:
        return QStringLiteral("全员连续 100 天！百日成就 👑");
    case 180:
        return QStringLiteral("全员连续 180 天，半年不间断 🌟");
    case 365:
        return QStringLiteral("全员连续 365 天！这就是伙伴的力量 🎆");
    default:
        return std::nullopt;
    }
}
