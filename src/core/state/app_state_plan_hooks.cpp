#include "app_state.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QPointer>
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
    for (WishPlan& plan : m_wishPlans) {
        if (plan.id != link.planId || plan.deletedAt)
            continue;
        for (PlanTask& task : plan.tasks) {
            if (task.key == link.taskKey) {
                task.title = title;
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
        if (!plan.isOpen())
            return false;
        if (link.taskKey == kProjectTaskKey)
            return true;
        return std::any_of(plan.tasks.cbegin(), plan.tasks.cend(),
                           [&link](const PlanTask& task) { return task.key == link.taskKey; });
    }
    return false;
}

const WishPlan* AppState::_planOf(const std::optional<PlanLink>& link) const
{
    if (!link)
        return nullptr;
    for (const WishPlan& plan : m_wishPlans) {
        if (plan.id == link->planId && !plan.deletedAt)
            return &plan;
    }
    return nullptr;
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

// The phase a day lies in; between phases or past the last, 1000 plus the last phase begun; -1 before all.
int phaseMarker(const WishPlan& plan, QDate day)
{
    std::optional<int> started;
    for (const PlanPhase& phase : plan.phases) {
        if (phase.start <= day && day <= phase.end)
            return phase.index;
    }
    for (const PlanPhase& phase : plan.phases) {
        if (phase.start <= day)
            started = std::max(started.value_or(phase.index), phase.index);
    }
    return started ? 1000 + *started : -1;
}

} // namespace

QCoro::Task<void> AppState::_onWishAchievedChanged(QString wishId, bool achieved)
{
    const DateTime now = clockNow();
    const QDate today = LogicalDay::dateOf(now);
    WishPlan* touched = nullptr;
    if (achieved) {
        for (WishPlan& plan : m_wishPlans) {
            if (plan.wishId == wishId && plan.isOpen()) {
                plan.status = WishPlanStatus::completed;
                closePauses(plan.pauses, today);
                plan.autoNoticeAt.reset();
                touched = &plan;
                break;
            }
        }
    } else {
        WishPlan* latest = nullptr;
        for (WishPlan& plan : m_wishPlans) {
            if (plan.wishId == wishId && !plan.deletedAt && (!latest || latest->createdAt < plan.createdAt))
                latest = &plan;
        }
        if (latest && latest->status == WishPlanStatus::completed) {
            const auto running = std::count_if(m_wishPlans.cbegin(), m_wishPlans.cend(), [&today](const WishPlan& p) {
                return !p.deletedAt && p.status == WishPlanStatus::active && !(p.endDate() < today);
            });
            if (running < 3) {
                latest->status = WishPlanStatus::active;
                latest->activatedPhase = phaseMarker(*latest, today);
                latest->lastReviewAt = now;
            } else {
                latest->status = WishPlanStatus::paused;
                latest->pauses.append(PlanPause{today, std::nullopt});
            }
            touched = latest;
        }
    }
    if (!touched)
        co_return;

    touched->updatedAt = now;
    touched->dirty = true;
    // Plan routines run only while their plan is active and the day lies in their phase.
    const bool runs = touched->status == WishPlanStatus::active;
    for (Routine& routine : m_routines) {
        if (routine.deletedAt || !routine.planLink || routine.planLink->planId != touched->id)
            continue;
        const bool wanted = runs && routine.activeOn(today);
        if (routine.enabled != wanted) {
            routine.enabled = wanted;
            routine.updatedAt = now;
            routine.dirty = true;
        }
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
