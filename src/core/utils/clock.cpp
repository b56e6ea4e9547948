/*
 * Serves the installed clock, or a shared system clock when none is installed.
 */
#include "clock.h"

namespace {
const Clock* g_installedClock = nullptr;
}

const Clock& Clock::current()
{
    static const SystemClock system;
    return g_installedClock ? *g_installedClock : system;
}

void Clock::install(const Clock* clock)
{
    // The clock must stay alive until it is replaced.
    g_installedClock = clock;
}

DateTime SystemClock::now() const
{
    return DateTime::localFromMSecs(QDateTime::currentMSecsSinceEpoch());
}
