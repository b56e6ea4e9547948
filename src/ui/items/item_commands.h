#pragma once

#include "models/item.h"

#include <QCoroTask>

class AppState;
class QWidget;

// The delete command of item rows: an item of a live wish plan goes to the plan's own choice; any other
// is confirmed ("删除事项"), moved to the trash with its descendants and can be brought back for 10 s.
// Nothing is deleted when the calling screen is gone by the time the user confirms.
QCoro::Task<void> confirmDeleteItem(QWidget* context, AppState& state, Item item);

// Whether a row may offer "do it today": the item is not done and not scheduled on the logical today.
bool canOfferDoToday(const AppState& state, const Item& item);

// Moves the item's schedule to the logical today (its former time of day, else 09:00) and offers to put
// the former schedule back.
QCoro::Task<void> scheduleItemToday(QWidget* context, AppState& state, Item item);
