/*
 * Runs the review cycle of wish plans. The const queries gather a plan's routines, items and
 * completion lookups and hand them to WishPlanEngine, while the coroutines write the outcome back
 * into the lists held by the state. Accepted changes and an early phase start both snapshot each
 * record before editing it, push one revision with those snapshots and save through
 * _savePlanChange. The edits are finished before the wait, so no pointer into m_wishPlans is used
 * after a co_await.
 */
#include "app_state.h"
#include "models/wish_plan_undo.h"
#include "plans/wish_plan_engine.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QPointer>

std::optional<PlanReview> AppState::planReview(const QString& planId, bool force, const OptDateTime& now) const
{
    const WishPlan* plan = _findPlan(planId);
    if (!plan)
        return std::nullopt;
    // The logical day below is derived from this same instant, so the time and the day given to
    // the engine cannot disagree when a call falls on a day boundary.
    const DateTime at = now ? *now : clockNow();
    const auto isDone = [this](const QString& routineId, QDate day) { return isRoutineDoneOn(routineId, day); };
    const auto doneAt = [this](const QString& routineId, QDate day) { return routineDoneAt(routineId, day); };
    return WishPlanEngine::review(*plan, planRoutines(planId), planItems(planId), at, LogicalDay::dateOf(at), isDone,
                                  doneAt, force);
}

QList<PlanReview> AppState::planReviewsDue() const
{
    // One clock reading serves the whole loop, so the plans are judged at the same moment.
    const DateTime now = clockNow();
    QList<PlanReview> out;
    for (const WishPlan& plan : m_wishPlans) {
        if (!plan.isActive())
            continue;
        // Without force the engine decides whether a review is due; a plan for which it returns
        // nothing is left out.
        if (std::optional<PlanReview> review = planReview(plan.id, false, now))
            out.append(std::move(*review));
    }
    return out;
}

QList<WishPlan> AppState::plansWithAutoNotice() const
{
    QList<WishPlan> out;
    // The plans are copied out, so the result stays valid when m_wishPlans changes. A plan is
    // listed until its autoNoticeAt is reset, which reviewing, applying changes and undoing all
    // do.
    for (const WishPlan& plan : m_wishPlans) {
        if (plan.isActive() && plan.autoNoticeAt)
            out.append(plan);
    }
    return out;
}

std::optional<PlanSnapshot> AppState::planSnapshot(const QString& planId) const
{
    const WishPlan* plan = _findPlan(planId);
    if (!plan)
        return std::nullopt;
    const auto isDone = [this](const QString& routineId, QDate day) { return isRoutineDoneOn(routineId, day); };
    return WishPlanEngine::snapshot(*plan, planRoutines(planId), planItems(planId), LogicalDay::today(), isDone);
}

// Closes a review without touching routines or items, so the plan list alone is saved. The id is
// taken by value because the coroutine can outlive the caller's string.
QCoro::Task<void> AppState::markPlanReviewed(QString planId, bool snooze)
{
    WishPlan* plan = _findPlan(planId);
    if (!plan)
        co_return;
    const DateTime now = clockNow();
    plan->lastReviewAt = now;
    if (snooze)
        plan->reviewSnoozedUntil = WishPlanEngine::nextReviewMoment(*plan, now);
    plan->autoNoticeAt.reset();
    _touchPlan(*plan);
    // The state can be destroyed while the save is pending; the guard turns null then and the
    // signal is skipped.
    QPointer<AppState> self(this);
    co_await _persistWishPlans();
    if (self)
        emit changed();
}

// Replaces each target with the full copy carried by its change and returns the lines of the
// changes that took effect. A target that is no longer visible is skipped together with its task
// update and its line. Saving is left to the caller.
QStringList AppState::_applyChanges(WishPlan& plan, const QList<PlanChange>& changes, const DateTime& now,
                                    const QString& reason)
{
    // The plan must be snapshotted before the loop, which rewrites task titles and minutes.
    QList<QJsonObject> undo{_planUndoEntry(plan)};
    QStringList lines;
    for (const PlanChange& change : changes) {
        QString title;
        if (change.routine) {
            const qsizetype i = _indexOfVisibleRoutine(change.routine->id);
            if (i < 0)
                continue;
            undo.append(PlanUndoEntry::entrySnapshot(m_routines.at(i)));
            m_routines[i] = *change.routine;
            m_routines[i].dirty = true;
            m_routines[i].updatedAt = now;
            title = change.routine->title;
        } else {
            const qsizetype i = change.item ? _indexOfVisibleItem(change.item->id) : -1;
            if (i < 0)
                continue;
            undo.append(PlanUndoEntry::entrySnapshot(m_items.at(i)));
            m_items[i] = *change.item;
            m_items[i].dirty = true;
            m_items[i].updatedAt = now;
            // Items are rescheduled one by one here, whereas routine reminders are refreshed
            // together in _savePlanChange.
            _syncReminder(m_items.at(i));
            title = change.item->title;
        }
        // The plan's task keeps its own title and minutes, so both must follow the record; minutes
        // change only when the change gives them.
        for (PlanTask& task : plan.tasks) {
            if (task.key != change.taskKey)
                continue;
            task.title = title;
            if (change.minutes)
                task.minutes = *change.minutes;
        }
        lines.append(change.line);
    }
    // With three changes of which one target is gone, the summary joins two lines and undo holds
    // three entries: the plan and two records. If none applied, no revision is pushed and the
    // earlier undo step stays available.
    if (!lines.isEmpty())
        _pushRevision(plan, now, reason, lines.join(QStringLiteral("；")), std::move(undo));
    return lines;
}

QCoro::Task<void> AppState::applyPlanChanges(QString planId, QList<PlanChange> changes, QString reason)
{
    WishPlan* plan = _findPlan(planId);
    if (!plan || changes.isEmpty())
        co_return;
    const DateTime now = clockNow();
    _applyChanges(*plan, changes, now, reason);
    // The plan counts as reviewed even if every target was gone. No revision has marked it dirty
    // in that case, hence the separate _touchPlan.
    plan->lastReviewAt = now;
    plan->autoNoticeAt.reset();
    _touchPlan(*plan);
    co_await _savePlanChange();
}

namespace {

// Whole calendar days, so the item keeps its clock time across a daylight-saving change.
DateTime earlierByDays(const DateTime& when, qint64 days)
{
    // Day arithmetic must run on the local value to keep the wall clock, so a UTC time makes a
    // round trip and is returned as UTC again.
    return when.isUtc() ? when.toLocal().addDays(-days).toUtc() : when.addDays(-days);
}

} // namespace

// Starts the next phase early: takes the new phase dates from the engine, fits the plan's routines
// to them and pulls later items forward. Returns false with nothing changed when the plan is not
// active, today lies in no phase or the engine offers no advanced phases.
QCoro::Task<bool> AppState::advancePlanPhase(QString planId)
{
    WishPlan* plan = _findPlan(planId);
    if (!plan || !plan->isActive())
        co_return false;
    const DateTime now = clockNow();
    const QDate today = LogicalDay::dateOf(now);
    const std::optional<QList<PlanPhase>> phases = WishPlanEngine::advancedPhases(*plan, today);
    const std::optional<PlanPhase> current = plan->phaseOn(today);
    if (!phases || !current)
        co_return false;
    // The days left in the current phase. If it ends on the 20th and today is the 14th, shift is 6
    // and a later item set for the 25th moves to the 19th.
    const qint64 shift = today.daysTo(current->end);

    QList<QJsonObject> undo{_planUndoEntry(*plan)};
    for (Routine& routine : m_routines) {
        if (routine.deletedAt || !routine.planLink || routine.planLink->planId != planId)
            continue;
        const int index = routine.planLink->phase;
        const auto phase = std::find_if(phases->cbegin(), phases->cend(),
                                        [index](const PlanPhase& p) { return p.index == index; });
        // A routine whose dates already match stays clean and gets no undo entry.
        if (phase == phases->cend() || (routine.activeFrom == phase->start && routine.activeUntil == phase->end))
            continue;
        undo.append(PlanUndoEntry::entrySnapshot(routine));
        routine.activeFrom = phase->start;
        routine.activeUntil = phase->end;
        _touchRoutine(routine);
    }
    const QList<qsizetype> entries = m_itemPlanIndex.positionsOf(m_items, planId);
    for (qsizetype i : entries) {
        const Item& entry = m_items.at(i);
        // Left in place are finished items, the item with the project key, items of the current or
        // an earlier phase, and items without a date to move.
        if (entry.status == ItemStatus::done || entry.planLink->taskKey == PlanLink::projectTaskKey ||
            entry.planLink->phase <= current->index || (!entry.scheduledAt && !entry.deadline))
            continue;
        Item& item = m_items[i];
        undo.append(PlanUndoEntry::entrySnapshot(item));
        if (item.scheduledAt)
            item.scheduledAt = earlierByDays(*item.scheduledAt, shift);
        if (item.deadline)
            item.deadline = earlierByDays(*item.deadline, shift);
        _touchItem(item);
        _syncReminder(item);
    }

    plan->phases = *phases;
    // The next phase has index + 1 and the text counts from one, hence + 2: leaving index 0
    // announces phase 2.
    QString summary = QStringLiteral("提前 %1 天进入第 %2 阶段").arg(shift).arg(current->index + 2);
    for (const PlanPhase& phase : *phases) {
        if (phase.index == current->index + 1) {
            summary += u"「" + phase.title + u"」";
            break;
        }
    }
    _pushRevision(*plan, now, QStringLiteral("advance"), summary, std::move(undo));
    // Needs no further _touchPlan, since _pushRevision has just marked the plan dirty.
    plan->lastReviewAt = now;
    co_await _savePlanChange();
    co_return true;
}

bool AppState::showPlanEntryFor(const LifeGoal& wish) const
{
    if (wish.achievedAt)
        return false;
    // An open plan stays reachable when the feature is switched off; an achieved wish shows no
    // entry either way.
    return m_wishPlanEnabled || openPlanForWish(wish.id).has_value();
}

QJsonArray AppState::planTaskSpecs(const QString& planId) const
{
    const WishPlan* plan = _findPlan(planId);
    if (!plan)
        return {};
    return WishPlanEngine::taskSpecs(planItems(planId), *plan, planRoutines(planId));
}
