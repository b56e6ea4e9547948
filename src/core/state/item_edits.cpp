/*
 * Looks up an item by id, merges the changes into a copy and hands that to the state's update.
 */
#include "item_edits.h"

#include "state/app_state.h"

QCoro::Task<bool> changeStoredItem(AppState& state, QString itemId, ItemChanges changes)
{
    const std::optional<Item> stored = state.itemById(itemId);
    if (!stored)
        co_return false;
    const Item changed = stored->copyWith(changes);
    const bool taken = co_await state.updateItem(changed);
    co_return taken;
}
