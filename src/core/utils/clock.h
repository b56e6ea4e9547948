#pragma once

#include "date_time.h"

// Every read of "now" in the core goes through here, so tests can set any moment.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0; // local wall-clock time

    // The clock in force for the process; the system clock unless a test installed another.
    static const Clock& current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void install(const Clock* clock);
};

class SystemClock final : public Clock {
public:
    DateTime now() const override;
};

// Shorthand for Clock::current().now().
inline DateTime clockNow()
{
    return Clock::current().now();
}
