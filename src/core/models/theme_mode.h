#pragma once

#include "enum_names.h"

// The app's brightness choice; stored by value name.
enum class ThemeMode { system, light, dark };

template <> struct EnumNames<ThemeMode> {
    static constexpr std::array names{u"system", u"light", u"dark"};
};
