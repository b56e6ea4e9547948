#pragma once

#include "services/platform/window_control.h"

#include <QSet>
#include <QStringList>

// A window that exists only as values, with a log of the calls made to it and failures on demand.
class FakeWindowControl final : public WindowControl {
public:
    PlatformError initialize() override { return call(QStringLiteral("initialize")); }
    PlatformError setAlwaysOnTop(bool on) override;
    PlatformError readState(QSize& size, QPoint& position, bool& maximized) const override;
    PlatformError setMaximized(bool maximized) override;
    PlatformError setSize(const QSize& size) override;
    PlatformError setPosition(const QPoint& position) override;

    // Operation names ("setAlwaysOnTop", "setSize", ...) that fail from now on.
    QSet<QString> failing;

    bool onTop = false;
    bool maximized = false;
    QSize size{1280, 720};
    QPoint position{10, 10};
    mutable QStringList calls;

private:
    PlatformError call(const QString& name) const;
};
