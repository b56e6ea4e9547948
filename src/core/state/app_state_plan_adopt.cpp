/*
 * Turns the draft of a plan into live records: a project item with sub-items, routines, and the
 * WishPlan that ties them together. Everything is built in local lists and weighed before the
 * first append, so a refusal leaves nothing half adopted. Items and routines point to the plan
 * through their PlanLink, while the plan's tasks point back through the id of what was made for
 * them. Once the records are in the lists, reminders are synced and one save covers the lot.
 * Failure is told by a returned plan with an empty id.
 */
#include "app_state.h"
#include "utils/clock.h"
#include "utils/ids.h"
#include "utils/logical_day.h"

#include <QPointer>
#include <algorithm>

namespace {

// Gives null when no phase has the index. The pointer leads into the caller's list and holds only
// while that list is unchanged.
const PlanPhase* phaseWithIndex(const QList<PlanPhase>& phases, int index)
{
    const auto found =
        std::find_if(phases.cbegin(), phases.cend(), [index](const PlanPhase& phase) { return phase.index == index; });
    return found == phases.cend() ? nullptr : &*found;
}

// Turns 5, 1, 5 into 1, 5.
QList<int> distinctAscending(const QList<int>& weekdays)
{
    QList<int> out;
    for (int day : weekdays) {
        if (!out.contains(day))
            out.append(day);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The project belongs to no single phase, so its link carries phase 0 and projectTaskKey instead
// of a task's key. It has no parent and takes its order among the top-level items.
Item AppState::_newPlanProject(const LifeGoal& wish, const QString& planId, const DateTime& now) const
{
    Item item(newUuidV4(), wish.title, now, now);
    item.quadrant = Quadrant::importantNotUrgent;
    item.status = ItemStatus::todo;
    item.order = _nextOrder(std::nullopt);
    item.planLink = PlanLink(planId, wish.id, 0, PlanLink::projectTaskKey);
    item.dirty = true;
    return item;
}

Item AppState::_newPlanItem(const PlanDraftTask& task, const PlanPhase& phase, const QString& planId,
                            const QString& wishId, const std::optional<QString>& parentId, const DateTime& now) const
{
    // Without a date of its own, a milestone falls on the last day of its phase and other tasks on
    // the first. In a phase from 1 to 14 March, a milestone is due on the 14th at 23:59 and a
    // plain task is scheduled on the 1st at its own time.
    const QDate day = task.date.value_or(task.milestone ? phase.end : phase.start);
    Item item(newUuidV4(), task.title.trimmed(), now, now);
    if (task.milestone)
        item.deadline = DateTime::local(day, QTime(23, 59));
    else
        item.scheduledAt = DateTime::local(day, QTime(task.time.hour(), task.time.minute()));
    item.parentId = parentId;
    item.quadrant = Quadrant::importantNotUrgent;
    item.status = ItemStatus::todo;
    item.order = _nextOrder(parentId);
    item.planLink = PlanLink(planId, wishId, phase.index, task.key);
    item.dirty = true;
    return item;
}

Routine AppState::_newPlanRoutine(const PlanDraftTask& task, const PlanPhase& phase, const QString& planId,
                                  const QString& wishId, QDate today, const DateTime& now, bool activate)
{
    // A weekly task without days falls on the weekday its phase starts.
    const QList<int> weekdays =
        task.weekdays.isEmpty() ? QList<int>{phase.start.dayOfWeek()} : distinctAscending(task.weekdays);
    Routine routine(newUuidV4(), task.title.trimmed(), task.recurrence, weekdays, task.time.hour(), task.time.minute(),
                    now);
    routine.monthDay = task.monthDay;
    // A routine whose phase does not contain today starts disabled; its active range is recorded
    // either way.
    routine.enabled = activate && phase.contains(today);
    routine.activeFrom = phase.start;
    routine.activeUntil = phase.end;
    routine.planLink = PlanLink(planId, wishId, phase.index, task.key);
    routine.dirty = true;
    return routine;
}

// The arguments are taken by value because the coroutine suspends, and references to the caller's
// objects could dangle by the time it resumes.
QCoro::Task<WishPlan> AppState::adoptWishPlan(QList<PlanAnswer> answers, PlanDraft draft, QStringList preferredSlots,
                                              QDate startDate, QDate targetDate, int weeklyBudgetMinutes, LifeGoal wish)
{
    // The new items are ordered after every top-level item.
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return WishPlan(QString(), wish.id, clockNow());
    // The project holds each of the plan's items as its sub-item.
    const qsizetype itemTasks = std::count_if(draft.tasks.cbegin(), draft.tasks.cend(), [](const PlanDraftTask& task) {
        return task.kind == PlanTaskKind::item;
    });
    if (!_subItemsFit(0, itemTasks))
        co_return WishPlan(QString(), wish.id, clockNow());
    const DateTime now = clockNow();
    const QDate today = LogicalDay::dateOf(now);
    const QString planId = newUuidV4();

    QList<PlanPhase> phases = draft.phases;
    // Sorted so that phases.first() is the phase with the lowest index, the fallback for a task
    // whose phase is not found.
    std::stable_sort(phases.begin(), phases.end(),
                     [](const PlanPhase& a, const PlanPhase& b) { return a.index < b.index; });

    // Made whole before any lands: a plan that would take a list past what the program holds is refused whole.
    QList<Item> newItems;
    QList<Routine> newRoutines;
    // Each after the siblings made before it, as though each had landed at once.
    QHash<QString, int> nextOrders;
    // _nextOrder is asked before any of the new items are in the list, so siblings can come with
    // the same order. If two sub-items both arrive with 0, the first keeps 0 and raises the next
    // free order to 1, which the second then takes. Top-level items share one key.
    const auto place = [&](Item item) {
        int& next = nextOrders[item.parentId.value_or(QString())];
        item.order = std::max(item.order, next);
        next = item.order + 1;
        newItems.append(std::move(item));
    };
    std::optional<QString> containerId;
    const bool hasItems = std::any_of(draft.tasks.cbegin(), draft.tasks.cend(),
                                      [](const PlanDraftTask& task) { return task.kind == PlanTaskKind::item; });
    // A plan of routines alone gets no project, and a draft without phases gets neither items nor
    // routines.
    if (hasItems && !phases.isEmpty()) {
        const Item container = _newPlanProject(wish, planId, now);
        containerId = container.id;
        place(container);
    }

    QList<PlanTask> tasks;
    QStringList newItemIds;
    for (const PlanDraftTask& task : std::as_const(draft.tasks)) {
        if (phases.isEmpty())
            break;
        const PlanPhase* found = phaseWithIndex(phases, task.phase);
        // The link and the plan's task record the index of the phase actually used, which differs
        // from task.phase when the fallback applies.
        const PlanPhase& phase = found ? *found : phases.first();
        QString refId;
        if (task.kind == PlanTaskKind::routine) {
            const Routine routine = _newPlanRoutine(task, phase, planId, wish.id, today, now, true);
            refId = routine.id;
            newRoutines.append(routine);
        } else {
            const Item item = _newPlanItem(task, phase, planId, wish.id, containerId, now);
            refId = item.id;
            // The project's id is not added here, so the reminder pass below covers the tasks'
            // items only.
            newItemIds.append(item.id);
            place(item);
        }
        tasks.append(
            PlanTask{task.key, task.kind, phase.index, task.title.trimmed(), refId, task.minutes, task.milestone});
    }

    WishPlan plan(planId, wish.id, now);
    plan.status = WishPlanStatus::active;
    plan.version = 1;
    plan.answers = answers;
    plan.preferredSlots = preferredSlots;
    plan.startDate = startDate;
    plan.targetDate = targetDate;
    plan.summary = draft.summary;
    plan.weeklyBudgetMinutes = weeklyBudgetMinutes;
    plan.phases = phases;
    plan.history.append(PlanRevision{1,
                                     now,
                                     QStringLiteral("created"),
                                     QStringLiteral("%1 个阶段、%2 件事").arg(phases.size()).arg(tasks.size()),
                                     {}});
    plan.tasks = std::move(tasks);
    plan.dirty = true;
    // Worked out after phases and tasks are filled in, since it is given the plan itself.
    plan.activatedPhase = _phaseMarker(plan, today);
    // All three checks come before the first append. They stop at the first refusal, so the user
    // gets one message even if several lists are full.
    if (!_takes(-1, plan) || !_takesAll(newRoutines) || !_takesAll(newItems))
        co_return WishPlan(QString(), wish.id, clockNow());
    for (Item& item : newItems)
        m_items.append(std::move(item));
    m_routines.append(newRoutines);
    m_wishPlans.append(plan);

    // The plan is in the list first, so the reminders carry its wish's title.
    for (const QString& id : std::as_const(newItemIds)) {
        const qsizetype i = _indexOfVisibleItem(id);
        if (i >= 0)
            _syncReminder(m_items.at(i));
    }

    QPointer<AppState> self(this);
    co_await _savePlanChange();
    if (self) {
        // The plan may have changed during the save, so the stored one is returned if it is still
        // there. Otherwise the copy built above serves, which also holds when the object itself is
        // gone.
        if (const WishPlan* stored = _findPlan(planId))
            co_return *stored;
    }
    co_return plan;
}
