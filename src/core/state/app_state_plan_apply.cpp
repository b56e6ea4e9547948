/*
 * Turns a drafted plan into stored changes: it diffs the draft against the plan's current items
 * and routines, then deletes, edits and creates entries to match and rebuilds the plan's task
 * list. The work has two stages. The first builds trial entries and checks that they fit, and
 * writes nothing, so a refusal leaves the lists as they were. The second writes to the lists while
 * an undo recorder gathers a snapshot of each entry ahead of its first change, and the revision
 * pushed near the end takes that record. Saving comes last, once lists and plan agree.
 */
#include "app_state.h"
#include "models/wish_plan_undo.h"
#include "plans/wish_plan_engine.h"
#include "utils/clock.h"
#include "utils/ids.h"
#include "utils/logical_day.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <algorithm>

namespace {

// The phase of a task's index among the merged phases; the last one when none has that index.
const PlanPhase& phaseFor(const QList<PlanPhase>& phases, int index)
{
    // The list must not be empty, because the fallback reads its last element. The result refers
    // into the list, so the list has to outlive it. With phases indexed 0, 1 and 2, a task that
    // asks for 5 gets phase 2.
    const auto found =
        std::find_if(phases.cbegin(), phases.cend(), [index](const PlanPhase& phase) { return phase.index == index; });
    return found == phases.cend() ? phases.last() : *found;
}

// Copies each weekday the first time it is met and then sorts, so 5, 1, 5 becomes 1, 5.
QList<int> distinctAscendingAppStatePlanApply(const QList<int>& weekdays)
{
    QList<int> out;
    for (int day : weekdays) {
        if (!out.contains(day))
            out.append(day);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The first free key: the key itself, else the key with "_2", "_3" and so on.
QString uniqueKey(const QString& key, const QSet<QString>& used)
{
    if (!used.contains(key))
        return key;
    // With "run" and "run_2" taken, n = 2 fails and n = 3 gives "run_3". The result is not added
    // to the used set; the caller must do that before asking for the next key.
    for (int n = 2;; ++n) {
        const QString candidate = key + u'_' + QString::number(n);
        if (!used.contains(candidate))
            return candidate;
    }
}

// The undo list of one revision: each entry snapshot is taken once, before the entry's first change.
class UndoRecorder final {
public:
    // The plan's own state is the first entry, so it has to be captured before the plan is
    // altered.
    explicit UndoRecorder(QJsonObject planShape) { m_entries.append(std::move(planShape)); }

    // Must be called before the item is written to. A later call for the same item adds nothing,
    // so the snapshot keeps the state from before the whole revision and not one from halfway
    // through it.
    void record(const Item& item)
    {
        if (first(u"i:" + item.id))
            m_entries.append(PlanUndoEntry::entrySnapshot(item));
    }
    void record(const Routine& routine)
    {
        if (first(u"r:" + routine.id))
            m_entries.append(PlanUndoEntry::entrySnapshot(routine));
    }
    // A created entry has no earlier state to snapshot, so only its kind and id are noted.
    void created(PlanUndoEntity entity, const QString& id)
    {
        m_entries.append(PlanUndoEntry::createdEntry(entity, id));
    }
    // Moves the list out, so call it once, after the last change has been recorded.
    QList<QJsonObject> take() { return std::move(m_entries); }

private:
    // True only the first time a key is seen. The "i:" and "r:" prefixes keep an item and a
    // routine apart even if their ids are equal.
    bool first(const QString& key)
    {
        if (m_seen.contains(key))
            return false;
        m_seen.insert(key);
        return true;
    }

    QList<QJsonObject> m_entries;
    QSet<QString> m_seen;
};

} // namespace

// Returns the diff's lines, or an empty list when nothing was applied. The parameters are taken by
// value because the coroutine can suspend while the caller's own arguments go away.
QCoro::Task<QStringList> AppState::applyPlanDraft(QString planId, PlanDraft draft, QString reason, QDate targetDate,
                                                  int weeklyBudgetMinutes)
{
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return {};
    // Looked up after the wait above, and no further suspension comes before the final save, so
    // the pointer is not held across a point where other code could change the plans.
    WishPlan* plan = _findPlan(planId);
    if (!plan)
        co_return QStringList();
    // One reading of the clock serves the whole revision, so the deletions, new entries and review
    // time share the same moment.
    const DateTime now = clockNow();
    const QDate today = LogicalDay::dateOf(now);
    const PlanDraftDiff diff = WishPlanEngine::diffDraft(draft, planItems(planId), *plan, planRoutines(planId), today);
    // Also guards phaseFor, which cannot take an empty list.
    if (diff.phases.isEmpty())
        co_return QStringList();
    // A change that would take a list past what the program holds is refused whole; the window says which. Its
    // entries are weighed as made below, under a project item (one more when the plan has none).
    QList<Routine> addedRoutines;
    QList<Item> addedItems;
    // A temporary parent id for the trial items. These are only weighed; the stored entries are
    // built again further down with their real container.
    const QString projectId = newUuidV4();
    for (const PlanDraftTask& task : diff.added) {
        const PlanPhase& phase = phaseFor(diff.phases, task.phase);
        if (task.kind == PlanTaskKind::routine)
            addedRoutines.append(_newPlanRoutine(task, phase, planId, plan->wishId, today, now, plan->isActive()));
        else
            addedItems.append(_newPlanItem(task, phase, planId, plan->wishId, projectId, now));
    }
    // The plan's project holds its items.
    const auto project = std::find_if(m_items.cbegin(), m_items.cend(), [&planId](const Item& item) {
        return !item.deletedAt && item.planLink && item.planLink->planId == planId &&
               item.planLink->taskKey == PlanLink::projectTaskKey;
    });
    // Counted before the project is appended to the same list, so the project is not taken for one
    // of its own sub-items.
    const qsizetype addedSubItems = addedItems.size();
    if (addedSubItems > 0 &&
        !(project != m_items.cend() ? _roomUnder(project->id, addedSubItems) : _subItemsFit(0, addedSubItems)))
        co_return QStringList();
    if (const std::optional<LifeGoal> wish = lifeGoalById(plan->wishId); wish && !addedItems.isEmpty())
        addedItems.append(_newPlanProject(*wish, planId, now));
    // The last check that can refuse the draft. From here on the lists are written to, so any new
    // condition for refusal belongs above this line.
    if (!_takesAll(addedRoutines) || !_takesAll(addedItems))
        co_return QStringList();

    // Indices, never references: the lists grow below.
    UndoRecorder undo(_planUndoEntry(*plan));
    QSet<QString> removedKeys;
    for (const PlanTask& task : diff.removed) {
        // Noted before the entry is looked up, so the task leaves the plan even if it has no entry
        // or the entry is no longer visible.
        removedKeys.insert(task.key);
        if (!task.refId)
            continue;
        if (task.kind == PlanTaskKind::routine) {
            const qsizetype i = _indexOfVisibleRoutine(*task.refId);
            if (i < 0)
                continue;
            undo.record(m_routines.at(i));
            // The entry stays in the list with a deletion time, which keeps the positions of the
            // others unchanged.
            m_routines[i].deletedAt = now;
            _touchRoutine(m_routines[i]);
            _cancelRoutineReminders(*task.refId);
        } else {
            const qsizetype i = _indexOfVisibleItem(*task.refId);
            if (i < 0)
                continue;
            undo.record(m_items.at(i));
            m_items[i].deletedAt = now;
            _touchItem(m_items[i]);
            _syncReminder(m_items.at(i));
        }
    }

    // New versions of changed tasks, by their existing key. The plan's list is rebuilt from them
    // later, so each task keeps its place.
    QHash<QString, PlanTask> replacements;
    for (const PlanDraftDiff::Change& change : diff.changed) {
        const PlanPhase& phase = phaseFor(diff.phases, change.after.phase);
        const QString title = change.after.title.trimmed();
        // Skipping here, or below when the entry is no longer visible, also skips the replacement,
        // so the plan keeps that task as it was.
        if (!change.before.refId)
            continue;
        if (change.before.kind == PlanTaskKind::routine) {
            const qsizetype i = _indexOfVisibleRoutine(*change.before.refId);
            if (i < 0)
                continue;
            undo.record(m_routines.at(i));
            Routine& routine = m_routines[i];
            routine.title = title;
            routine.recurrenceType = change.after.recurrence;
            // An empty list leaves the present weekdays in place.
            if (!change.after.weekdays.isEmpty())
                routine.weekdays = distinctAscendingAppStatePlanApply(change.after.weekdays);
            routine.monthDay = change.after.monthDay;
            routine.hour = change.after.time.hour();
            routine.minute = change.after.time.minute();
            if (routine.planLink)
                routine.planLink = routine.planLink->copyWith(phase.index);
            _touchRoutine(routine);
        } else {
            const qsizetype i = _indexOfVisibleItem(*change.before.refId);
            if (i < 0)
                continue;
            undo.record(m_items.at(i));
            Item& item = m_items[i];
            item.title = title;
            // A milestone, or an item without a scheduled time, gets a deadline at 23:59 of the
            // new day. Any other item keeps its hour and minute: one set for 07:30 on the 3rd and
            // moved to the 5th is scheduled for 07:30 on the 5th.
            if (const std::optional<QDate>& date = change.after.date) {
                if (change.before.milestone || !item.scheduledAt)
                    item.deadline = DateTime::local(*date, QTime(23, 59));
                else
                    item.scheduledAt =
                        DateTime::local(*date, QTime(item.scheduledAt->hour(), item.scheduledAt->minute()));
            }
            if (item.planLink)
                item.planLink = item.planLink->copyWith(phase.index);
            _touchItem(item);
            _syncReminder(item);
        }
        // Key, kind, entry id and milestone flag come from the task before the change, while
        // title, phase and minutes come from the draft. The key must stay the same, since the
        // entry's link refers to the task by it.
        replacements.insert(change.before.key,
                            PlanTask{change.before.key, change.before.kind, phase.index, title, change.before.refId,
                                     change.after.minutes, change.before.milestone});
    }

    // The plan's tasks still include the ones being removed, so a new task cannot take over a key
    // that is retired in this same revision.
    QSet<QString> usedKeys;
    for (const PlanTask& task : std::as_const(plan->tasks))
        usedKeys.insert(task.key);
    const bool activate = plan->isActive();
    const QString wishId = plan->wishId;
    QList<PlanTask> addedTasks;
    for (const PlanDraftTask& draftTask : diff.added) {
        const QString key = uniqueKey(draftTask.key, usedKeys);
        usedKeys.insert(key);
        // The key is settled before the entry is built, so the entry and its plan task are made
        // from the same one.
        const PlanDraftTask task = key == draftTask.key ? draftTask : draftTask.withKey(key);
        const PlanPhase& phase = phaseFor(diff.phases, task.phase);
        QString refId;
        if (task.kind == PlanTaskKind::routine) {
            const Routine routine = _newPlanRoutine(task, phase, planId, wishId, today, now, activate);
            refId = routine.id;
            m_routines.append(routine);
            undo.created(PlanUndoEntity::routine, refId);
        } else {
            // Searched anew for each item, because the list may have gained a container in an
            // earlier pass.
            std::optional<QString> containerId;
            for (const Item& item : std::as_const(m_items)) {
                if (!item.deletedAt && item.planLink && item.planLink->planId == planId &&
                    item.planLink->taskKey == PlanLink::projectTaskKey) {
                    containerId = item.id;
                    break;
                }
            }
            // Without a container one is made from the wish. If the wish cannot be found either,
            // the item is created with no container id.
            if (!containerId) {
                if (const std::optional<LifeGoal> wish = lifeGoalById(wishId)) {
                    const Item container = _newPlanProject(*wish, planId, now);
                    containerId = container.id;
                    m_items.append(container);
                    undo.created(PlanUndoEntity::item, container.id);
                }
            }
            const Item item = _newPlanItem(task, phase, planId, wishId, containerId, now);
            refId = item.id;
            m_items.append(item);
            undo.created(PlanUndoEntity::item, refId);
            _syncReminder(item);
        }
        addedTasks.append(
            PlanTask{key, task.kind, phase.index, task.title.trimmed(), refId, task.minutes, task.milestone});
    }

    QList<PlanTask> tasks;
    for (const PlanTask& task : std::as_const(plan->tasks)) {
        if (removedKeys.contains(task.key))
            continue;
        // Falls back to the existing task when there is no replacement. Kept tasks hold their
        // order and the new ones follow them.
        tasks.append(replacements.value(task.key, task));
    }
    tasks.append(addedTasks);
    plan->tasks = std::move(tasks);
    plan->phases = diff.phases;

    // The routines of replaceable phases follow their phase's new range.
    for (Routine& routine : m_routines) {
        // Phases before fromPhase are not replaceable, so their routines keep their dates.
        if (routine.deletedAt || !routine.planLink || routine.planLink->planId != planId ||
            routine.planLink->phase < diff.fromPhase)
            continue;
        const PlanPhase& phase = phaseFor(diff.phases, routine.planLink->phase);
        // Skipping routines whose range already fits keeps them out of the undo list and leaves
        // them untouched.
        if (routine.activeFrom == phase.start && routine.activeUntil == phase.end)
            continue;
        undo.record(routine);
        routine.activeFrom = phase.start;
        routine.activeUntil = phase.end;
        _touchRoutine(routine);
    }

    const QString summary = draft.summary.trimmed();
    if (!summary.isEmpty())
        plan->summary = summary;
    // The target is not allowed to fall before the plan's end: a target of 10 June with an end of
    // 20 June becomes 20 June. It is worked out after the new phases are set.
    plan->targetDate = std::max(targetDate, plan->endDate());
    // Zero or less means that the present budget stays.
    if (weeklyBudgetMinutes > 0)
        plan->weeklyBudgetMinutes = weeklyBudgetMinutes;
    // Comes after the last record call, since take empties the recorder.
    _pushRevision(*plan, now, reason,
                  diff.lines.isEmpty() ? QStringLiteral("重新排了计划") : diff.lines.join(QStringLiteral("；")),
                  undo.take());
    plan->activatedPhase = _phaseMarker(*plan, today);
    plan->lastReviewAt = now;
    plan->autoNoticeAt.reset();
    _switchPlanRoutines(*plan, today);

    co_await _savePlanChange();
    co_return diff.lines;
}
