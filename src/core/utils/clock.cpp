#include "clock.h"

namespace {
const Clock* g_installed = nullptr;
}

const Clock& Clock::current()
{
    static const SystemClock system;
    return g_installed ? *g_installed : system;
}

void Clock::install(const Clock* clock)
{
    g_installed = clock;
}

DateTime SystemClock::now() const
{
    return DateTime::localFromMSecs(QDateTime::currentMSecsSinceEpoch());
}
