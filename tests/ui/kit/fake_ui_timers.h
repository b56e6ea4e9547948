/*
 * Keeps callbacks in a map beside a millisecond clock that starts at zero. start() stores a due
 * time, and advance() jumps from one due time to the next and runs the callbacks itself.
 */
#pragma once

#include "kit/pages/ui_timers.h"

#include <map>

// Timers that fire only when the test moves time; installs itself for its lifetime.
class FakeUiTimers final : public UiTimers {
public:
    FakeUiTimers() { UiTimers::install(this); }
    ~FakeUiTimers() override { UiTimers::install(nullptr); }
    FakeUiTimers(const FakeUiTimers&) = delete;
    FakeUiTimers& operator=(const FakeUiTimers&) = delete;

    int start(int ms, std::function<void()> fn) override
    {
        const int id = ++m_lastId;
        m_pending[id] = {m_now + ms, std::move(fn)};
        return id;
    }
    void cancel(int id) override { m_pending.erase(id); }

    // Moves time forward, firing due timers in order.
    void advance(int ms)
    {
        const long long target = m_now + ms;
        for (;;) {
            auto next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                // The strict comparison lets the lower id, the earlier start, win when due times
                // are equal.
                if (it->second.due <= target && (next == m_pending.end() || it->second.due < next->second.due))
                    next = it;
            }
            if (next == m_pending.end())
                break;
            // The clock stands at the due time during the callback. A 100 ms timer that restarts
            // itself thus fires at 100 and 200 within advance(250).
            m_now = next->second.due;
            auto fn = std::move(next->second.fn);
            // Erased before the call, so the callback may start or cancel timers freely.
            m_pending.erase(next);
            fn();
        }
        m_now = target;
    }
    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Pending {
        long long due;
        std::function<void()> fn;
    };
    long long m_now = 0;
    int m_lastId = 0;
    std::map<int, Pending> m_pending;
};
