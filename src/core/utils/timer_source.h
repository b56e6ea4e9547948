#pragma once

#include <chrono>
#include <functional>

// One-shot timers behind a seam, so the background work of the app can be tested by moving time by hand.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    // Runs fn once after `delay` unless cancelled first; returns an id > 0.
    virtual int start(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
    // Unknown and finished ids are ignored.
    virtual void cancel(int id) = 0;

    // Qt's timers on the calling thread.
    static TimerSource& qtTimers();
};
