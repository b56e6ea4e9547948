/*
 * Checks the arithmetic of a day that starts at a set minute instead of midnight: the date a
 * moment belongs to, its minute within that day, and the way back from date and minute to a
 * moment. The day start is state shared by the whole process, so each test sets it before calling
 * the functions that read it. Only today() needs the fake clock; the other functions get their
 * moment or date as an argument.
 */
#include "fake_clock.h"
#include "test_registry.h"
#include "utils/logical_day.h"

#include <QTest>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {
DateTime atLogicalDay(int month, int day, int hour, int minute = 0)
{
    return FakeClock::at(2025, month, day, hour, minute);
}
} // namespace

class TstLogicalDay : public QObject {
    Q_OBJECT
private slots:
    // Qt calls this after each test function and each data row, also after a failure, so a day
    // start set by one test does not leak into the next.
    void cleanup() { LogicalDay::setDayStartMinute(0); }

    void dateOf_data()
    {
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<DateTime>("time");
        QTest::addColumn<QDate>("expected");
        QTest::addRow("midnight start, last minute") << 0 << atLogicalDay(3, 7, 23, 59) << QDate(2025, 3, 7);
        QTest::addRow("midnight start, midnight") << 0 << atLogicalDay(3, 8, 0, 0) << QDate(2025, 3, 8);
        QTest::addRow("04:00 start, before") << 240 << atLogicalDay(3, 8, 3, 59) << QDate(2025, 3, 7);
        // The start minute itself already belongs to the new day; 03:59 in the row above is the
        // last minute of the old one.
        QTest::addRow("04:00 start, at") << 240 << atLogicalDay(3, 8, 4, 0) << QDate(2025, 3, 8);
        QTest::addRow("06:00 start, before") << 360 << atLogicalDay(3, 8, 5, 59) << QDate(2025, 3, 7);
        QTest::addRow("across a year") << 120 << atLogicalDay(1, 1, 1, 30) << QDate(2024, 12, 31);
        QTest::addRow("across a leap day") << 360 << FakeClock::at(2024, 3, 1, 5) << QDate(2024, 2, 29);
        // 19:30 UTC is 03:30 on the next day only in a zone eight hours ahead, so this row needs
        // the tests to run in such a zone. 03:30 is before 04:00 and falls back to 7 March.
        QTest::addRow("utc instant uses local wall clock")
            << 240 << *DateTime::parse(u"2025-03-07T19:30:00Z") << QDate(2025, 3, 7); // 03:30 on 8 March here
    }
    void dateOf()
    {
        QFETCH(int, dayStart);
        QFETCH(DateTime, time);
        QFETCH(QDate, expected);
        LogicalDay::setDayStartMinute(dayStart);
        QCOMPARE(LogicalDay::dateOf(time), expected);
    }

    void minuteOfDayAndAtAreInverse_data()
    {
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<DateTime>("time");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QDate>("day");
        QTest::addRow("midnight start, 00:00") << 0 << atLogicalDay(3, 7, 0, 0) << 0 << QDate(2025, 3, 7);
        QTest::addRow("midnight start, 23:59") << 0 << atLogicalDay(3, 7, 23, 59) << 1439 << QDate(2025, 3, 7);
        // Minutes count from midnight of the logical date and run on past 1440: 02:00 on the next
        // date is 1440 + 120 = 1560. With a start of 240 the range is 240 to 1679.
        QTest::addRow("past midnight, 02:00") << 240 << atLogicalDay(3, 8, 2, 0) << 1560 << QDate(2025, 3, 7);
        QTest::addRow("at the day start") << 240 << atLogicalDay(3, 7, 4, 0) << 240 << QDate(2025, 3, 7);
        QTest::addRow("last minute before the start") << 240 << atLogicalDay(3, 8, 3, 59) << 1679 << QDate(2025, 3, 7);
        QTest::addRow("morning") << 240 << atLogicalDay(3, 7, 10, 0) << 600 << QDate(2025, 3, 7);
        // The highest minute there is: with the largest start, 05:59 gives 1440 + 359 = 1799.
        QTest::addRow("largest start, 05:59") << 360 << atLogicalDay(3, 8, 5, 59) << 1799 << QDate(2025, 3, 7);
        QTest::addRow("past midnight into a new month") << 360 << atLogicalDay(4, 1, 1, 15) << 1515 << QDate(2025, 3, 31);
    }
    void minuteOfDayAndAtAreInverse()
    {
        QFETCH(int, dayStart);
        QFETCH(DateTime, time);
        QFETCH(int, minute);
        QFETCH(QDate, day);
        LogicalDay::setDayStartMinute(dayStart);
        QCOMPARE(LogicalDay::minuteOfDay(time), minute);
        QCOMPARE(LogicalDay::dateOf(time), day);
        // The way back needs the same day start as the way there, since that decides which
        // calendar date a minute falls on.
        QCOMPARE(LogicalDay::at(day, minute), time);
        // Seconds are ignored, and at() gives the time cut to the minute.
        const DateTime withSeconds = time.addSecs(42);
        QCOMPARE(LogicalDay::minuteOfDay(withSeconds), minute);
        QCOMPARE(LogicalDay::at(LogicalDay::dateOf(withSeconds), minute), withSeconds.truncatedToMinute());
    }

    void atPlacesEarlyMinutesOnTheNextDate()
    {
        LogicalDay::setDayStartMinute(240);
        // A minute below the day start is also accepted and means the next date, so 120 gives the
        // same moment as 1560 would. 240 is no longer below the start and stays on 7 March.
        QCOMPARE(LogicalDay::at(QDate(2025, 3, 7), 120), atLogicalDay(3, 8, 2, 0));
        QCOMPARE(LogicalDay::at(QDate(2025, 3, 7), 240), atLogicalDay(3, 7, 4, 0));
        QCOMPARE(LogicalDay::at(QDate(2025, 3, 7), 600), atLogicalDay(3, 7, 10, 0));
        QCOMPARE(LogicalDay::at(QDate(2025, 2, 28), 60), atLogicalDay(3, 1, 1, 0));
    }

    void startAndEnd_data()
    {
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<DateTime>("start");
        QTest::addColumn<DateTime>("end");
        QTest::addRow("midnight") << 0 << atLogicalDay(3, 7, 0) << atLogicalDay(3, 8, 0);
        QTest::addRow("04:00") << 240 << atLogicalDay(3, 7, 4) << atLogicalDay(3, 8, 4);
        QTest::addRow("06:00") << 360 << atLogicalDay(3, 7, 6) << atLogicalDay(3, 8, 6);
    }
    void startAndEnd()
    {
        QFETCH(int, dayStart);
        QFETCH(DateTime, start);
        QFETCH(DateTime, end);
        LogicalDay::setDayStartMinute(dayStart);
        QCOMPARE(LogicalDay::startOf(QDate(2025, 3, 7)), start);
        // The end is the moment the next logical day starts, not the last minute before it.
        QCOMPARE(LogicalDay::endOf(QDate(2025, 3, 7)), end);
    }

    void todayFollowsTheClockAndTheDayStart()
    {
        FakeClock clock(atLogicalDay(3, 8, 1, 30));
        QCOMPARE(LogicalDay::today(), QDate(2025, 3, 8));
        LogicalDay::setDayStartMinute(240);
        QCOMPARE(LogicalDay::today(), QDate(2025, 3, 7));
        // 01:30 plus 150 minutes is exactly 04:00, the first moment of the new logical day.
        clock.advanceMinutes(150);
        QCOMPARE(LogicalDay::today(), QDate(2025, 3, 8));
    }

    void dayStartIsClampedAndFloored_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("stored");
        QTest::addRow("in range") << 240 << 240;
        // 275 goes down to 270, although 275 itself lies within the allowed 0 to 360.
        QTest::addRow("floored") << 275 << 270;
        QTest::addRow("below") << -30 << 0;
        QTest::addRow("above") << 500 << 360;
    }
    void dayStartIsClampedAndFloored()
    {
        QFETCH(int, given);
        QFETCH(int, stored);
        LogicalDay::setDayStartMinute(given);
        QCOMPARE(LogicalDay::dayStartMinute(), stored);
    }

    void calendarDaysSurviveDaylightSaving()
    {
        // In a zone with daylight saving a day may last 23 hours; days must still step by the calendar.
        struct ZoneGuard {
            // This initializer runs before the constructor body, so it reads the zone before the
            // body replaces it.
            QByteArray saved = qgetenv("TZ");
            ZoneGuard()
            {
                qputenv("TZ", "Europe/Berlin");
                // The C library keeps the zone it has read, so a change of TZ needs tzset() to
                // take effect.
                tzset();
            }
            // A destructor does this because a failed QCOMPARE returns early, and the tests that
            // follow must not run in Berlin time.
            ~ZoneGuard()
            {
                qputenv("TZ", saved);
                tzset();
            }
        } zone;
        // Makes sure the zone change took hold: 7200 seconds is Berlin summer time. Without it the
        // checks below could pass in a zone that has no clock change.
        QCOMPARE(QDateTime(QDate(2025, 3, 30), QTime(12, 0)).offsetFromUtc(), 7200);
        LogicalDay::setDayStartMinute(120);
        const QDate switchDay(2025, 3, 30); // clocks jump from 02:00 to 03:00
        QCOMPARE(LogicalDay::startOf(switchDay.addDays(1)).toIsoString(), u"2025-03-31T02:00:00.000"_s);
        // 600 means 10:00 on the wall clock. Adding 600 elapsed minutes to midnight would give
        // 11:00, because the hour from 02:00 is skipped.
        QCOMPARE(LogicalDay::at(switchDay, 600).toIsoString(), u"2025-03-30T10:00:00.000"_s);
        // 1500 is 1440 + 60, so 01:00 on the next date, still before the day start of 02:00.
        QCOMPARE(LogicalDay::at(switchDay, 1500).toIsoString(), u"2025-03-31T01:00:00.000"_s);
        QCOMPARE(LogicalDay::dateOf(*DateTime::parse(u"2025-03-31T01:59:00")), switchDay);
    }
};

PLINDO_TEST(TstLogicalDay)
#include "tst_logical_day.moc"
