/*
 * Takes back the newest revision of a plan by replaying its undo entries. A snapshot is written
 * over the current record, while a record the revision created is marked deleted. The result is
 * stored as a revision of its own without undo entries, so a second undo is refused. The phase
 * marker and routine switches are then worked out again from the restored phases, and everything
 * is saved together.
 */
#include "app_state.h"
#include "models/wish_plan_undo.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

bool AppState::canUndoPlanRevision(const QString& planId) const
{
    const WishPlan* plan = _findPlan(planId);
    return plan && !plan->history.isEmpty() && !plan->history.last().undo.isEmpty();
}

QCoro::Task<bool> AppState::undoLastPlanRevision(QString planId)
{
    if (!canUndoPlanRevision(planId))
        co_return false;
    WishPlan* plan = _findPlan(planId);
    const DateTime now = clockNow();
    const QDate today = LogicalDay::dateOf(now);
    // A copy, because the summary is still needed after removeLast() has dropped the revision from
    // the history.
    const PlanRevision undone = plan->history.last();

    for (const QJsonObject& json : undone.undo) {
        // An entry that cannot be read is skipped and the others still apply.
        const std::optional<PlanUndoEntry> entry = PlanUndoEntry::read(json);
        if (!entry)
            continue;
        if (entry->entity == PlanUndoEntity::plan) {
            const PlanShapeSnapshot& shape = *entry->plan;
            plan->phases = shape.phases;
            plan->tasks = shape.tasks;
            // A snapshot lacking one of these optional fields leaves the plan's present value
            // alone.
            if (shape.summary)
                plan->summary = *shape.summary;
            if (shape.targetDate)
                plan->targetDate = *shape.targetDate;
            if (shape.weeklyBudgetMinutes)
                plan->weeklyBudgetMinutes = *shape.weeklyBudgetMinutes;
        } else if (entry->entity == PlanUndoEntity::routine) {
            if (entry->created) {
                const qsizetype i = _indexOfStoredRoutine(entry->id);
                // A routine already deleted keeps its first deletion time.
                if (i < 0 || m_routines.at(i).deletedAt)
                    continue;
                m_routines[i].deletedAt = now;
                _touchRoutine(m_routines[i]);
                _cancelRoutineReminders(entry->id);
                continue;
            }
            Routine routine = *entry->routine;
            routine.dirty = true;
            routine.updatedAt = now;
            if (const qsizetype i = _indexOfStoredRoutine(routine.id); i >= 0)
                m_routines[i] = std::move(routine);
            else
                m_routines.append(std::move(routine));
        } else {
            if (entry->created) {
                const qsizetype i = _indexOfStoredItem(entry->id);
                if (i < 0 || m_items.at(i).deletedAt)
                    continue;
                m_items[i].deletedAt = now;
                _touchItem(m_items[i]);
                _syncReminder(m_items.at(i));
                continue;
            }
            const Item& before = *entry->item;
            // The lookup also finds deleted items, so one deleted since is overwritten in its own
            // slot and not appended as a second record with the same id.
            const qsizetype i = _indexOfStoredItem(before.id);
            Item result = before;
            // An item finished since keeps its completion; only what the revision moved goes back.
            if (i >= 0 && !m_items.at(i).deletedAt && m_items.at(i).status == ItemStatus::done) {
                result = m_items.at(i);
                result.title = before.title;
                result.scheduledAt = before.scheduledAt;
                result.deadline = before.deadline;
                result.planLink = before.planLink;
            }
            result.dirty = true;
            result.updatedAt = now;
            if (i >= 0)
                m_items[i] = std::move(result);
            else
                m_items.append(std::move(result));
            _syncReminder(i >= 0 ? m_items.at(i) : m_items.last());
        }
    }

    // The version rises even though the content goes back: undoing version 5 replaces that
    // revision with version 6.
    ++plan->version;
    plan->history.removeLast();
    plan->history.append(
        PlanRevision{plan->version, now, QStringLiteral("undo"), u"撤销了：" + undone.summary, {}});
    plan->autoNoticeAt.reset();
    // Must follow the loop, as both this marker and the routine switches depend on what it
    // restored.
    plan->activatedPhase = _phaseMarker(*plan, today);
    _touchPlan(*plan);
    _switchPlanRoutines(*plan, today);
    co_await _savePlanChange();
    co_return true;
}
