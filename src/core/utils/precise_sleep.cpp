/*
 * Suspends the awaiting coroutine on a one-shot precise timer that lives in the coroutine's own
 * frame.
 */
#include "precise_sleep.h"

#include <QTimer>
#include <qcoro/qcorotimer.h>

QCoro::Task<void> sleepAtLeast(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(timer).waitForTimeout();
}
