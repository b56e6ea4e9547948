/*
 * Passes each operation through call(), which logs it and may refuse it, and touches the window's
 * values only once that succeeds.
 */
#include "fake_window_control.h"

PlatformError FakeWindowControl::call(const QString& name) const
{
    // Logged before the failure check, so refused calls appear too.
    calls << name;
    if (failing.contains(name))
        return QStringLiteral("模拟的窗口失败：") + name;
    return std::nullopt;
}

PlatformError FakeWindowControl::setAlwaysOnTop(bool on)
{
    if (PlatformError error = call(QStringLiteral("setAlwaysOnTop")))
        return error;
    onTop = on;
    return std::nullopt;
}

PlatformError FakeWindowControl::readState(QSize& s, QPoint& p, bool& m) const
{
    if (PlatformError error = call(QStringLiteral("readState")))
        return error;
    s = size;
    p = position;
    m = maximized;
    return std::nullopt;
}

PlatformError FakeWindowControl::setMaximized(bool on)
{
    if (PlatformError error = call(QStringLiteral("setMaximized")))
        return error;
    maximized = on;
    // Stands in for the window filling the screen. Turning it off does not bring the earlier size
    // back: it stays 1920x1040 until setSize().
    if (on)
        size = QSize(1920, 1040);
    return std::nullopt;
}

PlatformError FakeWindowControl::setSize(const QSize& s)
{
    if (PlatformError error = call(QStringLiteral("setSize")))
        return error;
    size = s;
    return std::nullopt;
}

PlatformError FakeWindowControl::setPosition(const QPoint& p)
{
    if (PlatformError error = call(QStringLiteral("setPosition")))
        return error;
    position = p;
    return std::nullopt;
}
