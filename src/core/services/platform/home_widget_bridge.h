#pragma once

#include "platform_error.h"

#include <QString>

// The data bridge to home-screen widgets. The desktop has no home-screen widgets: the bridge in force
// refuses every call, and callers log that and go on.
class HomeWidgetBridge {
public:
    virtual ~HomeWidgetBridge() = default;

    virtual PlatformError saveData(const QString& entry, const QString& text) = 0;
    virtual PlatformError readData(const QString& entry, QString& text) const = 0;
    virtual PlatformError updateWidget(const QString& name) = 0;

    // The bridge in force; tests may install one (not owned; nullptr restores the desktop one).
    static HomeWidgetBridge& current();
    static void install(HomeWidgetBridge* bridge);
};
