/*
 * Keeps pending timers by id and runs them from advance(), on the caller's stack.
 */
#include "manual_timer_source.h"

int ManualTimerSource::start(std::chrono::milliseconds delay, std::function<void()> fn)
{
    const int id = ++m_lastId;
    m_pending[id] = {m_now + delay, std::move(fn)};
    return id;
}

void ManualTimerSource::cancel(int id)
{
    m_pending.erase(id);
}

void ManualTimerSource::advance(std::chrono::milliseconds span)
{
    const auto target = m_now + span;
    for (;;) {
        auto next = m_pending.end();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            // The strict comparison keeps the lowest id on a tie.
            if (it->second.due <= target && (next == m_pending.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_pending.end())
            break;
        m_now = next->second.due;
        auto fn = std::move(next->second.fn);
        // Removed before it runs, so the callback may start or cancel timers: one restarting
        // itself every 30 ms fires three times in advance(100).
        m_pending.erase(next);
        fn();
    }
    m_now = target;
}
