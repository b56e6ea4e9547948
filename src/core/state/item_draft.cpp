/*
 * Carries an item's values into an editable draft and back into the state. The draft's methods
 * change memory only; the two coroutines at the end do the writing. A new item is stored in
 * several awaited steps, while an edit is merged into one update, with the status sent separately.
 * Both hold the draft by value and check after their awaits that the state still exists before
 * using it again.
 */
#include "item_draft.h"

#include "items/item_times.h"
#include "state/app_state.h"
#include "state/item_edits.h"

#include <QPointer>

const QList<ReminderPreset>& reminderPresets()
{
    // Built on the first call and kept, so the returned reference stays valid between calls.
    static const QList<ReminderPreset> presets{
        {QStringLiteral("排期时"), Item::anchorSchedule, 0},
        {QStringLiteral("提前 10 分钟"), Item::anchorSchedule, 10},
        {QStringLiteral("截止前 1 小时"), Item::anchorDeadline, 60},
    };
    return presets;
}

ItemDraft ItemDraft::of(const Item& item)
{
    ItemDraft draft;
    draft.title = item.title;
    draft.note = item.note.value_or(QString());
    draft.deadline = item.deadline;
    draft.remindAt = item.remindAt;
    draft.remindAnchor = item.remindAnchor;
    draft.remindLeadMinutes = item.remindLeadMinutes;
    draft.scheduledAt = item.scheduledAt;
    draft.status = item.status;
    draft.quadrant = item.quadrant;
    draft.tags = item.tags;
    // A relative reminder needs the time it counts from. A deadline anchor with a lead of 60 but
    // no deadline becomes no anchor and lead 0, while remindAt is kept as copied.
    const bool dangling = (draft.remindAnchor == Item::anchorSchedule && !draft.scheduledAt) ||
                          (draft.remindAnchor == Item::anchorDeadline && !draft.deadline);
    if (dangling) {
        draft.remindAnchor.reset();
        draft.remindLeadMinutes = 0;
    }
    return draft;
}

void ItemDraft::clearDeadline()
{
    deadline.reset();
    // Only a reminder counted from the deadline goes with it; an absolute one or one tied to the
    // schedule stays.
    if (remindAnchor == Item::anchorDeadline) {
        remindAnchor.reset();
        remindLeadMinutes = 0;
    }
}

void ItemDraft::clearSchedule()
{
    scheduledAt.reset();
    // The same rule as in clearDeadline(), for reminders counted from the schedule.
    if (remindAnchor == Item::anchorSchedule) {
        remindAnchor.reset();
        remindLeadMinutes = 0;
    }
}

void ItemDraft::setRemindAt(const DateTime& time)
{
    remindAt = time;
    remindAnchor.reset();
    remindLeadMinutes = 0;
}

void ItemDraft::clearReminder()
{
    remindAt.reset();
    remindAnchor.reset();
    remindLeadMinutes = 0;
}

bool ItemDraft::presetEnabled(const ReminderPreset& preset) const
{
    // Any anchor other than the schedule is judged by the deadline.
    return preset.anchor == Item::anchorSchedule ? scheduledAt.has_value() : deadline.has_value();
}

bool ItemDraft::presetSelected(const ReminderPreset& preset) const
{
    // An unset anchor equals no string, so a draft without a reminder does not match the first
    // preset although both have lead 0.
    return remindAnchor == preset.anchor && remindLeadMinutes == preset.leadMinutes;
}

void ItemDraft::applyPreset(const ReminderPreset& preset)
{
    if (!presetEnabled(preset))
        return;
    remindAnchor = preset.anchor;
    remindLeadMinutes = preset.leadMinutes;
    remindAt.reset();
}

bool ItemDraft::addTag(const QString& text)
{
    const QString tag = text.trimmed();
    if (tag.isEmpty())
        return false;
    // A duplicate is skipped but still returns true, so the caller empties the input for it as
    // well.
    if (!tags.contains(tag))
        tags.append(tag);
    return true;
}

QString ItemDraft::reminderText() const
{
    if (remindAnchor) {
        // remindSummary() belongs to Item, so a throwaway item carries the anchor and lead to it;
        // its blank ids and times are fillers.
        Item phrase{QString(), QString(), DateTime(), DateTime()};
        phrase.remindAnchor = remindAnchor;
        phrase.remindLeadMinutes = remindLeadMinutes;
        return phrase.remindSummary();
    }
    if (remindAt)
        return monthDayTime(*remindAt);
    return QStringLiteral("未设置");
}

OptDateTime ItemDraft::reminderPickStart() const
{
    // A reminder set by applyPreset() has no remindAt, so the pick then starts from the deadline
    // if there is one, even when the anchor is the schedule.
    if (remindAt)
        return remindAt;
    if (deadline)
        return deadline;
    return scheduledAt;
}

QCoro::Task<Item> addItemFromDraft(AppState& state, ItemDraft draft, std::optional<QString> parentId)
{
    // The state is held by reference and may be destroyed during an await, so this pointer is
    // tested after each one before the state is used again.
    QPointer<AppState> guard(&state);
    NewItemFields fields;
    const QString note = draft.note.trimmed();
    if (!note.isEmpty())
        fields.note = note;
    fields.parentId = parentId;
    fields.quadrant = draft.quadrant;
    fields.deadline = draft.deadline;
    fields.remindAt = draft.remindAt;
    fields.tags = draft.tags;
    const QString title = draft.title.trimmed();
    Item item = co_await state.addItem(title, fields);
    // An empty id means the item was refused, so there is nothing for the later steps to change.
    if (!guard || item.id.isEmpty())
        co_return item;
    const QString id = item.id;
    if (draft.remindAnchor) {
        ItemChanges changes;
        changes.remindAnchor = draft.remindAnchor;
        changes.remindLeadMinutes = draft.remindLeadMinutes;
        // Clearing the absolute time along with setting the anchor keeps the stored reminder to
        // one kind.
        changes.clearRemind = true;
        co_await changeStoredItem(state, id, changes);
        if (!guard)
            co_return item;
    }
    if (draft.scheduledAt) {
        const OptDateTime when = draft.scheduledAt;
        co_await state.scheduleItem(id, when);
        if (!guard)
            co_return item;
    }
    // Other statuses cause no write here.
    if (draft.status == ItemStatus::doing) {
        co_await state.setStatus(id, ItemStatus::doing);
        if (!guard)
            co_return item;
    }
    // Read again to include what the later steps changed; the item from the first step stands in
    // if the id is no longer found.
    co_return state.itemById(id).value_or(item);
}

QCoro::Task<bool> applyDraftToStoredItem(AppState& state, ItemDraft draft, QString itemId)
{
    const std::optional<Item> stored = state.itemById(itemId);
    if (!stored)
        co_return false;
    ItemChanges changes;
    changes.title = draft.title.trimmed();
    const QString note = draft.note.trimmed();
    if (note.isEmpty())
        changes.clearNote = true;
    else
        changes.note = note;
    // Each optional travels with a clear flag that is its opposite: a removed deadline gives an
    // empty deadline and clearDeadline true, so removal is asked for explicitly rather than
    // looking like an untouched field.
    changes.deadline = draft.deadline;
    changes.clearDeadline = !draft.deadline;
    changes.remindAt = draft.remindAt;
    changes.clearRemind = !draft.remindAt;
    changes.remindAnchor = draft.remindAnchor;
    changes.clearRemindAnchor = !draft.remindAnchor;
    changes.remindLeadMinutes = draft.remindLeadMinutes;
    changes.scheduledAt = draft.scheduledAt;
    changes.clearScheduled = !draft.scheduledAt;
    changes.quadrant = draft.quadrant;
    changes.tags = draft.tags;
    QPointer<AppState> guard(&state);
    const bool taken = co_await state.updateItem(stored->copyWith(changes));
    if (!guard || !taken)
        co_return false;
    // The status is not among the changes above, so it is sent by itself, after the update was
    // taken. It is compared with the copy read at the start, and its outcome does not alter the
    // result.
    if (draft.status != stored->status)
        co_await state.setStatus(itemId, draft.status);
    co_return true;
}
