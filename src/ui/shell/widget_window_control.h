#pragma once

#include "services/platform/window_control.h"

#include <QPointer>
#include <QWidget>

// Window control over a top-level widget. The window may be attached after the window service has
// started: a pin chosen before that is applied when the window arrives.
class WidgetWindowControl final : public WindowControl {
public:
    explicit WidgetWindowControl(QWidget* window = nullptr);

    void attach(QWidget* window);

    PlatformError initialize() override { return std::nullopt; }
    PlatformError setAlwaysOnTop(bool on) override;
    PlatformError readState(QSize& size, QPoint& position, bool& maximized) const override;
    PlatformError setMaximized(bool maximized) override;
    PlatformError setSize(const QSize& size) override;
    PlatformError setPosition(const QPoint& position) override;

private:
    void applyOnTop();
    PlatformError noWindow() const;

    QPointer<QWidget> m_window;
    bool m_onTop = false;
};
