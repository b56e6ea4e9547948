/*
 * Watches the mouse and wheel events of a scroll area's viewport and starts a refresh coroutine
 * when the user pulls at the top. Wheel and drag each gather their own state in eventFilter() and
 * meet in trigger(), which refuses a second run while m_running is set. The events are passed on,
 * so the area still scrolls as usual.
 */
#include "pull_refresh.h"

#include "busy_spinner.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

PullRefresh::PullRefresh(QScrollArea* area, Refresh refresh)
    : QObject(area), m_area(area), m_viewport(area->viewport()), m_refresh(std::move(refresh)),
      m_spinner(new BusySpinner(22, area))
{
    m_spinner->hide();
    area->viewport()->installEventFilter(this);
}

bool PullRefresh::atTop() const
{
    const QScrollBar* bar = m_area->verticalScrollBar();
    return bar->value() <= bar->minimum();
}

void PullRefresh::placeSpinner()
{
    m_spinner->move((m_area->width() - m_spinner->width()) / 2, 8);
    m_spinner->raise();
}

bool PullRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_viewport)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta > 0 && atTop()) {
            // Two steps of 120 reach 240; a step down, or one made away from the top, starts the
            // count over.
            m_wheel += delta;
            if (m_wheel >= kWheelPull) {
                m_wheel = 0;
                trigger();
            }
        } else {
            m_wheel = 0;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && atTop())
            m_dragFrom = int(static_cast<QMouseEvent*>(event)->position().y());
        break;
    case QEvent::MouseButtonRelease:
        // After a press at y = 10, a release at y = 82 or more is a pull; a press away from the
        // top has left m_dragFrom empty.
        if (m_dragFrom && static_cast<QMouseEvent*>(event)->position().y() - *m_dragFrom >= kDragPull)
            trigger();
        m_dragFrom.reset();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void PullRefresh::trigger()
{
    if (m_running || !m_refresh)
        return;
    (void)run();
}

QCoro::Task<void> PullRefresh::run()
{
    // The area, our parent, may be destroyed while the refresh is awaited; after that no member
    // may be touched.
    QPointer<PullRefresh> self(this);
    m_running = true;
    placeSpinner();
    m_spinner->show();
    try {
        QCoro::Task<void> refresh = m_refresh();
        co_await std::move(refresh);
    } catch (...) {
        // The page shows what the state reports; a pull only asks again.
    }
    if (!self)
        co_return;
    m_running = false;
    m_spinner->hide();
}
