#pragma once

class QWidget;
class TimerSource;

// The self-update's place in the application: the settings page's check, the controller's screens and
// the gate's one check of the process.
struct UpdateWiring final {
    UpdateWiring() = delete;
    // Installs the settings check and connects the controller; from now on a gate schedules the check.
    static void install(TimerSource* timers = nullptr);
    static void uninstall();
    // Called for each gate as it is created: the first gate of the process checks 3 s later, while it is
    // still shown; failures stay silent. A failed installation of the last run is reported then, once.
    static void gateCreated(QWidget* gate);
    // Whether the process's one check has been scheduled.
    static bool startupCheckScheduled();
    static void resetStartupCheckForTests();
};
