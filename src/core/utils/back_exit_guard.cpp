/*
 * Compares the last press's clock reading with the current one.
 */
#include "back_exit_guard.h"

BackExitGuard::BackExitGuard(MillisClock clock, qint64 windowMs) : m_clock(std::move(clock)), m_windowMs(windowMs) {}

bool BackExitGuard::armed() const
{
    if (!m_lastPress)
        return false;
    const qint64 elapsed = m_clock() - *m_lastPress;
    // A clock that ran backwards does not arm; exactly the window's length still does.
    return elapsed >= 0 && elapsed <= m_windowMs;
}

void BackExitGuard::recordPress()
{
    m_lastPress = m_clock();
}
