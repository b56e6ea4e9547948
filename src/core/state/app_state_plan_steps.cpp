/*
 * Supplies the steps that plan changes are built from: finding the live record, marking it dirty,
 * recording a revision and saving. A change edits the lists in memory first, then awaits
 * _savePlanChange, which stores routines, items and plans in turn before it refreshes reminders
 * and emits changed().
 */
#include "app_state.h"
#include "models/wish_plan_undo.h"
#include "utils/clock.h"

#include <QPointer>
#include <algorithm>

namespace {

constexpr qsizetype kKeptRevisions = 30;
constexpr int kBetweenPhasesMarker = 1000;

} // namespace

// The pointer leads into m_wishPlans itself, so it must not be kept across a wait or a change to
// that list's size.
WishPlan* AppState::_findPlan(const QString& id)
{
    for (WishPlan& plan : m_wishPlans) {
        if (plan.id == id && !plan.deletedAt)
            return &plan;
    }
    return nullptr;
}

const WishPlan* AppState::_findPlan(const QString& id) const
{
    for (const WishPlan& plan : m_wishPlans) {
        if (plan.id == id && !plan.deletedAt)
            return &plan;
    }
    return nullptr;
}

void AppState::_touchPlan(WishPlan& plan)
{
    plan.updatedAt = clockNow();
    plan.dirty = true;
}

void AppState::_touchItem(Item& item)
{
    item.updatedAt = clockNow();
    item.dirty = true;
}

void AppState::_touchRoutine(Routine& routine)
{
    routine.updatedAt = clockNow();
    routine.dirty = true;
}

// Tells a phase from the gap after it. With phase 0 ending on the 10th and phase 1 starting on the
// 15th, the 10th gives 0, the 12th gives 1000 and the 15th gives 1; a day before the first start
// gives -1.
int AppState::_phaseMarker(const WishPlan& plan, QDate day)
{
    for (const PlanPhase& phase : plan.phases) {
        if (phase.contains(day))
            return phase.index;
    }
    std::optional<int> started;
    for (const PlanPhase& phase : plan.phases) {
        if (phase.start <= day)
            started = std::max(started.value_or(phase.index), phase.index);
    }
    return started ? kBetweenPhasesMarker + *started : -1;
}

bool AppState::_switchPlanRoutines(const WishPlan& plan, QDate day)
{
    const bool runs = plan.isActive();
    bool changedAny = false;
    for (Routine& routine : m_routines) {
        if (routine.deletedAt || !routine.planLink || routine.planLink->planId != plan.id)
            continue;
        // An inactive plan switches all its routines off. Routines already in the wanted state are
        // not touched, so they are not marked dirty needlessly.
        const bool wanted = runs && routine.activeOn(day);
        if (routine.enabled == wanted)
            continue;
        routine.enabled = wanted;
        _touchRoutine(routine);
        changedAny = true;
    }
    return changedAny;
}

QCoro::Task<void> AppState::_savePlanChange()
{
    // Each save takes the list as it stands when it starts; nothing here holds a record across a wait.
    QPointer<AppState> self(this);
    // A plan's items come back from its revisions and undo steps as they were: the tree's rule holds them.
    _settleItemTree();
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

void AppState::_pushRevision(WishPlan& plan, const DateTime& moment, const QString& reason, const QString& summary,
                             QList<QJsonObject> undo)
{
    // Raised first, so the new revision carries the new number.
    ++plan.version;
    // Only the newest step can be undone.
    for (PlanRevision& revision : plan.history)
        revision = revision.withoutUndo();
    plan.history.append(PlanRevision{plan.version, moment, reason, summary, std::move(undo)});
    // Drops from the front, so the oldest revisions go.
    if (plan.history.size() > kKeptRevisions)
        plan.history.remove(0, plan.history.size() - kKeptRevisions);
    _touchPlan(plan);
}

QJsonObject AppState::_planUndoEntry(const WishPlan& plan)
{
    return PlanUndoEntry::planSnapshot(plan);
}
