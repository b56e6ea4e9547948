#pragma once

#include <QString>

class ScreenWakeLock;

// Platform settings pages, keeping the screen awake and the device maker. The desktop has no such
// settings pages and no maker name to report, so those answers are fixed: false and empty. The screen is
// kept awake through the wake lock that start-up installs; without one, asking does nothing.
class SystemService final {
public:
    SystemService() = delete;

    static bool openAppDetails() { return false; }
    static bool openBatterySettings() { return false; }
    // Every `true` is matched by one `false`: the screen stays awake while any asker still holds it.
    static void keepScreenOn(bool on);
    static bool screenKeptOn();
    // Not owned; null uninstalls. A lock installed while the screen is kept on is held at once.
    static void setScreenWakeLock(ScreenWakeLock* lock);
    // Lower-case; empty when unknown.
    static QString manufacturer() { return {}; }
};
