/*
 * Keeps one current bar per window and places it over the bar area. The host is a named child of
 * the window, found again by that name and destroyed with it. Showing a bar closes the current
 * one, then places, shows, raises and starts the new one. An event filter on the window and on the
 * area places the bar again when either changes.
 */
#include "feedback_host.h"

#include <QEvent>
#include <QWidget>

FeedbackHost::FeedbackHost(QWidget* window) : QObject(window), m_window(window)
{
    // The lookup in of() uses this name; if they differed, each call would create another host.
    setObjectName(QStringLiteral("feedbackHost"));
    window->installEventFilter(this);
}

FeedbackHost* FeedbackHost::of(QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* window = widget->window();
    if (auto* host = window->findChild<FeedbackHost*>(QStringLiteral("feedbackHost"), Qt::FindDirectChildrenOnly))
        return host;
    return new FeedbackHost(window);
}

FeedbackBar* FeedbackHost::show(const BarRequest& request)
{
    hideCurrent();
    auto* bar = new FeedbackBar(request, m_window);
    m_current = bar;
    // The slot is freed when the exit begins. The comparison keeps a bar that is no longer current
    // from clearing its successor.
    connect(bar, &FeedbackBar::closed, this, [this, bar] {
        if (m_current == bar)
            m_current = nullptr;
    });
    // Placed before it is shown, so it doesn't first appear at a default position.
    place(bar);
    bar->show();
    bar->raise();
    bar->start();
    return bar;
}

void FeedbackHost::hideCurrent()
{
    if (m_current)
        m_current->close(FeedbackBar::CloseReason::hidden);
    m_current = nullptr;
}

void FeedbackHost::setBarArea(QWidget* area)
{
    if (area == m_area)
        return;
    if (m_area)
        m_area->removeEventFilter(this);
    m_area = area;
    if (area)
        area->installEventFilter(this);
    if (m_current)
        place(m_current);
}

void FeedbackHost::place(FeedbackBar* bar) const
{
    QRect area = m_window->rect();
    // mapTo needs an ancestor, so an area that now sits in another window is ignored like a hidden
    // one.
    if (m_area && m_area->isVisible() && m_area->window() == m_window)
        area = QRect(m_area->mapTo(m_window, QPoint(0, 0)), m_area->size());
    // The bar paints 4 px of shadow room on each side and 6 below, inside the 16 px insets.
    const int width = std::max(120, area.width() - 2 * 16 + 8);
    const int height = bar->heightForWidth(width) > 0 ? bar->heightForWidth(width) : bar->sizeHint().height();
    const int barHeight = std::max(height, 52);
    // In an 800 x 600 area with the minimum height, the widget is at (12, 538), 776 x 52. Its
    // painted body then spans x 16 to 784 and ends at y 584, 16 px from each edge.
    bar->setGeometry(area.left() + 16 - 4, area.top() + area.height() - 16 + 6 - barHeight, width, barHeight);
}

bool FeedbackHost::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_current)
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (watched == m_window && type == QEvent::Resize)
        place(m_current);
    else if (watched == m_area && watched != m_window &&
             (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show || type == QEvent::Hide))
        place(m_current);
    return QObject::eventFilter(watched, event);
}
