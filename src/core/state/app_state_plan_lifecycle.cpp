/*
 * Moves plans between active, paused, abandoned and completed, and carries the consequences over
 * to their routines and items. The transitions follow one pattern: check the present status, set
 * the new one, adjust the pause list, touch the plan, bring its entries into line and save.
 * Abandoning returns a snapshot that the restore method takes back. Settings, feedback and the
 * detaching of single entries are handled here as well.
 */
#include "app_state.h"
#include "services/storage/storage_service.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QPointer>
#include <algorithm>

namespace {

constexpr qsizetype kKeptFeedback = 20;

} // namespace

// Ends open pauses on the day before today, so today counts as running again. On the 10th, a pause
// open since the 7th becomes 7th to 9th.
void AppState::_closePauses(QList<PlanPause>& pauses, QDate today)
{
    const QDate yesterday = today.addDays(-1);
    // A pause that began today would end before it started, so it is removed. This must come
    // before the loop that fills in the end dates.
    pauses.removeIf([&today](const PlanPause& pause) { return !pause.to && pause.from >= today; });
    for (PlanPause& pause : pauses) {
        if (!pause.to)
            pause.to = yesterday;
    }
}

int AppState::runningPlanCount() const
{
    const QDate today = LogicalDay::today();
    // A plan still counts on its last day. One whose end has passed does not, even if its status
    // is still active.
    return int(std::count_if(m_wishPlans.cbegin(), m_wishPlans.cend(),
                             [&today](const WishPlan& plan) { return plan.isActive() && !(plan.endDate() < today); }));
}

QCoro::Task<void> AppState::pauseWishPlan(QString planId)
{
    WishPlan* plan = _findPlan(planId);
    if (!plan || plan->status != WishPlanStatus::active)
        co_return;
    const QDate today = LogicalDay::today();
    plan->status = WishPlanStatus::paused;
    // An open pause has no end date until _closePauses sets one.
    plan->pauses.append(PlanPause{today, std::nullopt});
    _touchPlan(*plan);
    _switchPlanRoutines(*plan, today);
    co_await _savePlanChange();
}

QCoro::Task<bool> AppState::resumeWishPlan(QString planId)
{
    WishPlan* plan = _findPlan(planId);
    // Resuming is refused when no further plan may run, and the plan then stays paused.
    if (!plan || plan->status != WishPlanStatus::paused || !canRunAnotherPlan())
        co_return false;
    const DateTime now = clockNow();
    const QDate today = LogicalDay::dateOf(now);
    plan->status = WishPlanStatus::active;
    _closePauses(plan->pauses, today);
    plan->activatedPhase = _phaseMarker(*plan, today);
    plan->lastReviewAt = now;
    _touchPlan(*plan);
    _switchPlanRoutines(*plan, today);
    co_await _savePlanChange();
    co_return true;
}

// Closes the plan and either deletes its entries or lets them go on as ordinary ones. Returns the
// state from before, or nothing if the plan is not found.
QCoro::Task<std::optional<PlanAbandonUndo>> AppState::abandonWishPlan(QString planId, bool deleteEntries)
{
    WishPlan* plan = _findPlan(planId);
    if (!plan)
        co_return std::nullopt;
    // Everything is captured before the first write, so the snapshot still holds the old status,
    // links and active ranges.
    PlanAbandonUndo undo{plan->toJson(), {}, {}};
    for (const Routine& routine : planRoutines(planId))
        undo.routines.append(routine.toJson());
    for (const Item& item : planItems(planId))
        undo.items.append(item.toJson());

    const DateTime now = clockNow();
    const QDate today = LogicalDay::dateOf(now);
    // Read before the status is overwritten, because the routine loop below needs it.
    const bool wasPaused = plan->status == WishPlanStatus::paused;
    plan->status = WishPlanStatus::abandoned;
    _closePauses(plan->pauses, today);
    plan->autoNoticeAt.reset();
    _touchPlan(*plan);

    for (Routine& routine : m_routines) {
        if (routine.deletedAt || !routine.planLink || routine.planLink->planId != planId)
            continue;
        // Even when entries are kept, a routine not active today is deleted: without its range,
        // one meant for a later phase would start at once.
        if (deleteEntries || !routine.activeOn(today)) {
            routine.deletedAt = now;
            _cancelRoutineReminders(routine.id);
        } else {
            routine.planLink.reset();
            routine.activeFrom.reset();
            routine.activeUntil.reset();
            // Routines kept from a paused plan are switched on, since no plan is left to resume
            // them.
            if (wasPaused)
                routine.enabled = true;
        }
        _touchRoutine(routine);
    }
    // A copy: the index is brought up to the writes below at its next query.
    const QList<qsizetype> entries = m_itemPlanIndex.positionsOf(m_items, planId);
    for (qsizetype i : entries) {
        Item& item = m_items[i];
        if (deleteEntries)
            item.deletedAt = now;
        else
            item.planLink.reset();
        _touchItem(item);
        _syncReminder(item);
    }
    co_await _savePlanChange();
    co_return undo;
}

// Puts back the status, pauses, notice time and entries from the snapshot; the plan's other fields
// stay as they now are. Returns the status actually given, which can differ from the one before,
// or nothing if the restore is refused.
QCoro::Task<std::optional<WishPlanStatus>> AppState::restoreAbandonedPlan(PlanAbandonUndo undo)
{
    const std::optional<WishPlan> snapshot = WishPlan::fromJson(undo.plan);
    if (!snapshot)
        co_return std::nullopt;
    WishPlan* plan = _findPlan(snapshot->id);
    if (!plan || plan->status != WishPlanStatus::abandoned)
        co_return std::nullopt;
    // A wish may have gained another open plan in the meantime, and a restore would give it two.
    if (const std::optional<WishPlan> open = openPlanForWish(plan->wishId); open && open->id != plan->id)
        co_return std::nullopt;

    const DateTime now = clockNow();
    const QDate today = LogicalDay::dateOf(now);
    WishPlanStatus status = snapshot->status;
    QList<PlanPause> pauses = snapshot->pauses;
    // When no further plan may run, a plan that was active comes back paused, with a pause
    // starting today.
    if (status == WishPlanStatus::active && !canRunAnotherPlan()) {
        status = WishPlanStatus::paused;
        pauses.append(PlanPause{today, std::nullopt});
    }
    plan->status = status;
    plan->pauses = std::move(pauses);
    plan->autoNoticeAt = snapshot->autoNoticeAt;
    _touchPlan(*plan);

    for (const QJsonObject& json : std::as_const(undo.routines)) {
        std::optional<Routine> routine = Routine::fromJson(json);
        if (!routine)
            continue;
        // Marked dirty and stamped with the present time in place of the snapshot's, so the
        // restored state is newer than the writes made on abandoning.
        routine->dirty = true;
        routine->updatedAt = now;
        // Searches the stored routines and not just the visible ones, so a deleted routine is
        // overwritten in place and no second copy with the same id is added.
        if (const qsizetype i = _indexOfStoredRoutine(routine->id); i >= 0)
            m_routines[i] = std::move(*routine);
        else
            m_routines.append(std::move(*routine));
    }
    for (const QJsonObject& json : std::as_const(undo.items)) {
        std::optional<Item> item = Item::fromJson(json);
        if (!item)
            continue;
        item->dirty = true;
        item->updatedAt = now;
        const qsizetype i = _indexOfStoredItem(item->id);
        if (i >= 0)
            m_items[i] = std::move(*item);
        else
            m_items.append(std::move(*item));
        _syncReminder(i >= 0 ? m_items.at(i) : m_items.last());
    }
    _switchPlanRoutines(*plan, today);
    co_await _savePlanChange();
    co_return status;
}

// Achieving a wish completes its open plan. Taking that back reopens the latest plan, but only if
// it was completed; an abandoned one stays closed.
QCoro::Task<void> AppState::_onWishAchievedChanged(QString wishId, bool achieved)
{
    const DateTime now = clockNow();
    const QDate today = LogicalDay::dateOf(now);
    WishPlan* touched = nullptr;
    if (achieved) {
        if (const std::optional<WishPlan> open = openPlanForWish(wishId)) {
            // The lookup gave a copy, so the live plan is fetched by id before anything is
            // written.
            touched = _findPlan(open->id);
            touched->status = WishPlanStatus::completed;
            _closePauses(touched->pauses, today);
            touched->autoNoticeAt.reset();
        }
    } else if (const std::optional<WishPlan> latest = latestPlanForWish(wishId);
               latest && latest->status == WishPlanStatus::completed) {
        // Asked before the status changes, so this plan is not yet among the running ones.
        const bool mayRun = canRunAnotherPlan();
        touched = _findPlan(latest->id);
        if (mayRun) {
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

QCoro::Task<void> AppState::addPlanFeedback(QString planId, QString taskKey, PlanFeedbackKind kind)
{
    WishPlan* plan = _findPlan(planId);
    if (!plan)
        co_return;
    plan->feedback.append(PlanFeedback{taskKey, kind, clockNow()});
    // Drops the oldest entries from the front: with 21 stored, one goes and the newest 20 remain.
    if (plan->feedback.size() > kKeptFeedback)
        plan->feedback.remove(0, plan->feedback.size() - kKeptFeedback);
    _touchPlan(*plan);
    // The object may be destroyed while the save is pending, so it is checked before the signal is
    // sent.
    QPointer<AppState> self(this);
    co_await _persistWishPlans();
    if (self)
        emit changed();
}

QCoro::Task<void> AppState::updateWishPlanSettings(QString planId, std::optional<bool> autoAdjust,
                                                   std::optional<int> reviewWeekday)
{
    WishPlan* plan = _findPlan(planId);
    if (!plan)
        co_return;
    if (autoAdjust)
        plan->autoAdjust = *autoAdjust;
    // Values outside 1 to 7 are pulled to the nearer end: 0 becomes 1 and 9 becomes 7.
    if (reviewWeekday)
        plan->reviewWeekday = std::clamp(*reviewWeekday, 1, 7);
    _touchPlan(*plan);
    QPointer<AppState> self(this);
    co_await _persistWishPlans();
    if (!self)
        co_return;
    _syncPlanReviewReminders();
    emit changed();
}

void AppState::setWishPlanEnabled(bool enabled)
{
    if (m_wishPlanEnabled == enabled)
        return;
    m_wishPlanEnabled = enabled;
    watchValueSave(QStringLiteral("wishPlanEnabled"), [storage = &m_storage, enabled] { storage->saveWishPlanEnabled(enabled); });
    emit changed();
}

void AppState::_removePlanTask(const QString& planId, const QString& taskKey)
{
    WishPlan* plan = _findPlan(planId);
    if (!plan)
        return;
    // The plan is touched only if a task was really removed.
    if (plan->tasks.removeIf([&taskKey](const PlanTask& task) { return task.key == taskKey; }) > 0)
        _touchPlan(*plan);
}

QCoro::Task<void> AppState::detachPlanItem(QString itemId)
{
    const qsizetype i = _indexOfVisibleItem(itemId);
    if (i < 0 || !m_items.at(i).planLink)
        co_return;
    Item& item = m_items[i];
    // Copied before the reset, since the plan and task keys are needed afterwards to remove the
    // task.
    const PlanLink link = *item.planLink;
    item.planLink.reset();
    _touchItem(item);
    _removePlanTask(link.planId, link.taskKey);
    co_await _savePlanChange();
}

QCoro::Task<void> AppState::detachPlanRoutine(QString routineId)
{
    const qsizetype i = _indexOfVisibleRoutine(routineId);
    if (i < 0 || !m_routines.at(i).planLink)
        co_return;
    Routine& routine = m_routines[i];
    const PlanLink link = *routine.planLink;
    routine.planLink.reset();
    routine.activeFrom.reset();
    routine.activeUntil.reset();
    _touchRoutine(routine);
    _removePlanTask(link.planId, link.taskKey);
    co_await _savePlanChange();
}
