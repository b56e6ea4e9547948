#include "app_state.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

namespace {

const QString kProjectTaskKey = QStringLiteral("_project");

} // namespace

QCoro::Task<void> AppState::refreshWishPlans()
{
    // Rolling up plan progress, switching phase routines and lightening plans are the plan engine's part;
    // the state itself only notes the day of the refresh.
    m_lastWishPlanRefreshDay = LogicalDay::today();
    co_return;
}

bool AppState::_notePlanItemEdit(const Item& stored, Item& changed)
{
    if (!changed.planLink || changed.planLink->taskKey == kProjectTaskKey)
        return false;
    if ((stored.scheduledAt != changed.scheduledAt || stored.deadline != changed.deadline) && !changed.planLink->edited)
        changed.planLink = changed.planLink->copyWith(std::nullopt, true);
    if (stored.title == changed.title)
        return false;
    for (WishPlan& plan : m_wishPlans) {
        if (plan.id != changed.planLink->planId)
            continue;
        for (PlanTask& task : plan.tasks) {
            if (task.key == changed.planLink->taskKey) {
                task.title = changed.title;
                plan.updatedAt = clockNow();
                plan.dirty = true;
                return true;
            }
        }
        return false;
    }
    return false;
}

bool AppState::_planStillOwns(const PlanLink& link) const
{
    for (const WishPlan& plan : m_wishPlans) {
        if (plan.id != link.planId)
            continue;
        if (plan.deletedAt || (plan.status != WishPlanStatus::active && plan.status != WishPlanStatus::paused))
            return false;
        if (link.taskKey == kProjectTaskKey)
            return true;
        return std::any_of(plan.tasks.cbegin(), plan.tasks.cend(),
                           [&link](const PlanTask& task) { return task.key == link.taskKey; });
    }
    return false;
}
