#pragma once

// Keeps the display from blanking while held. How is the platform's business; a lock that cannot reach
// the platform fails quietly, the screen then blanks as it would anyway.
class ScreenWakeLock {
public:
    ScreenWakeLock() = default;
    virtual ~ScreenWakeLock() = default;
    ScreenWakeLock(const ScreenWakeLock&) = delete;
    ScreenWakeLock& operator=(const ScreenWakeLock&) = delete;

    virtual void setHeld(bool held) = 0;
};
