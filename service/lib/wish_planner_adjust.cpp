#include "wish_planner_rules.h"

#include <algorithm>

namespace wish_plan_service {
namespace {

constexpr int kMaxSessionMinutesWishPlannerAdjust = 120;

// How much of the budget each mode plans for: an extended plan goes slower, a smaller one aims lower.
int modeShare(AdjustMode mode)
{
    switch (mode) {
    case AdjustMode::extend:
        return 80;
    case AdjustMode::smaller:
        return 70;
    case AdjustMode::replan:
    case AdjustMode::more:
        return 100;
    }
    return 100;
}

// Days that struggle: feedback "busy", two misses in a row, or under half done over two weeks.
bool struggles(const Task& task, const AdjustInput& input)
{
    if (input.feedback.value(task.key) == u"busy")
        return true;
    const TaskStat stat = input.stats.value(task.key);
    return stat.missStreak >= 2 || (stat.due14 >= 2 && stat.done14 * 2 < stat.due14);
}

// The same number of weekdays on the least busy days of the routine's kind of day (working days, weekend
// or both), days it did not use first.
QList<int> movedDays(const Task& task, const Busy& busy)
{
    const bool weekdaysOnly = std::all_of(task.weekdays.cbegin(), task.weekdays.cend(), [](int d) { return d <= 5; });
    const bool weekendOnly = std::all_of(task.weekdays.cbegin(), task.weekdays.cend(), [](int d) { return d >= 6; });
    QList<int> candidates;
    for (int day = 1; day <= 7; ++day) {
        if ((weekdaysOnly && day >= 6) || (weekendOnly && day <= 5))
            continue;
        candidates.append(day);
    }
    const QString slot = rules::busySlotOfHour(task.time.hour());
    std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
        return std::make_tuple(rules::busyAt(busy, a, slot), task.weekdays.contains(a), rules::dayRank(a)) <
               std::make_tuple(rules::busyAt(busy, b, slot), task.weekdays.contains(b), rules::dayRank(b));
    });
    QList<int> out = candidates.mid(0, task.weekdays.size());
    std::sort(out.begin(), out.end());
    return out;
}

// The phases still to come: the running and later ones, over [their first start, end]. Kept as they are
// when they already end there; otherwise the same number of phases split evenly.
QList<Phase> openPhases(const QList<Phase>& phases, int fromPhase, QDate today, QDate end)
{
    QList<Phase> open;
    for (const Phase& phase : phases) {
        if (phase.index >= fromPhase)
            open.append(phase);
    }
    if (open.isEmpty()) {
        Phase next;
        next.index = fromPhase;
        next.title = QStringLiteral("继续推进");
        next.goal = QStringLiteral("把剩下的事做完");
        next.start = today;
        next.end = std::max(end, today);
        return {next};
    }
    const QDate first = open.first().start;
    // A target already passed still leaves the running phase until today.
    const QDate last = std::max({end, first, today});
    if (open.last().end == last)
        return open;
    const qint64 days = first.daysTo(last) + 1;
    const qint64 count = std::min<qint64>(open.size(), days);
    open = open.mid(0, count);
    for (qint64 i = 0; i < count; ++i) {
        open[i].start = first.addDays(days * i / count);
        open[i].end = first.addDays(days * (i + 1) / count - 1);
    }
    return open;
}

const Phase* phaseWithIndex(const QList<Phase>& phases, int index)
{
    for (const Phase& phase : phases) {
        if (phase.index == index)
            return &phase;
    }
    return nullptr;
}

// Makes the routines fit: the largest weekly load gives up its busiest day, else five minutes, else goes.
void fitInto(QList<Task>& routines, int available, const Busy& busy)
{
    const auto total = [&routines] {
        int sum = 0;
        for (const Task& task : std::as_const(routines))
            sum += task.weeklyMinutes();
        return sum;
    };
    while (!routines.isEmpty() && total() > available) {
        qsizetype heaviest = 0;
        for (qsizetype i = 1; i < routines.size(); ++i) {
            if (routines.at(i).weeklyMinutes() >= routines.at(heaviest).weeklyMinutes())
                heaviest = i;
        }
        Task& task = routines[heaviest];
        if (task.recurrence == u"weekly" && task.weekdays.size() > 1) {
            const QString slot = rules::busySlotOfHour(task.time.hour());
            const auto busiest = std::max_element(task.weekdays.begin(), task.weekdays.end(), [&](int a, int b) {
                return std::make_pair(rules::busyAt(busy, a, slot), a) <
                       std::make_pair(rules::busyAt(busy, b, slot), b);
            });
            task.weekdays.erase(busiest);
        } else if (task.minutes > 5) {
            task.minutes = std::max(5, rules::floorToFive(task.minutes - 1));
        } else {
            routines.removeAt(heaviest);
        }
    }
}

// A title that names the session's minutes names the new ones; any other title stays the user's.
QString retitled(const QString& title, int oldMinutes, int newMinutes)
{
    const QString oldText = QString::number(oldMinutes) + QStringLiteral(" 分钟");
    if (oldMinutes < 1 || !title.contains(oldText))
        return title;
    return QString(title).replace(oldText, QString::number(newMinutes) + QStringLiteral(" 分钟"));
}

QString modeSummary(const AdjustInput& input, QDate target, int budget)
{
    const QString wish = u"「" + input.wish.title + u"」";
    switch (input.mode) {
    case AdjustMode::replan:
        return wish + QStringLiteral("：重新安排了剩下的日子，目标日期和每周投入不变。");
    case AdjustMode::extend:
        return wish + QStringLiteral("：目标延后到%1，节奏放缓一些。").arg(rules::dayText(target));
    case AdjustMode::more:
        return wish + QStringLiteral("：每周投入增加到 %1 分钟，在原来的期限里把进度补回来。").arg(budget);
    case AdjustMode::smaller:
        return wish + QStringLiteral("：目标缩小一点，期限和投入不变，先做到小一号的目标。");
    }
    return wish;
}

} // namespace

AdjustOutput adjustPlan(const AdjustInput& input)
{
    AdjustOutput out;
    out.target = input.mode == AdjustMode::extend && input.newTarget ? *input.newTarget : input.target;
    out.budget = input.mode == AdjustMode::more && input.newBudget ? *input.newBudget : input.budget;

    QList<Phase> phases = input.phases;
    std::stable_sort(phases.begin(), phases.end(), [](const Phase& a, const Phase& b) { return a.index < b.index; });
    int fromPhase = 0;
    QList<Phase> ended;
    for (const Phase& phase : std::as_const(phases)) {
        if (phase.end < input.today) {
            ended.append(phase);
            fromPhase = std::max(fromPhase, phase.index + 1);
        }
    }
    const QList<Phase> open = openPhases(phases, fromPhase, input.today, out.target);
    out.draft.phases = ended + open;

    QSet<QString> keys;
    for (const Task& task : input.tasks)
        keys.insert(task.key);

    // Every task comes back under its own key; ended, edited and done ones exactly as they were sent.
    QList<Task> tasks = input.tasks;
    QHash<int, QList<qsizetype>> movable; // open phase index to its routines the planner may change
    QHash<int, int> fixedLoad;            // open phase index to the weekly minutes of its edited routines
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        Task& task = tasks[i];
        if (task.phase < fromPhase)
            continue;
        const Phase* own = phaseWithIndex(open, task.phase);
        const Phase& phase = own ? *own : open.last();
        if (task.edited || task.done) {
            if (task.routine)
                fixedLoad[phase.index] += task.weeklyMinutes();
            continue;
        }
        task.phase = phase.index;
        if (task.routine) {
            movable[phase.index].append(i);
        } else if (task.milestone) {
            task.date = phase.end;
            if (input.mode == AdjustMode::smaller && !task.title.startsWith(QStringLiteral("小目标：")))
                task.title = QStringLiteral("小目标：") + task.title;
        } else if (task.date) {
            task.date = std::clamp(*task.date, std::max(phase.start, input.today), phase.end);
        }
    }

    QSet<qsizetype> dropped;
    QList<Task> added;
    for (const Phase& phase : open) {
        const int available = std::max(0, out.budget - fixedLoad.value(phase.index));
        const QList<qsizetype> indexes = movable.value(phase.index);
        QList<Task> routines;
        for (qsizetype i : indexes)
            routines.append(tasks.at(i));
        if (!phaseWithIndex(phases, phase.index)) {
            // Only a phase the planner opened itself gets new routines; it never adds to the user's phases.
            // Routines sent for it are fitted in first; the new sessions get what is left of the mode's share.
            fitInto(routines, available, input.busy);
            int taken = 0;
            for (const Task& task : std::as_const(routines))
                taken += task.weeklyMinutes();
            added += rules::placeSessions(std::max(0, available * modeShare(input.mode) / 100 - taken),
                                          input.timeSlots.isEmpty() ? QList<Slot>{Slot::evening} : input.timeSlots,
                                          input.busy, input.wish.category, phase.index, keys);
        } else if (!routines.isEmpty()) {
            int load = 0;
            for (Task& task : routines) {
                if (input.mode == AdjustMode::replan) {
                    if (input.feedback.value(task.key) == u"hard") {
                        const int shorter = std::max(5, rules::floorToFive(task.minutes * 2 / 3));
                        task.title = retitled(task.title, task.minutes, shorter);
                        task.minutes = shorter;
                    }
                    if (task.recurrence == u"weekly" && !task.weekdays.isEmpty() && struggles(task, input))
                        task.weekdays = movedDays(task, input.busy);
                }
                load += task.weeklyMinutes();
            }
            // More fills the budget; the other modes keep to the present load, within their share of it.
            const int goal =
                input.mode == AdjustMode::more ? available : std::min(load, available) * modeShare(input.mode) / 100;
            if (load > 0 && goal != load) {
                for (Task& task : routines) {
                    const int minutes =
                        std::clamp(rules::floorToFive(int(qint64(task.minutes) * goal / load)), 5, kMaxSessionMinutesWishPlannerAdjust);
                    task.title = retitled(task.title, task.minutes, minutes);
                    task.minutes = minutes;
                }
            }
            fitInto(routines, available, input.busy);
        }
        for (qsizetype i : indexes) {
            const auto kept = std::find_if(routines.cbegin(), routines.cend(),
                                           [&](const Task& task) { return task.key == tasks.at(i).key; });
            if (kept == routines.cend())
                dropped.insert(i);
            else
                tasks[i] = *kept;
        }
    }

    for (qsizetype i = 0; i < tasks.size(); ++i) {
        if (!dropped.contains(i))
            out.draft.tasks.append(tasks.at(i));
    }
    out.draft.tasks += added;
    const bool allEnded =
        !std::any_of(phases.cbegin(), phases.cend(), [&](const Phase& phase) { return phase.index >= fromPhase; });
    if (allEnded || out.draft.tasks.isEmpty()) {
        // A new phase gets its finishing milestone; so does a plan left with no task at all, which the client
        // could not read as a draft.
        Task milestone;
        milestone.key = rules::freeKey(QStringLiteral("p%1-milestone").arg(open.last().index), keys);
        milestone.phase = open.last().index;
        milestone.title = u"实现「" + input.wish.title + u"」";
        milestone.date = open.last().end;
        milestone.milestone = true;
        out.draft.tasks.append(milestone);
    }
    out.draft.summary = modeSummary(input, out.target, out.budget);
    return out;
}

} // namespace wish_plan_service
