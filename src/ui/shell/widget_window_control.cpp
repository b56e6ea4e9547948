/*
 * Carries out window commands on the top-level widget, reporting an error while there is none. The
 * pin differs: setAlwaysOnTop stores the choice and succeeds even without a window, and attach
 * applies it later. The window is held by a QPointer, so once it is destroyed the calls behave as
 * if none were attached.
 */
#include "widget_window_control.h"

WidgetWindowControl::WidgetWindowControl(QWidget* window)
{
    attach(window);
}

void WidgetWindowControl::attach(QWidget* window)
{
    m_window = window ? window->window() : nullptr;
    // The stored choice wins over the window's own flag in both directions: a window that arrives
    // on top is lowered if no pin was chosen. Equal states are skipped because a flag change hides
    // a shown window.
    if (m_window && m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != m_onTop)
        applyOnTop();
}

PlatformError WidgetWindowControl::setAlwaysOnTop(bool on)
{
    m_onTop = on;
    if (m_window)
        applyOnTop();
    return std::nullopt;
}

void WidgetWindowControl::applyOnTop()
{
    // Changing the flags of a shown window hides it: show it again where it was.
    const bool visible = m_window->isVisible();
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, m_onTop);
    if (visible)
        m_window->show();
}

PlatformError WidgetWindowControl::readState(QSize& size, QPoint& position, bool& maximized) const
{
    // The output arguments stay untouched on this error.
    if (!m_window)
        return noWindow();
    size = m_window->size();
    position = m_window->pos();
    maximized = m_window->isMaximized();
    return std::nullopt;
}

PlatformError WidgetWindowControl::setMaximized(bool maximized)
{
    if (!m_window)
        return noWindow();
    if (maximized)
        m_window->showMaximized();
    else
        m_window->showNormal();
    return std::nullopt;
}

PlatformError WidgetWindowControl::setSize(const QSize& size)
{
    if (!m_window)
        return noWindow();
    // The mini window is smaller than the full window allows.
    m_window->setMinimumSize(m_window->minimumSize().boundedTo(size));
    // The minimum had to shrink first, since resize does not go below it: a minimum of 800 by 600
    // and a size of 300 by 700 give a minimum of 300 by 600.
    m_window->resize(size);
    return std::nullopt;
}

PlatformError WidgetWindowControl::setPosition(const QPoint& position)
{
    if (!m_window)
        return noWindow();
    m_window->move(position);
    return std::nullopt;
}

PlatformError WidgetWindowControl::noWindow() const
{
    return QStringLiteral("主窗口尚未创建");
}
