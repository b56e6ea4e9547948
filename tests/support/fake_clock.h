#pragma once

#include "utils/clock.h"

// A clock that stands still until the test moves it. Installs itself for its lifetime.
class FakeClock final : public Clock {
public:
    explicit FakeClock(const DateTime& start);
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    DateTime now() const override { return m_now; }
    void set(const DateTime& moment) { m_now = moment; }
    void advanceSecs(qint64 secs) { m_now = m_now.addSecs(secs); }
    void advanceMinutes(qint64 minutes) { m_now = m_now.addMinutes(minutes); }
    void advanceDays(qint64 days) { m_now = m_now.addDays(days); }

    // Shorthand for a local moment: at(2025, 3, 7, 9, 30).
    static DateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

private:
    DateTime m_now;
};
