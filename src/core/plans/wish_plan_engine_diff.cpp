/*
 * Compares a drafted plan with the running one and works out what would change, both as data to
 * apply and as lines of text for the user. diffDraft handles the phases first, because they fix
 * the first phase still open to change, and then pairs each remaining plan task with the draft
 * task of the same key. The steps all write into one PlanDraftDiff, so the order of calls is also
 * the order of the lines. Entries the user edited by hand are kept as they are. The remaining
 * functions turn the running tasks and recent feedback into JSON.
 */
#include "wish_plan_engine.h"

#include <QHash>
#include <QJsonObject>
#include <algorithm>

namespace {

// The limit itself still counts: feedback 14 days old is sent, 15 days old is not.
constexpr qint64 kFeedbackDaysWishPlanEngineDiff = 14;

// An entry without a plan link counts as not edited.
bool editedWishPlanEngineDiff(const std::optional<PlanLink>& link)
{
    return link && link->edited;
}

QString quotedWishPlanEngineDiff(const QString& title)
{
    return u"「" + title + u"」";
}

// Gives a pointer into the caller's list, so it holds only while that list lives unchanged. An
// unset id and an id without a record both give nullptr, and with duplicate ids the first record
// wins.
template <typename Record> const Record* findById(const QList<Record>& records, const std::optional<QString>& id)
{
    if (!id)
        return nullptr;
    const auto found =
        std::find_if(records.cbegin(), records.cend(), [&id](const Record& record) { return record.id == *id; });
    return found == records.cend() ? nullptr : &*found;
}

// Draft tasks by key in first-appearance order; a later task with a known key takes the earlier one's place.
class DraftTaskIndex final {
public:
    void put(const PlanDraftTask& task)
    {
        const auto known = m_position.constFind(task.key);
        if (known != m_position.cend()) {
            // Only the content is replaced, so the keys A, B, A give the second A followed by B.
            m_slots[*known] = task;
            return;
        }
        m_position.insert(task.key, m_slots.size());
        m_slots.append(task);
    }

    // Hands a task out once: the key stays known but its slot is emptied, so a second take of the
    // same key gives nullopt and rest() passes over it.
    std::optional<PlanDraftTask> take(const QString& key)
    {
        const auto known = m_position.constFind(key);
        if (known == m_position.cend())
            return std::nullopt;
        std::optional<PlanDraftTask> out = std::move(m_slots[*known]);
        // Moving from an optional leaves it engaged with a moved-from value; without the reset,
        // rest() would report that leftover as a new task.
        m_slots[*known].reset();
        return out;
    }

    // What was never taken, in index order.
    QList<PlanDraftTask> rest() const
    {
        QList<PlanDraftTask> out;
        for (const std::optional<PlanDraftTask>& slot : m_slots) {
            if (slot)
                out.append(*slot);
        }
        return out;
    }

private:
    QHash<QString, qsizetype> m_position;
    QList<std::optional<PlanDraftTask>> m_slots;
};

// Joins the plan's ended phases with the draft's phases that come after them. Ended phases come
// from the plan, whatever the draft says about them, and diff.fromPhase is left for diffDraft to
// filter tasks by.
void diffPhases(const PlanDraft& draft, const WishPlan& plan, QDate today, PlanDraftDiff& diff)
{
    std::optional<int> lastEnded;
    for (const PlanPhase& phase : plan.phases) {
        // A phase that ends today is still running and can be changed.
        if (phase.end < today) {
            diff.phases.append(phase);
            // Takes the highest index rather than the last one seen, so the result doesn't rest on
            // the phases being stored in order.
            lastEnded = std::max(lastEnded.value_or(phase.index), phase.index);
        }
    }
    // With phases 0 and 1 ended, changes start at phase 2; with none ended they start at 0.
    diff.fromPhase = lastEnded ? *lastEnded + 1 : 0;

    QList<PlanPhase> kept;
    for (const PlanPhase& phase : draft.phases) {
        if (phase.index >= diff.fromPhase)
            kept.append(phase);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const PlanPhase& a, const PlanPhase& b) { return a.index < b.index; });
    diff.phases.append(kept);

    const auto planPhase = [&plan](int index) -> const PlanPhase* {
        for (const PlanPhase& phase : plan.phases) {
            if (phase.index == index)
                return &phase;
        }
        return nullptr;
    };
    for (const PlanPhase& phase : std::as_const(kept)) {
        // Indexes count from 0, the text from 1.
        const QString n = QString::number(phase.index + 1);
        const QString title = quotedWishPlanEngineDiff(phase.title.trimmed());
        const PlanPhase* before = planPhase(phase.index);
        if (!before) {
            diff.lines.append(u"新增第 " + n + u" 阶段" + title + u"：" + WishPlanEngine::md(phase.start) + u"—" +
                              WishPlanEngine::md(phase.end));
        } else if (before->start != phase.start || before->end != phase.end) {
            // Only a later end reads as an extension; an earlier end, or a moved start alone, gets
            // the other wording.
            diff.lines.append(u"第 " + n + u" 阶段" + title + (before->end < phase.end ? u"延长到" : u"改到") + u" " +
                              WishPlanEngine::md(phase.end));
        }
    }
    // Looks the other way: a plan phase from fromPhase on that the draft no longer has is reported
    // as dropped.
    for (const PlanPhase& phase : plan.phases) {
        if (phase.index < diff.fromPhase)
            continue;
        const bool keptToo =
            std::any_of(kept.cbegin(), kept.cend(), [&phase](const PlanPhase& p) { return p.index == phase.index; });
        if (!keptToo)
            diff.lines.append(u"去掉第 " + QString::number(phase.index + 1) + u" 阶段" + quotedWishPlanEngineDiff(phase.title));
    }
}

// The rename that rides along with another change, so the new name is not lost from the line.
QString renamedTo(const QString& current, const QString& suggested)
{
    return current == suggested ? QString() : QString(u"，改名为" + quotedWishPlanEngineDiff(suggested));
}

// Settles one routine task against its draft counterpart. No counterpart means removal, unless the
// user edited the routine; then it stays and no line is written. A counterpart that differs goes
// into diff.changed, or for an edited routine only into a line that shows the suggestion.
void diffRoutineTask(const PlanTask& task, const Routine& routine, const std::optional<PlanDraftTask>& draft,
                     PlanDraftDiff& diff)
{
    const bool userEdited = editedWishPlanEngineDiff(routine.planLink);
    if (!draft) {
        if (!userEdited) {
            diff.removed.append(task);
            diff.lines.append(u"去掉" + quotedWishPlanEngineDiff(task.title));
        }
        return;
    }
    // A key that changed kind is left alone. Its draft task was already taken from the index, so
    // it isn't added as new either.
    if (draft->kind != PlanTaskKind::routine)
        return;
    // The old text takes its schedule from the routine as it stands now, but the minutes from the
    // task. Since texts are compared, only what they show can count as a new schedule: other
    // weekdays stored on a daily routine make no difference.
    const QString oldSpec = WishPlanEngine::routineSpec(routine.hour, routine.minute, task.minutes, routine.monthDay,
                                                        routine.recurrenceType, routine.weekdays);
    const QString newSpec = WishPlanEngine::draftSpec(*draft);
    const QString title = draft->title.trimmed();
    if (oldSpec == newSpec && routine.title == title && task.phase == draft->phase)
        return;
    if (userEdited) {
        diff.lines.append(quotedWishPlanEngineDiff(task.title) + u"你手动改过，保持不变（建议：" + newSpec + u"）");
        return;
    }
    diff.changed.append(PlanDraftDiff::Change{*draft, task});
    // Named by the title it has now: the user looks for that name in the list, not the suggested one.
    if (oldSpec == newSpec)
        diff.lines.append(quotedWishPlanEngineDiff(task.title) + u"改名为" + quotedWishPlanEngineDiff(title));
    else
        diff.lines.append(quotedWishPlanEngineDiff(task.title) + oldSpec + u" → " + newSpec + renamedTo(routine.title, title));
}

// Works like diffRoutineTask with one more rule: a finished item is neither removed nor changed.
void diffItemTask(const PlanTask& task, const Item& item, const std::optional<PlanDraftTask>& draft,
                  PlanDraftDiff& diff)
{
    const bool userEdited = editedWishPlanEngineDiff(item.planLink);
    const bool done = item.status == ItemStatus::done;
    if (!draft) {
        if (!userEdited && !done) {
            diff.removed.append(task);
            diff.lines.append(u"去掉" + quotedWishPlanEngineDiff(task.title));
        }
        return;
    }
    if (draft->kind != PlanTaskKind::item || done)
        return;
    // The scheduled time wins; the deadline stands in only when there is none.
    const OptDateTime& when = item.scheduledAt ? item.scheduledAt : item.deadline;
    // A draft without a date asks for no move, so it counts as the same date. When this is false
    // the draft therefore has a date, which the dereference further down relies on.
    const bool sameDate = !draft->date || (when && WishPlanEngine::day(*when) == *draft->date);
    const QString title = draft->title.trimmed();
    if (sameDate && item.title == title && task.phase == draft->phase)
        return;
    if (userEdited) {
        diff.lines.append(quotedWishPlanEngineDiff(task.title) + u"你手动改过，保持不变");
        return;
    }
    diff.changed.append(PlanDraftDiff::Change{*draft, task});
    if (sameDate)
        diff.lines.append(quotedWishPlanEngineDiff(task.title) + u"改名为" + quotedWishPlanEngineDiff(title));
    else
        diff.lines.append(quotedWishPlanEngineDiff(task.title) + u"改到 " + WishPlanEngine::md(*draft->date) +
                          (draft->milestone ? u"前" : u"") + renamedTo(item.title, title));
}

// Keeps days 1 to 7, once each and in rising order: 5, 1, 9, 5 becomes 1, 5.
QJsonArray distinctWeekdays(const QList<int>& weekdays)
{
    QList<int> days;
    for (int weekday : weekdays) {
        if (weekday >= 1 && weekday <= 7 && !days.contains(weekday))
            days.append(weekday);
    }
    std::sort(days.begin(), days.end());
    QJsonArray out;
    for (int weekday : std::as_const(days))
        out.append(weekday);
    return out;
}

} // namespace

PlanDraftDiff WishPlanEngine::diffDraft(const PlanDraft& draft, const QList<Item>& items, const WishPlan& plan,
                                        const QList<Routine>& routines, QDate today)
{
    PlanDraftDiff diff;
    diffPhases(draft, plan, today, diff);

    DraftTaskIndex index;
    for (const PlanDraftTask& task : draft.tasks) {
        // Draft tasks placed in an ended phase are ignored, and the plan's own tasks there are
        // skipped below, so the past is neither added to nor removed from.
        if (task.phase >= diff.fromPhase)
            index.put(task);
    }
    for (const PlanTask& task : plan.tasks) {
        if (task.phase < diff.fromPhase)
            continue;
        // Taken out even when the task's entry is gone: such a draft task is dropped, not added.
        const std::optional<PlanDraftTask> counterpart = index.take(task.key);
        if (task.kind == PlanTaskKind::routine) {
            if (const Routine* routine = findById(routines, task.refId))
                diffRoutineTask(task, *routine, counterpart, diff);
        } else if (const Item* item = findById(items, task.refId)) {
            diffItemTask(task, *item, counterpart, diff);
        }
    }
    // Whatever no plan task claimed is new. This has to follow the loop above, or every draft task
    // in the index would be listed as added.
    for (const PlanDraftTask& task : index.rest()) {
        diff.lines.append(u"新增" + quotedWishPlanEngineDiff(task.title.trimmed()) + u"：" + draftSpec(task));
        diff.added.append(task);
    }
    return diff;
}

// Both sides of a comparison go through this function, so equal schedules give equal text. Only
// the fields the recurrence uses appear, and minutes below 1 are left out: monthly on day 5 for 20
// minutes gives 每月 5 号, the time, then · 20 分钟.
QString WishPlanEngine::routineSpec(int hour, int minute, int minutes, int monthDay, RecurrenceType recurrence,
                                    const QList<int>& weekdays)
{
    QString days;
    switch (recurrence) {
    case RecurrenceType::monthly:
        days = u"每月 " + QString::number(monthDay) + u" 号";
        break;
    case RecurrenceType::weekly:
        days = weekdaysText(weekdays);
        break;
    case RecurrenceType::daily:
        days = QStringLiteral("每天");
        break;
    }
    QString out = days + u" " + hm(hour, minute);
    if (minutes >= 1)
        out += u" · " + QString::number(minutes) + u" 分钟";
    return out;
}

QString WishPlanEngine::draftSpec(const PlanDraftTask& task)
{
    if (task.kind == PlanTaskKind::routine)
        return routineSpec(task.time.hour(), task.time.minute(), task.minutes, task.monthDay, task.recurrence,
                           task.weekdays);
    if (!task.date)
        return task.milestone ? QStringLiteral("里程碑") : QStringLiteral("一次");
    return md(*task.date) + (task.milestone ? u"前（里程碑）" : u"");
}

// Describes the tasks as they stand: title and schedule come from the routine or item, while key,
// phase and minutes come from the plan task. Tasks whose entry can't be found are left out; those
// of ended phases are included.
QJsonArray WishPlanEngine::taskSpecs(const QList<Item>& items, const WishPlan& plan, const QList<Routine>& routines)
{
    QJsonArray out;
    for (const PlanTask& task : plan.tasks) {
        if (task.kind == PlanTaskKind::routine) {
            const Routine* routine = findById(routines, task.refId);
            if (!routine)
                continue;
            out.append(QJsonObject{
                {QStringLiteral("key"), task.key},
                {QStringLiteral("kind"), enumName(PlanTaskKind::routine)},
                {QStringLiteral("phase"), task.phase},
                {QStringLiteral("title"), routine->title},
                {QStringLiteral("minutes"), task.minutes},
                {QStringLiteral("recurrence"), enumName(routine->recurrenceType)},
                {QStringLiteral("weekdays"), distinctWeekdays(routine->weekdays)},
                {QStringLiteral("monthDay"), routine->monthDay},
                {QStringLiteral("time"), hm(routine->hour, routine->minute)},
                {QStringLiteral("edited"), editedWishPlanEngineDiff(routine->planLink)},
            });
            continue;
        }
        const Item* item = findById(items, task.refId);
        if (!item)
            continue;
        QJsonObject entry{
            {QStringLiteral("key"), task.key},
            {QStringLiteral("kind"), enumName(PlanTaskKind::item)},
            {QStringLiteral("phase"), task.phase},
            {QStringLiteral("title"), item->title},
            {QStringLiteral("minutes"), task.minutes},
            {QStringLiteral("milestone"), task.milestone},
            {QStringLiteral("done"), item->status == ItemStatus::done},
            {QStringLiteral("edited"), editedWishPlanEngineDiff(item->planLink)},
        };
        // Without a scheduled time or deadline the date key is absent rather than null.
        if (const OptDateTime& when = item->scheduledAt ? item->scheduledAt : item->deadline)
            entry.insert(QStringLiteral("date"), day(*when).toString(Qt::ISODate));
        out.append(entry);
    }
    return out;
}

// Sends one entry per task key: the newest by time, placed where the key first appeared among the
// recent feedback. QHash has no fixed order, so the separate list keeps the output steady.
QJsonArray WishPlanEngine::feedbackPayload(const WishPlan& plan, const DateTime& now)
{
    const QDate today = day(now);
    QStringList order;
    QHash<QString, PlanFeedback> newest;
    for (const PlanFeedback& entry : plan.feedback) {
        if (daysBetween(day(entry.at), today) > kFeedbackDaysWishPlanEngineDiff)
            continue;
        // On equal times the entry listed first stays, as only a strictly later one replaces it.
        const auto known = newest.find(entry.taskKey);
        if (known == newest.end()) {
            order.append(entry.taskKey);
            newest.insert(entry.taskKey, entry);
        } else if (known->at < entry.at) {
            *known = entry;
        }
    }
    QJsonArray out;
    for (const QString& key : std::as_const(order))
        out.append(
            QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("kind"), enumName(newest.value(key).kind)}});
    return out;
}
