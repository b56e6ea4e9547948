#pragma once

#include "platform_error.h"

#include <QPoint>
#include <QSize>

// Control over the main window, as the window service needs it. Sizes and positions are in logical
// pixels.
class WindowControl {
public:
    virtual ~WindowControl() = default;

    virtual PlatformError initialize() = 0;
    virtual PlatformError setAlwaysOnTop(bool on) = 0;
    virtual PlatformError readState(QSize& size, QPoint& position, bool& maximized) const = 0;
    virtual PlatformError setMaximized(bool maximized) = 0;
    virtual PlatformError setSize(const QSize& size) = 0;
    virtual PlatformError setPosition(const QPoint& position) = 0;
};
