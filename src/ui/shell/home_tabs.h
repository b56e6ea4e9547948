#pragma once

// What the shell and its navigation offer the other areas: the tabs by name, the width from which the home
// shell is laid out wide, and the one channel through which any area switches the tab. An area that only
// needs these includes this header, not the shell itself.

#include "utils/observable.h"

struct HomeTabs {
    enum Tab { todoTab = 0, quadrantsTab = 1, scheduleTab = 2, todayTab = 3, momentsTab = 4, checkinTab = 5 };
    static constexpr int kTabCount = 6;
    static constexpr int kWideFrom = 840;

    // Any area sets 0..5 to switch the mounted shell's tab; the shell puts it back to -1. A request made
    // while no shell is mounted is never acted on.
    static Observable<int>& tabRequest();
};
