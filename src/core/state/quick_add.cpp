/*
 * Turns a typed line into a stored item and lets its times be changed afterwards. quickAddItem
 * parses the text, fills in a default time and returns the stored item with what was parsed; the
 * other two take that item's id and pass changeStoredItem a set of changes that names only the
 * times.
 */
#include "quick_add.h"

#include "items/item_times.h"
#include "state/app_state.h"
#include "state/item_edits.h"

QCoro::Task<std::optional<QuickAddResult>> quickAddItem(AppState& state, QString text, std::optional<QDate> day)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    ParsedQuickInput parsed = NlDateParser::parse(trimmed, day);
    NewItemFields fields;
    fields.deadline = parsed.deadline;
    fields.scheduledAt = parsed.scheduledAt;
    if (!fields.scheduledAt && day)
        fields.scheduledAt = atNineOn(*day);
    // A line that is nothing but a time leaves no title, so the typed text itself becomes the
    // title.
    const QString title = parsed.title.trimmed().isEmpty() ? trimmed : parsed.title;
    // Named arguments and results only: g++ 12 destroys a temporary made inside a co_await expression twice.
    const Item item = co_await state.addItem(title, fields);
    // An empty id means that the state added nothing.
    if (item.id.isEmpty())
        co_return std::nullopt;
    std::optional<QuickAddResult> result = QuickAddResult{item, parsed};
    co_return result;
}

QCoro::Task<void> clearQuickAddTimes(AppState& state, QString itemId)
{
    ItemChanges changes;
    changes.clearDeadline = true;
    changes.clearScheduled = true;
    co_await changeStoredItem(state, itemId, changes);
}

QCoro::Task<void> switchQuickAddTime(AppState& state, QString itemId, DateTime time, bool toDeadline)
{
    ItemChanges changes;
    if (toDeadline) {
        changes.deadline = time;
        changes.clearScheduled = true;
    } else {
        changes.scheduledAt = time;
        changes.clearDeadline = true;
    }
    co_await changeStoredItem(state, itemId, changes);
}
