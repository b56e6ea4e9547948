#pragma once

#include "focus_target.h"

#include <QString>
#include <optional>

// What a phase that ran out, or an early finish, reports to the screen in front.
struct FocusFinish {
    QString message;
    int minutes = 0; // recorded minutes; 0 when nothing was recorded or a break ended
    std::optional<FocusTarget> target;
    friend bool operator==(const FocusFinish&, const FocusFinish&) = default;
};
