/*
 * Builds phases and tasks with ready defaults, adopts them as a wish's plan through the fixture's
 * state, and fetches what the adoption left there. adopt creates the wish first and hands it to
 * adoptFor, which puts the draft together and waits for the state. The lookups return copies, so a
 * later change to the state does not show in a value already fetched.
 */
#pragma once

#include "app_state_fixture.h"

#include <algorithm>

// Draft pieces and adoption for the plan lifecycle and review tests.
namespace plan_rig {

inline PlanPhase phase(int index, QDate start, QDate end)
{
    return PlanPhase{index, QStringLiteral("阶段%1").arg(index + 1), QString(), start, end};
}

inline PlanDraftTask routineTask(const QString& key, int phaseIndex, QList<int> weekdays, int minutes = 30,
                                 QTime time = QTime(20, 0))
{
    PlanDraftTask task;
    task.key = key;
    task.kind = PlanTaskKind::routine;
    task.phase = phaseIndex;
    // The title starts with the key because routineOf finds a routine by that prefix.
    task.title = QStringLiteral("%1 %2 分钟").arg(key).arg(minutes);
    task.minutes = minutes;
    // Read before the move below empties the list; no weekdays means daily.
    task.recurrence = weekdays.isEmpty() ? RecurrenceType::daily : RecurrenceType::weekly;
    task.weekdays = std::move(weekdays);
    task.time = time;
    return task;
}

inline PlanDraftTask itemTask(const QString& key, int phaseIndex, QDate date, QTime time = QTime(20, 0))
{
    PlanDraftTask task;
    task.key = key;
    task.kind = PlanTaskKind::item;
    task.phase = phaseIndex;
    task.title = key;
    task.date = date;
    task.time = time;
    return task;
}

inline WishPlan adoptFor(AppStateFixture& f, const LifeGoal& wish, QList<PlanPhase> phases,
                         QList<PlanDraftTask> tasks)
{
    PlanDraft draft;
    draft.summary = wish.title;
    draft.phases = phases;
    draft.tasks = std::move(tasks);
    // Needs at least one phase. The plan spans from the earliest start to the latest end, in
    // whatever order the phases come.
    QDate start = phases.first().start;
    QDate end = phases.first().end;
    for (const PlanPhase& p : phases) {
        start = std::min(start, p.start);
        end = std::max(end, p.end);
    }
    return await(f.state->adoptWishPlan({}, draft, {QStringLiteral("evening")}, start, end, 120, wish));
}

inline WishPlan adopt(AppStateFixture& f, const QString& wishTitle, QList<PlanPhase> phases,
                      QList<PlanDraftTask> tasks)
{
    const LifeGoal wish = await(f.state->addLifeGoal(LifeGoalCategory::learning, wishTitle));
    return adoptFor(f, wish, std::move(phases), std::move(tasks));
}

inline std::optional<Routine> routineOf(AppStateFixture& f, const QString& key)
{
    for (const Routine& routine : AppStateTestAccess::routines(*f.state)) {
        // A prefix match: "r1" also fits a title starting "r10", and the first live match wins.
        if (!routine.deletedAt && routine.title.startsWith(key))
            return routine;
    }
    return std::nullopt;
}

inline std::optional<Item> itemOf(AppStateFixture& f, const QString& title)
{
    for (const Item& item : AppStateTestAccess::items(*f.state)) {
        if (!item.deletedAt && item.title == title)
            return item;
    }
    return std::nullopt;
}

inline WishPlan plan(AppStateFixture& f, const QString& id)
{
    return *f.state->wishPlanById(id);
}

} // namespace plan_rig
