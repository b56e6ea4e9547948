#pragma once

#include "models/item.h"

#include <QCoro/QCoroTask>

class AppState;

// Applies the changes to the item as stored right now, so that fields written meanwhile by someone else
// stay as they are. False, with nothing written, when the item is gone or in the trash, or its list refused
// the change (the state says why).
QCoro::Task<bool> changeStoredItem(AppState& state, QString itemId, ItemChanges changes);
