/*
 * Declares the item enums and the names they are stored under. Names and enumerators are paired by
 * position alone, so adding or moving a value means changing its array in the same way; stored
 * names must stay, or old data no longer matches.
 */
#pragma once

#include "enum_names.h"

#include <cstdint>

// One byte each: items keep them by the hundred thousand.
enum class Quadrant : std::uint8_t {
    importantUrgent,
    importantNotUrgent,
    notImportantUrgent,
    notImportantNotUrgent,
    unsorted
};

enum class ItemStatus : std::uint8_t { todo, doing, done };

enum class RecurrenceType { daily, weekly, monthly };

template <> struct EnumNames<Quadrant> {
    static constexpr std::array names{u"importantUrgent", u"importantNotUrgent", u"notImportantUrgent",
                                      u"notImportantNotUrgent", u"unsorted"};
};

template <> struct EnumNames<ItemStatus> {
    static constexpr std::array names{u"todo", u"doing", u"done"};
};

template <> struct EnumNames<RecurrenceType> {
    static constexpr std::array names{u"daily", u"weekly", u"monthly"};
};
