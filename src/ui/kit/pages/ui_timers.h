#pragma once

#include <functional>

// One-shot timers of the UI kit (bar lifetimes), behind a seam so tests can move time by hand.
class UiTimers {
public:
    virtual ~UiTimers() = default;
    // Runs fn once after ms milliseconds unless cancelled; returns an id > 0.
    virtual int start(int ms, std::function<void()> fn) = 0;
    virtual void cancel(int id) = 0;

    // The timers in force: Qt timers unless a test installed others.
    static UiTimers& current();
    // Installs timers (not owned); nullptr restores the Qt timers.
    static void install(UiTimers* timers);
};
