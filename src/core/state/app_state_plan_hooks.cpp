/*
 * Keeps plans in step with edits made directly to their entries. The note methods compare the
 * stored entry with its changed copy, flag a changed time on the link and pass a new title on to
 * the plan's task; their result tells the caller whether the plan itself was changed. Ownership is
 * checked separately, for a restored routine whose plan may have closed or dropped its task.
 */
#include "app_state.h"

#include <algorithm>

namespace {

const QString kProjectTaskKey = QStringLiteral("_project");

} // namespace

void AppState::_markPlanEdit(const Item& stored, Item& changed)
{
    if (!changed.planLink || changed.planLink->taskKey == kProjectTaskKey)
        return;
    // Only a change of time sets the flag, and it is not cleared here when the time is later put
    // back. The link is replaced on the changed copy, so the caller still has to store it.
    if ((stored.scheduledAt != changed.scheduledAt || stored.deadline != changed.deadline) && !changed.planLink->edited)
        changed.planLink = changed.planLink->copyWith(std::nullopt, true);
}

bool AppState::_notePlanItemEdit(const Item& stored, Item& changed)
{
    if (!changed.planLink || changed.planLink->taskKey == kProjectTaskKey)
        return false;
    _markPlanEdit(stored, changed);
    if (stored.title == changed.title)
        return false;
    return _renamePlanTask(*changed.planLink, changed.title);
}

bool AppState::_renamePlanTask(const PlanLink& link, const QString& title)
{
    // Only the visible plan: a deleted one keeps its tasks as they were when it went.
    WishPlan* plan = _findPlan(link.planId);
    if (!plan)
        return false;
    for (PlanTask& task : plan->tasks) {
        if (task.key == link.taskKey) {
            task.title = title;
            _touchPlan(*plan);
            return true;
        }
    }
    return false;
}

// The plan must be found and open. The project entry has no task of its own to look for, so its
// reserved key is enough.
bool AppState::_planStillOwns(const PlanLink& link) const
{
    const WishPlan* plan = _findPlan(link.planId);
    if (!plan || !plan->isOpen())
        return false;
    if (link.taskKey == kProjectTaskKey)
        return true;
    return std::any_of(plan->tasks.cbegin(), plan->tasks.cend(),
                       [&link](const PlanTask& task) { return task.key == link.taskKey; });
}

void AppState::_markPlanEdit(const Routine& stored, Routine& changed)
{
    if (!changed.planLink)
        return;
    const bool retimed = stored.recurrenceType != changed.recurrenceType || stored.weekdays != changed.weekdays ||
                         stored.monthDay != changed.monthDay || stored.hour != changed.hour ||
                         stored.minute != changed.minute;
    if (retimed && !changed.planLink->edited)
        changed.planLink = changed.planLink->copyWith(std::nullopt, true);
}

bool AppState::_notePlanRoutineEdit(const Routine& stored, Routine& changed)
{
    if (!changed.planLink)
        return false;
    _markPlanEdit(stored, changed);
    if (stored.title == changed.title)
        return false;
    return _renamePlanTask(*changed.planLink, changed.title);
}

void AppState::_detachRestoredRoutine(Routine& routine) const
{
    if (!routine.planLink || _planStillOwns(*routine.planLink))
        return;
    // The active range came with the plan's phase, so it goes with the link; otherwise the routine
    // would stay bound to dates that no plan updates.
    routine.planLink.reset();
    routine.activeFrom.reset();
    routine.activeUntil.reset();
}
