#include "app_state.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <algorithm>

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

bool AppState::_notePlanRoutineEdit(const Routine& stored, Routine& changed)
{
    if (!changed.planLink)
        return false;
    const bool retimed = stored.recurrenceType != changed.recurrenceType || stored.weekdays != changed.weekdays ||
                         stored.monthDay != changed.monthDay || stored.hour != changed.hour ||
                         stored.minute != changed.minute;
    if (retimed && !changed.planLink->edited)
        changed.planLink = changed.planLink->copyWith(std::nullopt, true);
    if (stored.title == changed.title)
        return false;
    return _renamePlanTask(*changed.planLink, changed.title);
}

void AppState::_detachRestoredRoutine(Routine& routine) const
{
    if (!routine.planLink || _planStillOwns(*routine.planLink))
        return;
    routine.planLink.reset();
    routine.activeFrom.reset();
    routine.activeUntil.reset();
}

namespace {

// Open pauses end yesterday; one that would only begin today or later never happened.
void closePauses(QList<PlanPause>& pauses, QDate today)
{
    const QDate yesterday = today.addDays(-1);
    pauses.removeIf([&today](const PlanPause& pause) { return !pause.to && pause.from >= today; });
    for (PlanPause& pause : pauses) {
        if (!pause.to)
            pause.to = yesterday;
    }
}

} // namespace

QCoro::Task<void> AppState::_onWishAchievedChanged(QString wishId, bool achieved)
{
    const DateTime now = clockNow();
    const QDate today = LogicalDay::dateOf(now);
    WishPlan* touched = nullptr;
    if (achieved) {
        if (const std::optional<WishPlan> open = openPlanForWish(wishId)) {
            touched = _findPlan(open->id);
            touched->status = WishPlanStatus::completed;
            closePauses(touched->pauses, today);
            touched->autoNoticeAt.reset();
        }
    } else if (const std::optional<WishPlan> latest = latestPlanForWish(wishId);
               latest && latest->status == WishPlanStatus::completed) {
        const auto running = std::count_if(m_wishPlans.cbegin(), m_wishPlans.cend(), [&today](const WishPlan& p) {
            return p.isActive() && !(p.endDate() < today);
        });
        touched = _findPlan(latest->id);
        if (running < 3) {
            touched->status = WishPlanStatus::active;
            touched->activatedPhase = _phaseMarker(*touched, today);
            touched->lastReviewAt = now;
        } else {
            touched->status = WishPlanStatus::paused;
            touched->pauses.append(PlanPause{today, std::nullopt});
        }
    }
    if (!touched)
        co_return;

    _touchPlan(*touched);
    _switchPlanRoutines(*touched, today);
    co_await _savePlanChange();
}
