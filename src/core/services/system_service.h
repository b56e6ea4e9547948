#pragma once

#include <QString>

// Platform settings pages, keeping the screen awake and the device maker. The desktop has no such
// settings pages and no maker name to report, so the answers are fixed: false, nothing and empty.
class SystemService final {
public:
    SystemService() = delete;

    static bool openAppDetails() { return false; }
    static bool openBatterySettings() { return false; }
    static void keepScreenOn(bool) {}
    // Lower-case; empty when unknown.
    static QString manufacturer() { return {}; }
};
