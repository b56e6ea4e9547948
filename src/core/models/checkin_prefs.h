#pragma once

#include "enum_names.h"

#include <QString>
#include <QStringView>

// Which day count the check-in cards and posters lead with.
enum class CheckinDaysStyle { kept, streak, both };

// How much celebration a check-in gets.
enum class CheckinCelebrationLevel { full, milestonesOnly, none };

template <> struct EnumNames<CheckinDaysStyle> {
    static constexpr std::array names{u"kept", u"streak", u"both"};
};

template <> struct EnumNames<CheckinCelebrationLevel> {
    static constexpr std::array names{u"full", u"milestonesOnly", u"none"};
};

// Stored by value name; any name that matches nothing reads as the default (kept, full).
inline CheckinDaysStyle checkinDaysStyleFromName(QStringView name)
{
    return enumFromName(name, CheckinDaysStyle::kept);
}

inline CheckinCelebrationLevel checkinCelebrationLevelFromName(QStringView name)
{
    return enumFromName(name, CheckinCelebrationLevel::full);
}
