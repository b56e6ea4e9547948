#pragma once

#include "utils/timer_source.h"

#include <chrono>
#include <map>

// Timers that fire only when the test moves time, in due order (ties in start order).
class ManualTimerSource final : public TimerSource {
public:
    int start(std::chrono::milliseconds delay, std::function<void()> fn) override;
    void cancel(int id) override;

    // Moves time forward by `span`, firing each timer that falls due on the way at its own moment.
    void advance(std::chrono::milliseconds span);
    std::chrono::milliseconds now() const { return m_now; }
    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Pending {
        std::chrono::milliseconds due;
        std::function<void()> fn;
    };
    std::chrono::milliseconds m_now{0};
    int m_lastId = 0;
    std::map<int, Pending> m_pending;
};
