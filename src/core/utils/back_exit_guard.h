#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

// Double-back-to-leave: a back press is held back once, and a second press within the window lets the
// page go. The clock is any running millisecond reading (the shell's stopwatch).
class BackExitGuard final {
public:
    static constexpr qint64 kWindowMs = 2000;
    using MillisClock = std::function<qint64()>;

    explicit BackExitGuard(MillisClock clock, qint64 windowMs = kWindowMs);

    // A press is recorded and the clock has advanced by at most the window since.
    bool armed() const;
    void recordPress();
    void disarm() { m_lastPress.reset(); }

private:
    MillisClock m_clock;
    qint64 m_windowMs;
    std::optional<qint64> m_lastPress;
};
