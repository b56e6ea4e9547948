#include "app_state.h"
#include "utils/logical_day.h"

QCoro::Task<void> AppState::pauseWishPlan(QString planId)
{
    WishPlan* plan = _findPlan(planId);
    if (!plan || plan->status != WishPlanStatus::active)
        co_return;
    const QDate today = LogicalDay::today();
    plan->status = WishPlanStatus::paused;
    plan->pauses.append(PlanPause{today, std::nullopt});
    _touchPlan(*plan);
    _switchPlanRoutines(*plan, today);
    co_await _savePlanChange();
}
