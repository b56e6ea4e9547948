/*
 * Watches the application's events for the first paint of one window, then runs a stored job once,
 * with a timer as the fallback; whichever comes first sets m_due, and the waiter deletes itself.
 */
#include "after_first_paint.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <utility>

AfterFirstPaint::AfterFirstPaint(QWidget* window, std::function<void()> job)
    : QObject(window), m_window(window), m_job(std::move(job))
{
}

void AfterFirstPaint::run(QWidget* window, std::function<void()> job)
{
    if (!window || !qApp)
        return;
    auto* waiter = new AfterFirstPaint(window, std::move(job));
    qApp->installEventFilter(waiter);
    QTimer::singleShot(kLatestMs, waiter, &AfterFirstPaint::fireSoon);
}

void AfterFirstPaint::fireSoon()
{
    if (std::exchange(m_due, true))
        return;
    qApp->removeEventFilter(this);
    // The paint pass ends by putting the frame on screen; the next turn of the event loop comes after it.
    QTimer::singleShot(0, this, [this] {
        // Moved to a local so that the job outlives this waiter, even if it deletes the window and
        // this child with it.
        const std::function<void()> job = std::move(m_job);
        deleteLater();
        job();
    });
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (m_due || event->type() != QEvent::Paint || !watched->isWidgetType() || !m_window ||
        static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    fireSoon();
    return false;
}
