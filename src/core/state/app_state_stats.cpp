/*
 * Read-only figures over the item, focus session and life goal lists: done counts, the streak,
 * deadline completion and yearly totals. Records with deletedAt set are left out of all of them.
 * Day, week and month figures take their bounds from LogicalDay, so a day runs from the configured
 * day start rather than midnight, while year figures go by the local calendar year. The small
 * helpers below decide what counts as done and when, and most methods only choose a span and count
 * over it.
 */
#include "app_state.h"

#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QSet>
#include <algorithm>
#include <vector>

// Every statistic is counted afresh from the collections on each call: the numbers are small sums over
// lists the screens hold anyway, and a cache would have to follow every mutation and the day start.
namespace {

// A done item without its completion moment counts at its last change.
DateTime completionTime(const Item& item)
{
    return item.completedAt.value_or(item.updatedAt);
}

bool isVisibleDone(const Item& item)
{
    return !item.deletedAt && item.status == ItemStatus::done;
}

// The span is half open: a moment equal to `to` belongs to the next span, so neighbouring days or
// weeks never count one record twice. A null time is in no span.
bool inRange(const DateTime& time, const DateTime& from, const DateTime& to)
{
    return !time.isNull() && !(time < from) && time < to;
}

// Goes by the calendar year of the local time; the day start is not applied here.
bool inYear(const DateTime& time, int year)
{
    return !time.isNull() && time.toLocal().year() == year;
}

// Ids of the items that have at least one visible child.
QSet<QString> visibleParentIds(const QList<Item>& items)
{
    QSet<QString> ids;
    for (const Item& item : items) {
        // The child's status is not looked at, so a done child still makes its parent a parent.
        // The id is taken as it stands, whether or not that parent is in the list.
        if (!item.deletedAt && item.parentId)
            ids.insert(*item.parentId);
    }
    return ids;
}

} // namespace

DateTime AppState::_startOfWeek(const DateTime& time)
{
    const QDate day = LogicalDay::dateOf(time);
    // Qt numbers Monday 1 and Sunday 7, so a Wednesday moves back 2 days, a Sunday 6 and a Monday
    // none.
    return LogicalDay::startOf(day.addDays(1 - day.dayOfWeek()));
}

ItemView AppState::todayDoneItems() const
{
    const QDate today = LogicalDay::today();
    // Compared as wall-clock positions: the Today tab asks on every rebuild, over all items.
    const qint64 from = wallClockKey(LogicalDay::startOf(today));
    const qint64 to = wallClockKey(LogicalDay::endOf(today));
    struct Done {
        // Points into m_items, which must stay unchanged while these entries are sorted and
        // picked.
        const Item* item;
        qint64 at;
    };
    QList<Done> done;
    for (const Item& item : m_items) {
        if (!isVisibleDone(item))
            continue;
        const DateTime at = completionTime(item);
        // A null time gets a key just below the range, so the test that follows drops it.
        const qint64 key = at.isNull() ? from - 1 : wallClockKey(at);
        if (key >= from && key < to)
            done.append({&item, key});
    }
    // Latest completion first; the stable sort keeps items with equal keys in list order.
    std::stable_sort(done.begin(), done.end(), [](const Done& a, const Done& b) { return b.at < a.at; });
    QList<const Item*> picked;
    picked.reserve(done.size());
    for (const Done& entry : std::as_const(done))
        picked.append(entry.item);
    return ItemView(m_items, std::move(picked));
}

int AppState::todayDoneCount() const
{
    return int(todayDoneItems().size());
}

// An item due exactly now is not overdue yet. Parents count here as well as their children.
int AppState::overdueCount() const
{
    // isOverdue with the clock read once: the Today tab asks at every rebuild, over all items.
    const DateTime now = clockNow();
    return int(std::count_if(m_items.cbegin(), m_items.cend(), [&now](const Item& item) {
        return !item.deletedAt && item.status != ItemStatus::done && item.deadline && *item.deadline < now;
    }));
}

int AppState::doneBetween(const DateTime& from, const DateTime& to) const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(), [&](const Item& item) {
        return isVisibleDone(item) && inRange(completionTime(item), from, to);
    }));
}

int AppState::doneInWeekOf(const DateTime& time) const
{
    const DateTime start = _startOfWeek(time);
    // The end is found by stepping seven dates and taking that day's start. Adding 7 x 24 hours
    // would be an hour off in a week when the clocks change.
    return doneBetween(start, LogicalDay::startOf(LogicalDay::dateOf(start).addDays(7)));
}

int AppState::doneThisWeek() const
{
    return doneInWeekOf(clockNow());
}

int AppState::createdInWeekOf(const DateTime& time) const
{
    const DateTime start = _startOfWeek(time);
    const DateTime end = LogicalDay::startOf(LogicalDay::dateOf(start).addDays(7));
    return int(std::count_if(m_items.cbegin(), m_items.cend(),
                             [&](const Item& item) { return !item.deletedAt && inRange(item.createdAt, start, end); }));
}

// A project is an item that is not done and has at least one visible child, even if all its
// children are done.
int AppState::activeProjectCount() const
{
    const QSet<QString> parents = visibleParentIds(m_items);
    return int(std::count_if(m_items.cbegin(), m_items.cend(), [&](const Item& item) {
        return !item.deletedAt && item.status != ItemStatus::done && parents.contains(item.id);
    }));
}

QMap<Quadrant, int> AppState::activeQuadrantCounts() const
{
    QMap<Quadrant, int> counts;
    // Each quadrant starts with an entry of 0, so one without items is still in the map.
    for (Quadrant quadrant : {Quadrant::importantUrgent, Quadrant::importantNotUrgent, Quadrant::notImportantUrgent,
                              Quadrant::notImportantNotUrgent, Quadrant::unsorted})
        counts.insert(quadrant, 0);
    const QSet<QString> parents = visibleParentIds(m_items);
    for (const Item& item : m_items) {
        // Only leaves count. An item whose children are all deleted is a leaf again, because
        // visibleParentIds skips deleted children.
        if (!item.deletedAt && item.status != ItemStatus::done && !parents.contains(item.id))
            ++counts[item.quadrant];
    }
    return counts;
}

// Marks the days that had a completion in a table indexed by days back from today, then counts the
// unbroken run. With slots 0, 1 and 3 set the streak is 2; with only 1 and 3 set it starts at
// yesterday and is 1.
int AppState::currentStreak() const
{
    // Asked on every change of the list: a day is a number taken from the wall-clock key, and a streak of n
    // days needs n done items, so only the last (items + 1) days can be part of it.
    constexpr qint64 microsPerDay = 86'400'000'000LL;
    const qint64 dayStart = qint64(LogicalDay::dayStartMinute()) * 60'000'000LL;
    const auto dayNumber = [&](qint64 key) {
        const qint64 shifted = key - dayStart;
        // Rounds down for negative values too. One microsecond before day 0 gives -1, where plain
        // division would give 0 and merge two days.
        return shifted >= 0 ? shifted / microsPerDay : -((-shifted + microsPerDay - 1) / microsPerDay);
    };
    const qint64 today = dayNumber(wallClockKey(LogicalDay::startOf(LogicalDay::today())));
    // The extra day leaves room for an open today before a run of as many days as there are items.
    // It also keeps slot 0 present when the list is empty.
    const qint64 span = m_items.size() + 1;
    std::vector<bool> doneOn(std::size_t(span), false);
    for (const Item& item : m_items) {
        if (!isVisibleDone(item))
            continue;
        const DateTime at = completionTime(item);
        if (at.isNull())
            continue;
        const qint64 back = today - dayNumber(wallClockKey(at));
        // Completions dated after today give a negative index and are ignored; older ones than the
        // table holds cannot belong to an unbroken run.
        if (back >= 0 && back < span)
            doneOn[std::size_t(back)] = true;
    }
    // An open today does not break the streak: it may still get its completion.
    qint64 back = doneOn[0] ? 0 : 1;
    int count = 0;
    while (back < span && doneOn[std::size_t(back)]) {
        ++count;
        ++back;
    }
    return count;
}

// Gives seven entries, Monday first, including days with nothing done. Each entry scans the whole
// item list through doneBetween.
QList<DayCount> AppState::dailyDoneInWeekOf(const DateTime& time) const
{
    const QDate monday = LogicalDay::dateOf(_startOfWeek(time));
    QList<DayCount> out;
    for (int i = 0; i < 7; ++i) {
        const QDate day = monday.addDays(i);
        out.append({doneBetween(LogicalDay::startOf(day), LogicalDay::endOf(day)), DateTime::local(day)});
    }
    return out;
}

// A rolling window, oldest day first and today last, unlike the Monday-based week above.
QList<DayCount> AppState::last7DaysDone() const
{
    const QDate today = LogicalDay::today();
    QList<DayCount> out;
    for (int n = 6; n >= 0; --n) {
        const QDate day = today.addDays(-n);
        out.append({doneBetween(LogicalDay::startOf(day), LogicalDay::endOf(day)), DateTime::local(day)});
    }
    return out;
}

// Items are picked by deadline, not by completion time: one finished late still counts as done in
// the span it was due. The total is 0 when nothing was due, which a caller must allow for before
// dividing.
DeadlineCompletion AppState::_completion(const DateTime& from, const DateTime& to) const
{
    // Parents are left out: a project counts through its leaves, never twice.
    const QSet<QString> parents = visibleParentIds(m_items);
    DeadlineCompletion result;
    for (const Item& item : m_items) {
        if (item.deletedAt || !item.deadline || parents.contains(item.id) || !inRange(*item.deadline, from, to))
            continue;
        ++result.total;
        if (item.status == ItemStatus::done)
            ++result.done;
    }
    return result;
}

DeadlineCompletion AppState::weekCompletionFor(const DateTime& time) const
{
    const DateTime start = _startOfWeek(time);
    return _completion(start, LogicalDay::startOf(LogicalDay::dateOf(start).addDays(7)));
}

DeadlineCompletion AppState::monthCompletionFor(const DateTime& time) const
{
    const QDate date = time.toLocal().date();
    // Starting from day 1 keeps addMonths exact, and December runs on to 1 January of the next
    // year.
    const QDate first(date.year(), date.month(), 1);
    return _completion(LogicalDay::startOf(first), LogicalDay::startOf(first.addMonths(1)));
}

int AppState::doneInYear(int year) const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(), [year](const Item& item) {
        return isVisibleDone(item) && inYear(completionTime(item), year);
    }));
}

int AppState::todayFocusCount() const
{
    const QDate today = LogicalDay::today();
    const DateTime from = LogicalDay::startOf(today);
    const DateTime to = LogicalDay::endOf(today);
    return int(std::count_if(m_focusSessions.cbegin(), m_focusSessions.cend(), [&](const FocusSession& session) {
        return !session.deletedAt && inRange(session.completedAt, from, to);
    }));
}

// A session counts whole in the week it was completed, even if it began before that week's start.
int AppState::weekFocusMinutes() const
{
    const DateTime start = _startOfWeek(clockNow());
    const DateTime end = LogicalDay::startOf(LogicalDay::dateOf(start).addDays(7));
    int minutes = 0;
    for (const FocusSession& session : m_focusSessions) {
        if (!session.deletedAt && inRange(session.completedAt, start, end))
            minutes += session.minutes;
    }
    return minutes;
}

int AppState::focusCountInYear(int year) const
{
    return int(std::count_if(m_focusSessions.cbegin(), m_focusSessions.cend(), [year](const FocusSession& session) {
        return !session.deletedAt && inYear(session.completedAt, year);
    }));
}

int AppState::focusMinutesInYear(int year) const
{
    int minutes = 0;
    for (const FocusSession& session : m_focusSessions) {
        if (!session.deletedAt && inYear(session.completedAt, year))
            minutes += session.minutes;
    }
    return minutes;
}

// Returns copies in list order. A goal without achievedAt is left out; there is no fallback to its
// last change as there is for items.
QList<LifeGoal> AppState::lifeGoalsAchievedInYear(int year) const
{
    QList<LifeGoal> out;
    for (const LifeGoal& goal : m_lifeGoals) {
        if (!goal.deletedAt && goal.achievedAt && inYear(*goal.achievedAt, year))
            out.append(goal);
    }
    return out;
}
