/*
 * Measures how a plan is going and keeps a record of its finished weeks. snapshot walks the plan's
 * tasks once, filling a PlanSnapshot and a Tally side by side, then adds the stored weeks and
 * judges the pace from the result. rollup produces those stored weeks: it fills in past ones that
 * are missing and raises counts for days ticked late. The current week is counted live and kept
 * out of the stored sums, so it isn't counted twice. Done marks for routines are read through the
 * isDone callback.
 */
#include "wish_plan_engine.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <limits>

namespace {

constexpr int kDaysPerWeekWishPlanEngineProgress = 7;
// Both windows include today: 28 covers today and the 27 days before it.
constexpr int kWindowDays = 28;
constexpr int kShortWindowDays = 14;
constexpr int kMissStreakDays = 60;
constexpr int kRollupHorizonDays = 85;
constexpr int kKeptWeeks = 104;

// A day a routine of the plan was due: from the plan's start, on the routine's schedule, outside pauses.
bool counts(const WishPlan& plan, const Routine& routine, QDate day)
{
    return !(day < plan.startDate) && routine.scheduledOn(day) && !plan.pausedOn(day);
}

// A routine the user switched off while the running plan would have it on: left out of every count.
bool leftOut(const WishPlan& plan, const Routine& routine, QDate today)
{
    return !routine.enabled && routine.activeOn(today) && plan.isActive();
}

// The hash points into the caller's list, which must outlive it and stay unchanged. Of records
// with the same id the last one wins.
template <typename Record> QHash<QString, const Record*> indexByIdWishPlanEngineProgress(const QList<Record>& records)
{
    QHash<QString, const Record*> out;
    out.reserve(records.size());
    for (const Record& record : records)
        out.insert(record.id, &record);
    return out;
}

template <typename Record>
const Record* entryOfWishPlanEngineProgress(const PlanTask& task, PlanTaskKind kind, const QHash<QString, const Record*>& byId)
{
    if (task.kind != kind || !task.refId)
        return nullptr;
    return byId.value(*task.refId, nullptr);
}

double clampedRatio(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// Figures gathered while walking the tasks, beside those the snapshot keeps.
struct Tally {
    qint64 planned = 0;
    int itemTasks = 0;
    int openPhaseItems = 0;
    // For routines these two cover the current week only, since earlier weeks come from
    // plan.progress; for items they reach back to the plan's start.
    int soFarDue = 0;
    int soFarDone = 0;
};

// Makes three passes over one routine: the rolling windows, the current week, and the run of
// misses up to now. It also adds to snap and tally, and needs snap.weekStart set beforehand.
PlanTaskStat routineStat(const WishPlan& plan, const PlanTask& task, const Routine& routine, QDate today,
                         const WishPlanEngine::DoneTest& isDone, PlanSnapshot& snap, Tally& tally)
{
    PlanTaskStat stat{task, routine};
    for (int n = kWindowDays - 1; n >= 0; --n) {
        const QDate day = today.addDays(-n);
        if (!counts(plan, routine, day))
            continue;
        const bool done = isDone(routine.id, day);
        // An open today never lowers a figure.
        if (n == 0 && !done)
            continue;
        // With 9 of 10 done before today, an unticked today leaves 9 of 10 and a ticked one gives
        // 10 of 11.
        ++stat.due28;
        stat.done28 += done;
        if (n < kShortWindowDays) {
            ++stat.due14;
            stat.done14 += done;
        }
    }

    for (int i = 0; i < kDaysPerWeekWishPlanEngineProgress; ++i) {
        const QDate day = snap.weekStart.addDays(i);
        if (!counts(plan, routine, day))
            continue;
        // Days still to come count as due for the week but not as done, and isDone isn't asked
        // about them.
        const bool done = !(today < day) && isDone(routine.id, day);
        ++snap.weekDue;
        snap.weekDone += done;
        if (day < today || (day == today && done)) {
            ++tally.soFarDue;
            tally.soFarDone += done;
        }
    }

    // A counted tick today means no streak. Otherwise the walk starts at yesterday, since today
    // can still be done, and stops after 60 days or at the plan's start.
    if (!(counts(plan, routine, today) && isDone(routine.id, today))) {
        for (int back = 1; back <= kMissStreakDays; ++back) {
            const QDate day = today.addDays(-back);
            if (day < plan.startDate)
                break;
            // Days off schedule or paused neither add to the streak nor end it: due Monday,
            // Wednesday and Friday, with only Monday done, gives 2 on Saturday.
            if (!routine.scheduledOn(day) || plan.pausedOn(day))
                continue;
            if (isDone(routine.id, day))
                break;
            ++stat.missStreak;
        }
    }
    return stat;
}

void countItemTask(const WishPlan& plan, const PlanTask& task, const Item& item, QDate today, PlanSnapshot& snap,
                   Tally& tally)
{
    const bool done = item.status == ItemStatus::done;
    ++tally.itemTasks;
    if (snap.phase && !done && task.phase == snap.phase->index)
        ++tally.openPhaseItems;

    const OptDateTime& when = item.scheduledAt ? item.scheduledAt : item.deadline;
    if (when) {
        const QDate day = WishPlanEngine::day(*when);
        if (!(day < snap.weekStart) && day < snap.weekStart.addDays(kDaysPerWeekWishPlanEngineProgress)) {
            ++snap.weekDue;
            snap.weekDone += done;
        }
        // An item due today isn't counted here, even when done; it joins from tomorrow.
        if (!(day < plan.startDate) && day < today && !plan.pausedOn(day)) {
            ++tally.soFarDue;
            tally.soFarDone += done;
        }
    }

    // Lateness goes by the deadline alone, whatever the scheduled time. A deadline of today is not
    // yet late; yesterday's gives a lag of 1.
    if (task.milestone && !done && item.deadline) {
        const qint64 lag = WishPlanEngine::day(*item.deadline).daysTo(today);
        if (lag >= 1)
            snap.milestoneLags.append(MilestoneLag{task, int(std::min<qint64>(lag, std::numeric_limits<int>::max()))});
    }
}

// Checks for behind first, so a milestone 7 days late outweighs a good rate. The rate needs at
// least 3 due in 14 days: 1 of 3 is slow, while 0 of 2 says nothing.
PlanPace paceOf(const PlanSnapshot& snap, const Tally& tally)
{
    const std::optional<double> rate14 =
        snap.due14 > 0 ? std::optional<double>(double(snap.done14) / snap.due14) : std::nullopt;
    const bool slowRate = snap.due14 >= 3 && rate14 && *rate14 < 0.5;
    if (slowRate || snap.maxMilestoneLag() >= 7 || (snap.cumDue >= 6 && snap.lagRatio > 0.2))
        return PlanPace::behind;
    // A difference of 13 days is the phase's fourteenth day, so the 14-day window then lies
    // entirely within the phase.
    const bool deepInPhase =
        snap.phase && snap.phase->contains(snap.today) && snap.phase->start.daysTo(snap.today) >= 13;
    if (deepInPhase && snap.due14 >= 3 && rate14 && *rate14 >= 0.9 && snap.milestoneLags.isEmpty() &&
        tally.openPhaseItems == 0)
        return PlanPace::ahead;
    return PlanPace::onTrack;
}

} // namespace

PlanSnapshot WishPlanEngine::snapshot(const WishPlan& plan, const QList<Routine>& routines, const QList<Item>& items,
                                      QDate today, const DoneTest& isDone)
{
    PlanSnapshot snap(plan, today);
    // The phase and week start must be set before the loop, as the counting helpers read them.
    snap.phase = plan.phaseOn(today);
    snap.weekStart = weekStart(today);
    const QDate planEnd = plan.endDate();
    const auto routinesById = indexByIdWishPlanEngineProgress(routines);
    const auto itemsById = indexByIdWishPlanEngineProgress(items);

    Tally tally;
    for (const PlanTask& task : plan.tasks) {
        if (const Routine* routine = entryOfWishPlanEngineProgress(task, PlanTaskKind::routine, routinesById)) {
            // Counted before the skip, so a switched-off routine still weighs in the workload that
            // lagRatio is divided by.
            tally.planned += plannedCount(*routine, plan.startDate, planEnd);
            if (leftOut(plan, *routine, today))
                continue;
            PlanTaskStat stat = routineStat(plan, task, *routine, today, isDone, snap, tally);
            snap.due14 += stat.due14;
            snap.done14 += stat.done14;
            snap.due28 += stat.due28;
            snap.done28 += stat.done28;
            snap.taskStats.append(std::move(stat));
        } else if (const Item* item = entryOfWishPlanEngineProgress(task, PlanTaskKind::item, itemsById)) {
            countItemTask(plan, task, *item, today, snap, tally);
        }
    }

    const QDate lastMonday = snap.weekStart.addDays(-kDaysPerWeekWishPlanEngineProgress);
    for (const PlanWeek& week : plan.progress) {
        if (!(week.weekStart < snap.weekStart))
            continue;
        snap.cumDue += week.dueTotal();
        snap.cumDone += week.doneTotal();
        if (week.weekStart == lastMonday)
            snap.lastWeek = week;
    }
    snap.cumDue += tally.soFarDue;
    snap.cumDone += tally.soFarDone;

    // Both end days belong to the plan: on the eighth day of a 28-day plan the ratio is 7/28, or
    // 0.25.
    const qint64 span = plan.startDate.daysTo(planEnd) + 1;
    snap.timeRatio = span <= 0 ? 1.0 : clampedRatio(double(plan.startDate.daysTo(today)) / double(span));
    const qint64 workload = tally.planned + tally.itemTasks;
    // The overdue share of the whole plan's work: 20 due, 14 done and a workload of 60 give 0.1.
    // More done than due gives 0 rather than a negative figure.
    snap.lagRatio = workload == 0 ? 0.0 : clampedRatio(double(std::max(snap.cumDue - snap.cumDone, 0)) / workload);
    // Has to come last, because paceOf reads the sums and the ratio set above.
    snap.pace = paceOf(snap, tally);
    return snap;
}

// Returns the full list of weeks to keep, or nullopt when no week was added or raised.
std::optional<QList<PlanWeek>> WishPlanEngine::rollup(const WishPlan& plan, const QList<Routine>& routines, QDate today,
                                                      const DoneTest& isDone)
{
    const QDate thisMonday = weekStart(today);
    // Older weeks are neither filled in nor corrected. Two days into a week the horizon lies 83
    // days before its start, so the earliest week looked at began 77 days before it.
    const QDate horizon = today.addDays(-kRollupHorizonDays);
    QMap<QDate, PlanWeek> weeks;
    for (const PlanWeek& week : plan.progress)
        weeks.insert(week.weekStart, week);

    const auto routinesById = indexByIdWishPlanEngineProgress(routines);
    QList<std::pair<QString, const Routine*>> taskRoutines;
    QHash<QString, const Routine*> routineOfKey;
    for (const PlanTask& task : plan.tasks) {
        if (const Routine* routine = entryOfWishPlanEngineProgress(task, PlanTaskKind::routine, routinesById)) {
            taskRoutines.append({task.key, routine});
            routineOfKey.insert(task.key, routine);
        }
    }

    bool changed = false;
    for (QDate monday = weekStart(plan.startDate); monday < thisMonday; monday = monday.addDays(kDaysPerWeekWishPlanEngineProgress)) {
        if (monday < horizon)
            continue;
        const auto stored = weeks.constFind(monday);
        if (stored == weeks.cend()) {
            PlanWeek week{monday, {}, {}};
            for (const auto& [key, routine] : std::as_const(taskRoutines)) {
                if (leftOut(plan, *routine, today))
                    continue;
                for (int i = 0; i < kDaysPerWeekWishPlanEngineProgress; ++i) {
                    const QDate day = monday.addDays(i);
                    if (!counts(plan, *routine, day))
                        continue;
                    ++week.due[key];
                    if (isDone(routine->id, day))
                        ++week.done[key];
                }
            }
            // A week with nothing due isn't stored, so it is worked out again on each run until it
            // passes the horizon.
            if (!week.due.isEmpty()) {
                weeks.insert(monday, week);
                changed = true;
            }
            continue;
        }

        // In a stored week the due counts stay fixed, even when the schedule has changed since,
        // and done counts can only rise: unticking a day later doesn't lower them.
        QMap<QString, int> done = stored->done;
        bool raised = false;
        for (auto due = stored->due.cbegin(); due != stored->due.cend(); ++due) {
            const Routine* routine = routineOfKey.value(due.key(), nullptr);
            // Without a routine to ask about, the stored figures stand.
            if (!routine)
                continue;
            int checked = 0;
            for (int i = 0; i < kDaysPerWeekWishPlanEngineProgress; ++i)
                checked += isDone(routine->id, monday.addDays(i));
            // Ticks are counted on any day of the week and capped at due: five ticks against 3 due
            // give 3, which replaces a stored 2.
            checked = std::min(checked, due.value());
            if (checked > done.value(due.key(), 0)) {
                done.insert(due.key(), checked);
                raised = true;
            }
        }
        if (raised) {
            weeks.insert(monday, PlanWeek{monday, stored->due, done});
            changed = true;
        }
    }

    if (!changed)
        return std::nullopt;
    // QMap yields its values by rising date, so trimming from the front drops the oldest weeks.
    QList<PlanWeek> out = weeks.values();
    if (out.size() > kKeptWeeks)
        out.remove(0, out.size() - kKeptWeeks);
    return out;
}
