/*
 * Brings active plans up to date with the day and measures how busy each weekday is. The refresh
 * rolls up progress, moves routines on when the phase changes and, for plans that allow it,
 * applies the weekly review's lighter load. All plans are changed in memory first; saving,
 * reminders and the signal follow once at the end. The busy table is a separate calculation that
 * changes nothing.
 */
#include "app_state.h"
#include "plans/wish_plan_engine.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QHash>
#include <QPointer>

QCoro::Task<void> AppState::refreshWishPlans()
{
    const DateTime now = clockNow();
    const QDate today = LogicalDay::dateOf(now);
    // Set before the first suspension, so a stale check made while the saves are pending sees
    // today as done.
    m_lastWishPlanRefreshDay = today;
    const auto isDone = [this](const QString& routineId, QDate day) { return isRoutineDoneOn(routineId, day); };

    bool changedAny = false;
    bool switched = false;
    bool lightened = false;
    for (WishPlan& plan : m_wishPlans) {
        if (!plan.isActive())
            continue;
        // Without a result the present progress stays and the plan is not touched.
        if (std::optional<QList<PlanWeek>> weeks =
                WishPlanEngine::rollup(plan, planRoutines(plan.id), today, isDone)) {
            plan.progress = std::move(*weeks);
            _touchPlan(plan);
            changedAny = true;
        }
        if (const int marker = _phaseMarker(plan, today); marker != plan.activatedPhase) {
            _switchPlanRoutines(plan, today);
            plan.activatedPhase = marker;
            _touchPlan(plan);
            switched = changedAny = true;
        }
        if (!plan.autoAdjust)
            continue;
        // Made after the steps above, when the plan already has its new progress and phase marker.
        const std::optional<PlanReview> review = planReview(plan.id, false, now);
        if (!review || !review->weekly || review->advice.kind != PlanAdviceKind::lighten)
            continue;
        QList<PlanChange> changes;
        for (const PlanChange& change : review->changes) {
            // Retimings are left out of the automatic pass; if nothing else was proposed, the plan
            // stays as it is and its review time does not move.
            if (change.kind != PlanChangeKind::retime)
                changes.append(change);
        }
        if (changes.isEmpty())
            continue;
        _applyChanges(plan, changes, now, QStringLiteral("auto"));
        plan.lastReviewAt = now;
        plan.autoNoticeAt = now;
        _touchPlan(plan);
        lightened = changedAny = true;
    }
    // An unchanged refresh ends here, with no save and no signal.
    if (!changedAny)
        co_return;

    QPointer<AppState> self(this);
    if (switched || lightened) {
        // Routines and items are saved only when a phase switch or a lighter load may have changed
        // them; new progress alone needs just the plans. After each save the object is checked, as
        // it may be gone.
        co_await _persistRoutines();
        if (!self)
            co_return;
        co_await _persistItems();
        if (!self)
            co_return;
    }
    co_await _persistWishPlans();
    if (!self)
        co_return;
    if (switched || lightened)
        _refreshRoutineReminders();
    if (lightened)
        _syncPlanReviewReminders();
    emit changed();
}

QCoro::Task<void> AppState::refreshWishPlansIfStale()
{
    if (!m_loaded || m_syncing || m_lastWishPlanRefreshDay == LogicalDay::today())
        co_return;
    co_await refreshWishPlans();
}

namespace {

// Both limits are inclusive: 10 is still morning, 11 to 16 is noon and 17 onwards is evening.
QString slotOf(int hour)
{
    if (hour <= 10)
        return QStringLiteral("morning");
    if (hour <= 16)
        return QStringLiteral("noon");
    return QStringLiteral("evening");
}

} // namespace

// Adds up minutes by weekday, 1 to 7, and part of the day. Entries of the excluded plan are
// skipped, so a plan can be weighed against everything else.
PlanBusyTable AppState::planBusyTable(const std::optional<QString>& excludePlanId) const
{
    const QDate today = LogicalDay::today();
    QHash<QString, const WishPlan*> plans;
    for (const WishPlan& plan : m_wishPlans) {
        if (!plan.deletedAt)
            plans.insert(plan.id, &plan);
    }
    const auto excluded = [&excludePlanId](const std::optional<PlanLink>& link) {
        return excludePlanId && link && link->planId == *excludePlanId;
    };

    PlanBusyTable table;
    for (const Routine& routine : m_routines) {
        // Monthly routines are left out, as they have no fixed weekday to be added to.
        if (routine.deletedAt || !routine.enabled || !routine.activeOn(today) || excluded(routine.planLink) ||
            routine.recurrenceType == RecurrenceType::monthly)
            continue;
        int minutes = 0;
        if (routine.planLink) {
            if (const WishPlan* plan = plans.value(routine.planLink->planId)) {
                if (const std::optional<PlanTask> task = plan->taskByKey(routine.planLink->taskKey))
                    minutes = task->minutes;
            }
        }
        // A routine with no plan task, or whose task has no positive length, counts as 30 minutes.
        if (minutes < 1)
            minutes = 30;
        const QString slot = slotOf(routine.hour);
        if (routine.recurrenceType == RecurrenceType::daily) {
            for (int day = 1; day <= 7; ++day)
                table[day][slot] += minutes;
            continue;
        }
        // Guards against repeated or out-of-range days: 1, 3, 3, 9 at 45 minutes adds 45 to day 1
        // and 45 to day 3.
        QList<int> seen;
        for (int day : routine.weekdays) {
            if (day < 1 || day > 7 || seen.contains(day))
                continue;
            seen.append(day);
            table[day][slot] += minutes;
        }
    }

    // Compared as instants: converting every item's time to local would cost more than the rest together.
    const qint64 from = LogicalDay::startOf(today).toMSecsSinceEpoch();
    const qint64 until = LogicalDay::startOf(today.addDays(14)).toMSecsSinceEpoch();
    for (const Item& item : m_items) {
        if (item.deletedAt || item.status == ItemStatus::done || !item.scheduledAt || excluded(item.planLink))
            continue;
        const qint64 at = item.scheduledAt->toMSecsSinceEpoch();
        // The window includes the start of today and excludes the start of the fifteenth day. It
        // spans 14 days, so each weekday occurs twice and both dates add to the same row.
        if (at < from || at >= until)
            continue;
        const DateTime local = item.scheduledAt->toLocal();
        // Each item counts as a flat 15 minutes, placed by its local weekday and hour.
        table[local.weekday()][slotOf(local.hour())] += 15;
    }
    return table;
}
