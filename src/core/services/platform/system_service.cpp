/*
 * Counts holders and calls the installed lock only when the count leaves or returns to zero. The
 * count also runs without a lock, so one installed later can be brought up to date.
 */
#include "system_service.h"

#include "screen_wake_lock.h"

#include <algorithm>

namespace {

ScreenWakeLock* g_lock = nullptr;
int g_holders = 0;

} // namespace

void SystemService::keepScreenOn(bool on)
{
    const bool was = g_holders > 0;
    // A surplus release stops at zero, so it cannot cancel the next hold.
    g_holders = on ? g_holders + 1 : std::max(0, g_holders - 1);
    const bool now = g_holders > 0;
    if (g_lock && now != was)
        g_lock->setHeld(now);
}

bool SystemService::screenKeptOn()
{
    return g_holders > 0;
}

void SystemService::setScreenWakeLock(ScreenWakeLock* lock)
{
    if (lock == g_lock)
        return;
    if (g_lock && g_holders > 0)
        g_lock->setHeld(false);
    g_lock = lock;
    if (g_lock && g_holders > 0)
        g_lock->setHeld(true);
}
