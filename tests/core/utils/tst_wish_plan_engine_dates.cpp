/*
 * Pins the date arithmetic under the wish plan: day and week boundaries, short date and time
 * texts, how often a routine falls due in a range, and adding calendar months. Expected values are
 * written out by hand, with month ends, leap years and reversed ranges among them. The planned
 * count is also compared with a day by day walk of the routine's own schedule. Month ends differ
 * by purpose: a monthly routine moves back to the month's last day, while addCalendarMonths rolls
 * over into the next month.
 */
#include "test_registry.h"
#include "utils/calendar_months.h"
#include "wish_plan_engine_fixture.h"

#include <QTest>

using namespace plan_fixture;

// The tests call pure calculations on values made on the spot, so they keep no state between them.
class TstWishPlanEngineDates : public QObject {
    Q_OBJECT
private slots:
    void dateFunctions()
    {
        QCOMPARE(WishPlanEngine::day(FakeClock::at(2025, 3, 9, 23, 59)), QDate(2025, 3, 9));
        // A UTC instant counts by its local date (CTest runs in Asia/Shanghai, UTC+8).
        QCOMPARE(WishPlanEngine::day(*DateTime::parse(u"2025-03-09T18:00:00Z")), QDate(2025, 3, 10));

        QCOMPARE(WishPlanEngine::addDays(QDate(2025, 1, 31), 1), QDate(2025, 2, 1));
        QCOMPARE(WishPlanEngine::addDays(QDate(2024, 12, 31), 1), QDate(2025, 1, 1));
        QCOMPARE(WishPlanEngine::addDays(QDate(2024, 3, 1), -1), QDate(2024, 2, 29));
        // The difference is signed and leaves out one end, so 1 to 10 March is 9, whereas
        // plannedCount counts both ends and finds 10 days there.
        QCOMPARE(WishPlanEngine::daysBetween(march(1), march(10)), 9);
        QCOMPARE(WishPlanEngine::daysBetween(march(10), march(1)), -9);
        QCOMPARE(WishPlanEngine::daysBetween(QDate(2024, 12, 31), QDate(2025, 12, 31)), 365);

        QCOMPARE(WishPlanEngine::weekStart(march(16)), march(10)); // Sunday
        QCOMPARE(WishPlanEngine::weekStart(march(10)), march(10)); // Monday
        // 1 January 2025 is a Wednesday, so its week starts on Monday 30 December of the year
        // before.
        QCOMPARE(WishPlanEngine::weekStart(QDate(2025, 1, 1)), QDate(2024, 12, 30));

        QCOMPARE(WishPlanEngine::md(march(7)), QStringLiteral("3月7日"));
        QCOMPARE(WishPlanEngine::md(QDate(2025, 12, 25)), QStringLiteral("12月25日"));
        QCOMPARE(WishPlanEngine::hm(7, 5), QStringLiteral("07:05"));
        QCOMPARE(WishPlanEngine::hm(20, 0), QStringLiteral("20:00"));

        // Weekdays run from 1 for Monday to 7 for Sunday and are sorted before they are joined.
        QCOMPARE(WishPlanEngine::weekdaysText({3, 1}), QStringLiteral("周一、周三"));
        QCOMPARE(WishPlanEngine::weekdaysText({7, 6}), QStringLiteral("周六、周日"));
        QCOMPARE(WishPlanEngine::weekdaysText({0, 8, 2}), QStringLiteral("周二")); // foreign values skipped
        QCOMPARE(WishPlanEngine::weekdaysText({}), QString());
    }

    void plannedCount_data()
    {
        QTest::addColumn<int>("recurrence");
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<int>("monthDay");
        QTest::addColumn<QDate>("activeFrom"); // invalid: open
        QTest::addColumn<QDate>("activeUntil");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("expected");
        const int daily = int(RecurrenceType::daily);
        const int weekly = int(RecurrenceType::weekly);
        const int monthly = int(RecurrenceType::monthly);
        // Monday 3, Thursday 6 and Monday 10 March make 3: one full week and a remainder of three
        // days.
        QTest::addRow("Monday and Thursday over 10 days from a Monday")
            << weekly << QList<int>{1, 4} << 1 << QDate() << QDate() << march(3) << march(12) << 3;
        // The repeated 1 counts once and 9 is ignored, which leaves the Mondays 3 and 10 March.
        QTest::addRow("weekly, repeated and foreign weekdays")
            << weekly << QList<int>{1, 1, 9} << 1 << QDate() << QDate() << march(3) << march(16) << 2;
        QTest::addRow("weekly, remainder from a Saturday")
            << weekly << QList<int>{6, 7, 1} << 1 << QDate() << QDate() << march(8) << march(10) << 3;
        // Short months count on their last day: 31 January, 28 February, 31 March and 30 April.
        QTest::addRow("monthly on the 31st, January to April")
            << monthly << QList<int>{} << 31 << QDate() << QDate() << QDate(2025, 1, 1) << QDate(2025, 4, 30) << 4;
        QTest::addRow("monthly on the 31st in February")
            << monthly << QList<int>{} << 31 << QDate() << QDate() << QDate(2025, 2, 1) << QDate(2025, 2, 28) << 1;
        QTest::addRow("monthly on the 30th in a leap February")
            << monthly << QList<int>{} << 30 << QDate() << QDate() << QDate(2024, 2, 1) << QDate(2024, 2, 29) << 1;
        // The range falls between 15 March and 15 April, so it touches two months without a hit in
        // either.
        QTest::addRow("monthly, day outside the range")
            << monthly << QList<int>{} << 15 << QDate() << QDate() << march(16) << QDate(2025, 4, 14) << 0;
        QTest::addRow("daily, both ends counted")
            << daily << QList<int>{} << 1 << QDate() << QDate() << march(1) << march(10) << 10;
        QTest::addRow("to before from") << daily << QList<int>{} << 1 << QDate() << QDate() << march(10) << march(9)
                                        << 0;
        QTest::addRow("one day") << daily << QList<int>{} << 1 << QDate() << QDate() << march(10) << march(10) << 1;
        // Only 5, 6 and 7 March lie in both ranges.
        QTest::addRow("clipped to the active range")
            << daily << QList<int>{} << 1 << march(5) << march(7) << march(1) << march(10) << 3;
        QTest::addRow("active range outside")
            << daily << QList<int>{} << 1 << march(5) << march(7) << march(8) << march(20) << 0;
    }
    void plannedCount()
    {
        QFETCH(int, recurrence);
        QFETCH(QList<int>, weekdays);
        QFETCH(int, monthDay);
        QFETCH(QDate, activeFrom);
        QFETCH(QDate, activeUntil);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, expected);
        Routine r = routine(QStringLiteral("r"), RecurrenceType(recurrence), weekdays, monthDay);
        // An invalid date in the row leaves the bound unset, so the routine is open on that side.
        if (activeFrom.isValid())
            r.activeFrom = activeFrom;
        if (activeUntil.isValid())
            r.activeUntil = activeUntil;
        QCOMPARE(WishPlanEngine::plannedCount(r, from, to), expected);

        // The count agrees with walking the schedule day by day, and ignores the switch.
        int walked = 0;
        // Both ends are included, and with to before from the loop never runs, which matches the
        // expected 0.
        for (QDate day = from; day <= to; day = day.addDays(1))
            walked += r.scheduledOn(day);
        QCOMPARE(walked, expected);
        r.enabled = false;
        QCOMPARE(WishPlanEngine::plannedCount(r, from, to), expected);
    }

    void addCalendarMonths_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("expected");
        // A day the target month lacks rolls over by the excess: 30 February 2026 is two days past
        // the 28th, so 2 March. QDate::addMonths would stop at 28 February instead.
        QTest::addRow("30 November plus 3") << QDate(2025, 11, 30) << 3 << QDate(2026, 3, 2);
        QTest::addRow("30 November plus 3 into a leap year") << QDate(2023, 11, 30) << 3 << QDate(2024, 3, 1);
        QTest::addRow("31 January plus 1") << QDate(2025, 1, 31) << 1 << QDate(2025, 3, 3);
        QTest::addRow("31 March plus 1") << QDate(2025, 3, 31) << 1 << QDate(2025, 5, 1);
        QTest::addRow("day that exists") << QDate(2025, 3, 15) << 6 << QDate(2025, 9, 15);
        QTest::addRow("across the year") << QDate(2025, 12, 10) << 1 << QDate(2026, 1, 10);
        QTest::addRow("3 years") << QDate(2025, 3, 10) << 36 << QDate(2028, 3, 10);
        QTest::addRow("29 February plus 12") << QDate(2024, 2, 29) << 12 << QDate(2025, 3, 1);
        QTest::addRow("29 February plus 48") << QDate(2024, 2, 29) << 48 << QDate(2028, 2, 29);
        QTest::addRow("back across the year") << QDate(2025, 1, 15) << -1 << QDate(2024, 12, 15);
        // Thirteen months back from March 2025 is February 2024; its 31st is two days past the
        // 29th, so 2 March.
        QTest::addRow("back 13") << QDate(2025, 3, 31) << -13 << QDate(2024, 3, 2);
        QTest::addRow("zero") << QDate(2025, 1, 31) << 0 << QDate(2025, 1, 31);
        // The result would fall in the year 10000, and an invalid date is expected instead.
        QTest::addRow("past the calendar") << QDate(9999, 12, 1) << 1 << QDate();
        QTest::addRow("invalid date") << QDate() << 1 << QDate();
    }
    void addCalendarMonths()
    {
        QFETCH(QDate, date);
        QFETCH(int, months);
        QFETCH(QDate, expected);
        // The leading :: is needed because this test method hides the free function of the same
        // name.
        QCOMPARE(::addCalendarMonths(date, months), expected);
    }
    void addCalendarMonthsExtremes()
    {
        // The table carries months as int, so the ends of qint64 are tried here. Adding the
        // largest count to a month number would overflow, and the result still has to be an
        // invalid date.
        QVERIFY(!::addCalendarMonths(QDate(2025, 1, 1), std::numeric_limits<qint64>::max()).isValid());
        QVERIFY(!::addCalendarMonths(QDate(2025, 1, 1), std::numeric_limits<qint64>::min()).isValid());
    }
};

PLINDO_TEST(TstWishPlanEngineDates)
#include "tst_wish_plan_engine_dates.moc"
