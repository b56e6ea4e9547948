#include "fake_clock.h"

FakeClock::FakeClock(const DateTime& start)
    : m_now(start)
{
    Clock::install(this);
}

FakeClock::~FakeClock()
{
    Clock::install(nullptr);
}

DateTime FakeClock::at(int year, int month, int day, int hour, int minute, int second)
{
    return DateTime::local(QDate(year, month, day), QTime(hour, minute, second));
}
