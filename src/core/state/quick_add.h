#pragma once

#include "models/item.h"
#include "utils/nl_date_parser.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <optional>

class AppState;

// What one quick addition made: the stored item and what the parser read from the text.
struct QuickAddResult {
    Item item;
    ParsedQuickInput parsed;
};

// Parses one typed line and adds it as an item. With a day (the sheet), an item without a parsed schedule
// time lands at 09:00 of that day, also when the text named a deadline. Blank text adds nothing, nor does a
// full item list (the state refuses).
QCoro::Task<std::optional<QuickAddResult>> quickAddItem(AppState& state, QString text,
                                                        std::optional<QDate> day = std::nullopt);

// The quick-add bar's after-actions. Each starts from the item as stored at the tap and changes only its
// schedule and deadline, so edits made meanwhile stay; an item gone or in the trash is left alone.
QCoro::Task<void> clearQuickAddTimes(AppState& state, QString itemId);
// The time becomes the deadline (toDeadline) or the schedule, and the other one is cleared.
QCoro::Task<void> switchQuickAddTime(AppState& state, QString itemId, DateTime time, bool toDeadline);
