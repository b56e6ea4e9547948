/*
 * Checks the figures drawn from check-in history: the day count since the first check-in, month
 * bounds, keys and labels, the calendar grid of a month, and habit tallies and streaks. Today's
 * date is passed in where it matters, so the expected numbers hold whatever the clock says. Days
 * find their counts through text keys such as 2025-03-01.
 */
#include "checkins/checkin_stats_figures.h"
#include "models/checkin_stats.h"
#include "test_registry.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace CheckinStatsFigures;

class TstCheckinStatsFigures : public QObject {
    Q_OBJECT
private slots:
    // Both ends count, so today is 1 and yesterday 2. From 2024-02-28 to 2025-03-02 is 368 days,
    // 29 February 2024 among them, which makes 369.
    void journey_data()
    {
        QTest::addColumn<QString>("firstDay"); // "-": absent
        QTest::addColumn<int>("days");         // -1: none
        QTest::addRow("absent") << u"-"_s << -1;
        QTest::addRow("empty") << QString() << -1;
        QTest::addRow("not a date") << u"soon"_s << -1;
        QTest::addRow("impossible date") << u"2025-02-30"_s << -1;
        QTest::addRow("today is day 1") << u"2025-03-02"_s << 1;
        QTest::addRow("yesterday") << u"2025-03-01"_s << 2;
        QTest::addRow("across a year and a leap day") << u"2024-02-28"_s << 369;
        QTest::addRow("a date-time counts by its date") << u"2025-02-20T23:30:00+08:00"_s << 11;
        QTest::addRow("after today (skewed clock)") << u"2025-03-05"_s << 1;
    }
    void journey()
    {
        QFETCH(QString, firstDay);
        QFETCH(int, days);
        // An absent first day and an empty one are different inputs: the dash turns into nullopt,
        // the empty string is passed on as it is.
        const std::optional<QString> first = firstDay == u"-" ? std::nullopt : std::optional<QString>(firstDay);
        const std::optional<int> got = journeyDays(first, QDate(2025, 3, 2));
        QCOMPARE(got.value_or(-1), days);
    }

    void monthBounds()
    {
        const QDate today(2025, 3, 2);
        QCOMPARE(minMonth(u"2024-11-17"_s, today), QDate(2024, 11, 1));
        // With no readable first day, the earliest month is the current one.
        QCOMPARE(minMonth(std::nullopt, today), QDate(2025, 3, 1));
        QCOMPARE(minMonth(u"garbage"_s, today), QDate(2025, 3, 1));
        QCOMPARE(monthKey(QDate(2025, 3, 31)), u"2025-03"_s);
        // Padding the year to four digits keeps such keys in date order when compared as text.
        QCOMPARE(monthKey(QDate(999, 12, 1)), u"0999-12"_s);
        QCOMPARE(monthLabel(QDate(2025, 3, 1)), u"2025 年 3 月"_s);
        QCOMPARE(monthLabel(QDate(2024, 12, 1)), u"2024 年 12 月"_s);
    }

    void gridOfCurrentMonth()
    {
        // March 2025 starts on a Saturday: five blanks before it, Monday first.
        const QMap<QString, int> counts{{u"2025-03-01"_s, 1}, {u"2025-03-02"_s, 3}, {u"2025-02-28"_s, 9}};
        // The 9 stored for 28 February must not slip into this grid. Days are indexed from zero:
        // 31 March is at 30.
        const MonthGrid grid = monthGrid(QDate(2025, 3, 1), counts, QDate(2025, 3, 2));
        QCOMPARE(grid.leadingBlanks, 5);
        QCOMPARE(grid.days.size(), 31);
        QCOMPARE(grid.days.at(0).count, 1);
        QCOMPARE(grid.days.at(1).count, 3);
        QVERIFY(grid.days.at(1).today);
        QVERIFY(!grid.days.at(1).future);
        QVERIFY(!grid.days.at(0).today && !grid.days.at(0).future);
        QVERIFY(grid.days.at(2).future && grid.days.at(30).future);
        QCOMPARE(grid.days.at(30).count, 0);
    }

    void gridOfPastMonth()
    {
        // A past month has no today ring and no faint later days, even on the same day number.
        const MonthGrid grid = monthGrid(QDate(2024, 2, 1), {{u"2024-02-29"_s, 2}}, QDate(2025, 3, 2));
        QCOMPARE(grid.leadingBlanks, 3); // 1 February 2024 was a Thursday
        QCOMPARE(grid.days.size(), 29);
        QCOMPARE(grid.days.last().count, 2);
        for (const MonthDay& day : grid.days)
            QVERIFY(!day.today && !day.future);
        // A month starting on Monday has no blanks.
        QCOMPARE(monthGrid(QDate(2024, 4, 1), {}, QDate(2025, 3, 2)).leadingBlanks, 0);
    }

    void tallyAndStreaks()
    {
        using S = HabitDayState;
        // Due counts done, late and the two missed days; made counts done and late. Rest, not
        // started and still pending enter neither.
        const StripTally t = tallyOf({S::done, S::late, S::missed, S::rest, S::notStarted, S::todayPending, S::missed});
        QCOMPARE(t.due, 4);
        QCOMPARE(t.made, 2);
        CheckinStats stats;
        QCOMPARE(bestCurrentStreak(stats), 0);
        QCOMPARE(bestStreak(stats), 0);
        CheckinGoalStats a, b;
        a.currentStreak = 4;
        a.bestStreak = 6;
        b.currentStreak = 2;
        b.bestStreak = 11;
        // The two maxima are taken separately: the current 4 comes from a, the best 11 from b.
        stats.goals = {a, b};
        QCOMPARE(bestCurrentStreak(stats), 4);
        QCOMPARE(bestStreak(stats), 11);
    }
};

PLINDO_TEST(TstCheckinStatsFigures)
#include "tst_checkin_stats_figures.moc"
