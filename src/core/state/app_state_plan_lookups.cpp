#include "app_state.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QPointer>
#include <algorithm>

namespace {

const QString kProjectTaskKey = QStringLiteral("_project");

} // namespace

std::optional<WishPlan> AppState::planOf(const std::optional<PlanLink>& link) const
{
    const WishPlan* plan = _planOf(link);
    return plan ? std::optional<WishPlan>(*plan) : std::nullopt;
}

std::optional<LifeGoal> AppState::wishOfPlan(const WishPlan& plan) const
{
    return lifeGoalById(plan.wishId);
}

bool AppState::isPlanTaskItem(const Item& item) const
{
    return item.planLink && item.planLink->taskKey != kProjectTaskKey && _planOf(item.planLink);
}

bool AppState::isPlanRoutine(const Routine& routine) const
{
    return _planOf(routine.planLink) != nullptr;
}

QList<Item> AppState::openPlanTaskItems() const
{
    QList<Item> out;
    for (const Item& item : m_items) {
        if (item.deletedAt || item.status == ItemStatus::done || !isPlanTaskItem(item))
            continue;
        const WishPlan* plan = _planOf(item.planLink);
        if (plan->status == WishPlanStatus::active || plan->status == WishPlanStatus::paused)
            out.append(item);
    }
    const auto timeOf = [](const Item& item) { return item.scheduledAt ? item.scheduledAt : item.deadline; };
    std::stable_sort(out.begin(), out.end(), [&timeOf](const Item& a, const Item& b) {
        const OptDateTime ta = timeOf(a);
        const OptDateTime tb = timeOf(b);
        if (!ta || !tb)
            return ta.has_value() && !tb.has_value();
        return *ta < *tb;
    });
    return out;
}

QCoro::Task<void> AppState::pauseWishPlan(QString planId)
{
    WishPlan* plan = nullptr;
    for (WishPlan& candidate : m_wishPlans) {
        if (candidate.id == planId && !candidate.deletedAt) {
            plan = &candidate;
            break;
        }
    }
    if (!plan || plan->status != WishPlanStatus::active)
        co_return;

    const DateTime now = clockNow();
    const QDate today = LogicalDay::today();
    plan->status = WishPlanStatus::paused;
    plan->pauses.append(PlanPause{today, std::nullopt});
    plan->updatedAt = now;
    plan->dirty = true;
    // A paused plan keeps none of its routines running.
    for (Routine& routine : m_routines) {
        if (routine.deletedAt || !routine.planLink || routine.planLink->planId != planId || !routine.enabled)
            continue;
        routine.enabled = false;
        routine.updatedAt = now;
        routine.dirty = true;
    }

    QPointer<AppState> self(this);
    co_await _persistRoutines();
    if (!self)
        co_return;
    co_await _persistItems();
    if (!self)
        co_return;
    co_await _persistWishPlans();
    if (!self)
        co_return;
    _refreshRoutineReminders();
    _syncPlanReviewReminders();
    emit changed();
}
