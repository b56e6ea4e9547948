/*
 * Implements TimerSource with one heap-allocated QTimer per start, found again by id through a
 * hash. A timer leaves the hash when it fires or is cancelled, which is why cancel ignores
 * finished ids.
 */
#include "timer_source.h"

#include <QHash>
#include <QTimer>

namespace {

class QtTimerSource final : public TimerSource {
public:
    int start(std::chrono::milliseconds delay, std::function<void()> fn) override
    {
        const int id = ++m_lastId;
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)] {
            // The id goes first, so fn may cancel its own id without effect. The timer is emitting
            // its signal here and its connection owns fn, so deletion has to wait for the event
            // loop.
            m_timers.remove(id);
            timer->deleteLater();
            fn();
        });
        m_timers.insert(id, timer);
        timer->start(delay);
        return id;
    }

    void cancel(int id) override
    {
        if (QTimer* timer = m_timers.take(id)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    int m_lastId = 0;
    QHash<int, QTimer*> m_timers;
};

} // namespace

TimerSource& TimerSource::qtTimers()
{
    static QtTimerSource source;
    return source;
}
