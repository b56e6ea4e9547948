/*
 * Prints a label with steady-clock milliseconds to stderr; the environment variable is read once,
 * at the first call.
 */
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
inline void tmpTrace(const char* what)
{
    static const bool on = std::getenv("PLINDO_TMP_TRACE") != nullptr;
    if (!on)
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "TT %10.3f %s\n", std::chrono::duration<double, std::milli>(now).count(), what);
}
