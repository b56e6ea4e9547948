/*
 * Checks the focus statistics functions against hand-worked results: period ranges, labels, daily
 * minutes, averages, grouping by target and quadrant, the insight sentence, the poster and overlap
 * detection. Small builders make sessions at fixed times, and the tests hand these lists to free
 * functions and compare what comes back. Table-driven tests take their rows from the matching
 * _data slot and read them by column name with QFETCH. The one state shared between tests is the
 * day start held by LogicalDay, so it has to be set before a call that depends on it and goes back
 * to midnight after each test.
 */
#include "fake_clock.h"
#include "focus/focus_statistics.h"
#include "models/focus_session.h"
#include "test_registry.h"
#include "utils/logical_day.h"

#include <QTest>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Leaving out hour and minute gives calendar midnight, whatever the day start is. Rows with a
// shifted day start therefore spell out the hour: a day starting at 04:00 is expected as (2025, 3,
// 4, 4), not (2025, 3, 4).
DateTime atFocusStatistics(int year, int month, int day, int hour = 0, int minute = 0)
{
    return FakeClock::at(year, month, day, hour, minute);
}

// An empty id is passed on unchanged. The bucket and share tests rely on that to describe an item
// known only by its title.
FocusTarget itemFocusStatistics(const QString& id, const QString& title = {})
{
    return FocusTarget(FocusTargetKind::item, id, title);
}

// A session that ends at the given time, its start the minutes before.
FocusSession ending(const DateTime& end, int minutes, std::optional<FocusTarget> target = std::nullopt,
                    std::optional<Quadrant> quadrant = std::nullopt, const QString& id = {})
{
    // No startedAt is given here. A test that depends on an exact start time, such as sorting or
    // overlap, fills in FocusSessionInit itself.
    return FocusSession(FocusSessionInit{
        .id = id, .completedAt = end, .minutes = minutes, .target = std::move(target), .quadrant = quadrant});
}

// Keeps the order of the input, so a comparison of ids checks both which sessions were picked and
// how they were sorted.
QStringList idsOf(const QList<FocusSession>& sessions)
{
    QStringList ids;
    for (const FocusSession& s : sessions)
        ids.append(s.id);
    return ids;
}

using ShareMinutes = QMap<FocusShareKind, int>;

// A quadrant lookup that knows no item. It serves poster checks that look only at minutes and
// active days, where the quadrant plays no part.
std::optional<Quadrant> noItems(const QString&)
{
    return std::nullopt;
}

} // namespace

// Qt Test runs the private slots as tests, except that cleanup() runs after each test or data row
// and a slot ending in _data only supplies rows for its namesake. A new table-driven test needs
// both slots, with matching column names and types.
class TstFocusStatistics : public QObject {
    Q_OBJECT
private slots:
    // The day start is static state and outlives a test. A failed QCOMPARE returns from the test
    // at once, so a reset written at the end of a test body could be skipped; done here, it still
    // runs and later tests start from midnight.
    void cleanup() { LogicalDay::setDayStartMinute(0); }

    void periodRange_data()
    {
        // dayStart is in minutes after midnight: 240 is 04:00, 90 is 01:30 and 360 is 06:00. The
        // expected end is the start of the following period.
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<FocusPeriod>("period");
        QTest::addColumn<QDate>("anchor");
        QTest::addColumn<DateTime>("start");
        QTest::addColumn<DateTime>("end");
        QTest::addRow("day") << 0 << FocusPeriod::day << QDate(2025, 3, 4) << atFocusStatistics(2025, 3, 4) << atFocusStatistics(2025, 3, 5);
        QTest::addRow("day with a 04:00 start")
            << 240 << FocusPeriod::day << QDate(2025, 3, 4) << atFocusStatistics(2025, 3, 4, 4) << atFocusStatistics(2025, 3, 5, 4);
        // Weeks run from Monday to Monday. Sunday 9 March 2025 is the last day of its week, so the
        // range begins on 3 March; the next row moves the anchor one day on and the whole range
        // jumps by seven days.
        QTest::addRow("week from a Sunday")
            << 0 << FocusPeriod::week << QDate(2025, 3, 9) << atFocusStatistics(2025, 3, 3) << atFocusStatistics(2025, 3, 10);
        QTest::addRow("week from a Monday")
            << 0 << FocusPeriod::week << QDate(2025, 3, 10) << atFocusStatistics(2025, 3, 10) << atFocusStatistics(2025, 3, 17);
        // 1 January 2025 is a Wednesday, so its week begins on Monday 30 December 2024. The 01:30
        // day start shifts both ends, giving 30 December 01:30 to 6 January 01:30.
        QTest::addRow("week across a year end")
            << 90 << FocusPeriod::week << QDate(2025, 1, 1) << atFocusStatistics(2024, 12, 30, 1, 30) << atFocusStatistics(2025, 1, 6, 1, 30);
        QTest::addRow("December") << 0 << FocusPeriod::month << QDate(2024, 12, 31) << atFocusStatistics(2024, 12, 1)
                                  << atFocusStatistics(2025, 1, 1);
        QTest::addRow("leap February") << 360 << FocusPeriod::month << QDate(2024, 2, 10) << atFocusStatistics(2024, 2, 1, 6)
                                       << atFocusStatistics(2024, 3, 1, 6);
        QTest::addRow("year") << 240 << FocusPeriod::year << QDate(2024, 7, 1) << atFocusStatistics(2024, 1, 1, 4)
                              << atFocusStatistics(2025, 1, 1, 4);
    }
    void periodRange()
    {
        QFETCH(int, dayStart);
        QFETCH(FocusPeriod, period);
        QFETCH(QDate, anchor);
        QFETCH(DateTime, start);
        QFETCH(DateTime, end);
        // This has to come before focusPeriodRange, which takes no day start argument and depends
        // on the value set here.
        LogicalDay::setDayStartMinute(dayStart);
        const FocusPeriodRange range = focusPeriodRange(period, anchor);
        QCOMPARE(range.start, start);
        QCOMPARE(range.end, end);
    }

    void shift_data()
    {
        QTest::addColumn<FocusPeriod>("period");
        QTest::addColumn<QDate>("anchor");
        QTest::addColumn<int>("n");
        QTest::addColumn<QDate>("expected");
        // Day and week shifts move by whole days and keep the position within the week: Saturday
        // 28 December plus one week is Saturday 4 January, not the Monday. Month and year shifts
        // land on the first day of the target period.
        QTest::addRow("day back over a leap day") << FocusPeriod::day << QDate(2024, 3, 1) << -1 << QDate(2024, 2, 29);
        QTest::addRow("week forward over a year") << FocusPeriod::week << QDate(2024, 12, 28) << 1 << QDate(2025, 1, 4);
        // Landing on the first avoids days the target month may lack. Here 31 January minus one
        // month becomes 1 December, with the year going back as well.
        QTest::addRow("month back over a year") << FocusPeriod::month << QDate(2025, 1, 31) << -1 << QDate(2024, 12, 1);
        QTest::addRow("month forward over a year")
            << FocusPeriod::month << QDate(2024, 12, 15) << 1 << QDate(2025, 1, 1);
        // More than twelve months crosses a year and still leaves a remainder: March 2025 minus 13
        // months is February 2024.
        QTest::addRow("thirteen months back") << FocusPeriod::month << QDate(2025, 3, 9) << -13 << QDate(2024, 2, 1);
        QTest::addRow("year") << FocusPeriod::year << QDate(2025, 3, 9) << -2 << QDate(2023, 1, 1);
    }
    void shift()
    {
        QFETCH(FocusPeriod, period);
        QFETCH(QDate, anchor);
        QFETCH(int, n);
        QFETCH(QDate, expected);
        QCOMPARE(shiftFocusPeriod(period, anchor, n), expected);
    }

    void currentPeriod()
    {
        // Today is passed in rather than read from a clock. Its week is 10 to 16 March, so an
        // anchor on Monday the 10th is current and one on Sunday the 9th is not. Being current
        // means not earlier than today's period, which is why tomorrow also passes.
        const QDate today(2025, 3, 12); // a Wednesday
        QVERIFY(isCurrentFocusPeriod(FocusPeriod::week, QDate(2025, 3, 10), today));
        QVERIFY(!isCurrentFocusPeriod(FocusPeriod::week, QDate(2025, 3, 9), today));
        QVERIFY(isCurrentFocusPeriod(FocusPeriod::day, QDate(2025, 3, 13), today)); // a later period too
        QVERIFY(!isCurrentFocusPeriod(FocusPeriod::month, QDate(2025, 2, 28), today));
        QVERIFY(isCurrentFocusPeriod(FocusPeriod::year, QDate(2025, 1, 1), today));
    }

    void labels_data()
    {
        QTest::addColumn<FocusPeriod>("period");
        QTest::addColumn<QDate>("anchor");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("label");
        const QDate march(2025, 3, 12);
        const QDate newYear(2025, 1, 1);
        // Relative names such as 今天, 上周 or 去年 come before dates. A year appears in a day or month
        // label only when the anchor lies in another year than today and no relative name fits.
        QTest::addRow("today") << FocusPeriod::day << march << march << u"今天"_s;
        QTest::addRow("yesterday across a year") << FocusPeriod::day << QDate(2024, 12, 31) << newYear << u"昨天"_s;
        QTest::addRow("day this year") << FocusPeriod::day << QDate(2025, 3, 5) << march << u"3月5日"_s;
        QTest::addRow("day last year") << FocusPeriod::day << QDate(2024, 12, 30) << newYear << u"2024年12月30日"_s;
        QTest::addRow("this week from Sunday") << FocusPeriod::week << QDate(2025, 3, 16) << march << u"本周"_s;
        // 25 December falls in the week of 23 to 29 December, and 2 January in the week of 30
        // December to 5 January. The weeks are adjacent, so the label is last week although the
        // years differ.
        QTest::addRow("last week across a year")
            << FocusPeriod::week << QDate(2024, 12, 25) << QDate(2025, 1, 2) << u"上周"_s;
        QTest::addRow("two weeks back") << FocusPeriod::week << QDate(2025, 4, 2) << QDate(2025, 4, 16)
                                        << u"3/31 \u2013 4/6"_s;
        // Week labels give month and day at both ends and no year, even when the week spans two
        // years.
        QTest::addRow("week over a year end")
            << FocusPeriod::week << QDate(2024, 12, 31) << march << u"12/30 \u2013 1/5"_s;
        QTest::addRow("this month") << FocusPeriod::month << QDate(2025, 3, 1) << march << u"本月"_s;
        QTest::addRow("last month") << FocusPeriod::month << QDate(2025, 2, 28) << march << u"上月"_s;
        QTest::addRow("earlier month") << FocusPeriod::month << QDate(2025, 1, 15) << march << u"1月"_s;
        QTest::addRow("month of last year") << FocusPeriod::month << QDate(2024, 12, 1) << march << u"2024年12月"_s;
        // The step from January back to December counts as one month, so 上月 wins over 2024年12月.
        // With March as today, the same anchor gets the full year and month instead.
        QTest::addRow("last month across a year")
            << FocusPeriod::month << QDate(2024, 12, 1) << QDate(2025, 1, 20) << u"上月"_s;
        // Guards against comparing month numbers alone: March 2024 seen from March 2025 must not
        // read as this month.
        QTest::addRow("same month a year back") << FocusPeriod::month << QDate(2024, 3, 1) << march << u"2024年3月"_s;
        QTest::addRow("this year") << FocusPeriod::year << QDate(2025, 1, 1) << march << u"今年"_s;
        QTest::addRow("last year") << FocusPeriod::year << QDate(2024, 6, 1) << march << u"去年"_s;
        QTest::addRow("older year") << FocusPeriod::year << QDate(2023, 6, 1) << march << u"2023年"_s;
    }
    void labels()
    {
        QFETCH(FocusPeriod, period);
        QFETCH(QDate, anchor);
        QFETCH(QDate, today);
        QFETCH(QString, label);
        QCOMPARE(focusPeriodLabel(period, anchor, today), label);
    }

    void sessionCountsInTheLogicalDayOfItsEnd()
    {
        // With the day starting at 04:00, the two sessions below end half an hour apart but fall
        // on different logical days. A session ending exactly at 04:00 already belongs to the new
        // day.
        LogicalDay::setDayStartMinute(240);
        // Ends 03:30 on 5 March: with the day starting at 04:00 that is still 4 March.
        const QList<FocusSession> sessions = {ending(atFocusStatistics(2025, 3, 5, 3, 30), 50, itemFocusStatistics(u"a"_s), {}, u"late"_s),
                                              ending(atFocusStatistics(2025, 3, 5, 4, 0), 20, itemFocusStatistics(u"a"_s), {}, u"early"_s)};
        QCOMPARE(idsOf(focusSessionsOnDay(sessions, QDate(2025, 3, 4))), QStringList{u"late"_s});
        QCOMPARE(idsOf(focusSessionsOnDay(sessions, QDate(2025, 3, 5))), QStringList{u"early"_s});
        // The anchor may be any day of the month. The list is indexed from zero, so index 3 is 4
        // March and index 4 is 5 March.
        const QList<int> march = focusDailyMinutesInMonth(sessions, QDate(2025, 3, 20));
        QCOMPARE(march.size(), 31);
        QCOMPARE(march.at(3), 50);
        QCOMPARE(march.at(4), 20);
        const FocusPosterData poster =
            focusPosterData(sessions, FocusPeriod::week, QDate(2025, 3, 4), QDate(2025, 3, 5), noItems);
        // Active days are counted by logical day too. By calendar date both sessions end on 5
        // March and this would be 1.
        QCOMPARE(poster.activeDays, 2);
        QCOMPARE(poster.minutes, 70);

        // At the month's edge: the session ending 03:30 on 1 April still belongs to March.
        const QList<FocusSession> edge = {ending(atFocusStatistics(2025, 4, 1, 3, 30), 30)};
        QCOMPARE(focusDailyMinutesInMonth(edge, QDate(2025, 3, 1)).at(30), 30);
        // The mirror of the check above it: the 30 minutes appear in March at index 30 and must
        // not be counted a second time in April.
        QCOMPARE(focusDailyMinutesInMonth(edge, QDate(2025, 4, 1)).at(0), 0);
    }

    void periodEdges()
    {
        // The range is half open: the start belongs to the week, the end does not. One millisecond
        // before the end is still inside, so neighbouring periods neither share a session nor
        // leave a gap.
        const FocusPeriodRange week = focusPeriodRange(FocusPeriod::week, QDate(2025, 3, 12));
        const QList<FocusSession> sessions = {ending(week.start, 10, {}, {}, u"atStart"_s),
                                              ending(week.end, 10, {}, {}, u"atEnd"_s),
                                              ending(week.end.addMSecs(-1), 10, {}, {}, u"lastMs"_s)};
        // The extra parentheses around the braced list are needed because the preprocessor does
        // not treat braces as grouping, and the comma inside would split the macro's arguments.
        QCOMPARE(idsOf(focusSessionsBetween(sessions, week.start, week.end)), (QStringList{u"atStart"_s, u"lastMs"_s}));
    }

    void sessionAcrossMidnightCountsWhollyOnItsEnd()
    {
        const FocusSession s(FocusSessionInit{
            .id = u"x"_s, .startedAt = atFocusStatistics(2025, 3, 4, 23, 40), .completedAt = atFocusStatistics(2025, 3, 5, 0, 20), .minutes = 40});
        // Minutes are not divided at midnight. The 40 minutes from 23:40 to 00:20 go to 5 March in
        // full, and 4 March gets nothing, even though half of them ran then.
        QVERIFY(focusSessionsOnDay({s}, QDate(2025, 3, 4)).isEmpty());
        QCOMPARE(focusSessionsOnDay({s}, QDate(2025, 3, 5)).size(), 1);
        QCOMPARE(focusDailyMinutesInMonth({s}, QDate(2025, 3, 1)).at(4), 40);
    }

    void dayListIsSortedByStart()
    {
        // Session a starts before b, ends after it and comes later in the list. Both input order
        // and order by end would give b, a, so the expected a, b can only come from sorting by
        // start.
        const QList<FocusSession> sessions = {
            FocusSession(FocusSessionInit{
                .id = u"b"_s, .startedAt = atFocusStatistics(2025, 3, 5, 9), .completedAt = atFocusStatistics(2025, 3, 5, 10), .minutes = 60}),
            FocusSession(FocusSessionInit{
                .id = u"a"_s, .startedAt = atFocusStatistics(2025, 3, 5, 8), .completedAt = atFocusStatistics(2025, 3, 5, 11), .minutes = 180}),
            ending(atFocusStatistics(2025, 3, 6, 1), 10, {}, {}, u"next"_s)};
        QCOMPARE(idsOf(focusSessionsOnDay(sessions, QDate(2025, 3, 5))), (QStringList{u"a"_s, u"b"_s}));
    }

    void totals()
    {
        // A session of zero minutes still adds one to the count, hence two sessions and 25
        // minutes.
        const FocusTotals t = focusTotalsOf({ending(atFocusStatistics(2025, 3, 5, 9), 25), ending(atFocusStatistics(2025, 3, 5, 10), 0)});
        QCOMPARE(t, (FocusTotals{2, 25}));
        QCOMPARE(focusTotalsOf({}), (FocusTotals{0, 0}));
    }

    void dailyAverage_data()
    {
        QTest::addColumn<QList<FocusSession>>("sessions");
        QTest::addColumn<int>("average");
        const DateTime today = atFocusStatistics(2025, 3, 10, 12);
        // The divisor is the number of days from the first session to today, both included: 7 to
        // 10 March is four days, and 90 / 4 = 22.5 gives 23. Days without focus count as well.
        QTest::addRow("half rounds up") << QList<FocusSession>{ending(today.addDays(-3), 60), ending(today, 30)} << 23;
        QTest::addRow("only zero minutes") << QList<FocusSession>{ending(today.addDays(-3), 0)} << 0;
        // No sessions means no first day to count from; the result is then 0.
        QTest::addRow("empty") << QList<FocusSession>{} << 0;
        QTest::addRow("first ends today") << QList<FocusSession>{ending(today, 45), ending(today, 50)} << 95;
        // A first session after today would give a negative span of days, so the divisor never
        // drops below one and 40 / 1 stays 40.
        QTest::addRow("future session counts one day") << QList<FocusSession>{ending(today.addDays(5), 40)} << 40;
        // 8 to 10 March is three days, and 10 / 3 = 3.33 gives 3.
        QTest::addRow("below a half rounds down") << QList<FocusSession>{ending(today.addDays(-2), 10)} << 3;
    }
    void dailyAverage()
    {
        QFETCH(QList<FocusSession>, sessions);
        QFETCH(int, average);
        QCOMPARE(focusDailyAverage(sessions, QDate(2025, 3, 10)), average);
    }

    void dailyAverageFollowsTheDayStart()
    {
        LogicalDay::setDayStartMinute(240);
        // 02:00 on 8 March is logical 7 March: four days to 10 March, 90 / 4 = 22.5.
        QCOMPARE(focusDailyAverage({ending(atFocusStatistics(2025, 3, 8, 2), 90)}, QDate(2025, 3, 10)), 23);
        LogicalDay::setDayStartMinute(0);
        // With the day starting at midnight the same session belongs to 8 March, which leaves
        // three days: 90 / 3 = 30.
        QCOMPARE(focusDailyAverage({ending(atFocusStatistics(2025, 3, 8, 2), 90)}, QDate(2025, 3, 10)), 30);
    }

    void monthListLength()
    {
        QCOMPARE(focusDailyMinutesInMonth({}, QDate(2024, 2, 29)).size(), 29);
        QCOMPARE(focusDailyMinutesInMonth({}, QDate(2025, 2, 1)).size(), 28);
        // Only the first session ends in February 2024. The second is an hour into March, and the
        // third is in February of another year, so the sum of 30 below shows that neither was
        // added.
        const QList<int> feb = focusDailyMinutesInMonth(
            {ending(atFocusStatistics(2024, 2, 29, 21), 30), ending(atFocusStatistics(2024, 3, 1, 1), 5), ending(atFocusStatistics(2023, 2, 10, 8), 7)},
            QDate(2024, 2, 1));
        QCOMPARE(feb.at(28), 30);
        QCOMPARE(std::accumulate(feb.begin(), feb.end(), 0), 30);
    }

    void bucketsByTarget()
    {
        // The rows cover the three key forms: kind and id joined by a colon, kind and title joined
        // by # when the id is empty, and none without a target.
        const FocusTarget checkin(FocusTargetKind::checkin, u"g1"_s, u"读书"_s);
        const QList<FocusSession> sessions = {
            ending(atFocusStatistics(2025, 3, 5, 9), 30, itemFocusStatistics(u"i1"_s, u"写报告"_s)),
            ending(atFocusStatistics(2025, 3, 5, 8), 20, std::nullopt),
            ending(atFocusStatistics(2025, 3, 6, 9), 10, itemFocusStatistics(u"i1"_s, u"  写季度报告 "_s)),
            ending(atFocusStatistics(2025, 3, 6, 9), 5, itemFocusStatistics(u"i1"_s, u"同一时刻后到"_s)), // a tie keeps the one seen first
            ending(atFocusStatistics(2025, 3, 5, 7), 20, itemFocusStatistics(QString(), u"散步"_s)),
            ending(atFocusStatistics(2025, 3, 5, 7), 20, itemFocusStatistics(QString(), u" 散步"_s)),
            ending(atFocusStatistics(2025, 3, 5, 7), 45, checkin),
            ending(atFocusStatistics(2025, 3, 5, 6), 20, itemFocusStatistics(u"i2"_s, u"   "_s)),
            ending(atFocusStatistics(2025, 3, 5, 6), 0, itemFocusStatistics(u"i2"_s)),
        };
        const QList<FocusBucket> buckets = focusByTarget(sessions);
        // Sorted by minutes, most first, then by number of sessions: both i1 and g1 have 45
        // minutes, but i1 has three sessions. The remaining ties stand in input order. The title
        // comes from the session that ended last, trimmed, and a blank one becomes （无标题）. The #
        // key keeps the untrimmed title, so the two 散步 entries stay separate though they look
        // alike.
        const QList<FocusBucket> expected = {
            {u"item:i1"_s, u"写季度报告"_s, FocusTargetKind::item, 45, 3},
            {u"checkin:g1"_s, u"读书"_s, FocusTargetKind::checkin, 45, 1},
            {u"item:i2"_s, u"（无标题）"_s, FocusTargetKind::item, 20, 2},
            {u"none"_s, u"未指定"_s, std::nullopt, 20, 1},
            {u"item#散步"_s, u"散步"_s, FocusTargetKind::item, 20, 1},
            {u"item# 散步"_s, u"散步"_s, FocusTargetKind::item, 20, 1},
        };
        QCOMPARE(buckets, expected);
    }

    void shareKinds()
    {
        // Three answers are possible: a real quadrant, an explicit unsorted, and nothing for an
        // unknown id. The last two must lead to the same share kind.
        const auto lookup = [](const QString& id) -> std::optional<Quadrant> {
            if (id == u"urgent")
                return Quadrant::importantUrgent;
            if (id == u"sorted-out")
                return Quadrant::unsorted;
            return std::nullopt;
        };
        const auto kindOf = [&](const FocusSession& s) { return focusShareKindOf(s, lookup); };
        const DateTime end = atFocusStatistics(2025, 3, 5, 9);
        QCOMPARE(kindOf(ending(end, 5)), FocusShareKind::none);
        // The check-in has the id of a known item on purpose. Its kind is decided by the target
        // kind, so the item lookup must not turn it into importantUrgent.
        QCOMPARE(kindOf(ending(end, 5, FocusTarget(FocusTargetKind::checkin, u"urgent"_s, {}))),
                 FocusShareKind::checkin);
        QCOMPARE(kindOf(ending(end, 5, itemFocusStatistics(u"urgent"_s))), FocusShareKind::importantUrgent);
        QCOMPARE(kindOf(ending(end, 5, itemFocusStatistics(u"urgent"_s), Quadrant::notImportantNotUrgent)),
                 FocusShareKind::notImportantNotUrgent); // the snapshot wins
        QCOMPARE(kindOf(ending(end, 5, itemFocusStatistics(u"sorted-out"_s))), FocusShareKind::unsorted);
        QCOMPARE(kindOf(ending(end, 5, itemFocusStatistics(u"gone"_s))), FocusShareKind::unsorted);
        // The title matches a known id but the id is empty. Titles are not looked up, so the
        // session counts as unsorted; with a quadrant stored on the session, as in the next check,
        // that quadrant is used.
        QCOMPARE(kindOf(ending(end, 5, itemFocusStatistics(QString(), u"urgent"_s))), FocusShareKind::unsorted);
        QCOMPARE(kindOf(ending(end, 5, itemFocusStatistics(QString()), Quadrant::importantNotUrgent)),
                 FocusShareKind::importantNotUrgent);
    }

    void byQuadrantKeepsPositiveSums()
    {
        // Counts lookup calls, so that a second session with the same item id does not cause a
        // second one.
        int lookups = 0;
        const auto lookup = [&lookups](const QString&) -> std::optional<Quadrant> {
            ++lookups;
            return Quadrant::notImportantUrgent;
        };
        const DateTime end = atFocusStatistics(2025, 3, 5, 9);
        const QMap<FocusShareKind, int> map =
            focusByQuadrant({ending(end, 10, itemFocusStatistics(u"a"_s)), ending(end, 15, itemFocusStatistics(u"a"_s)), ending(end, 0, std::nullopt),
                             ending(end, 7, std::nullopt), ending(end, 0, itemFocusStatistics(u"b"_s), Quadrant::importantUrgent)},
                            lookup);
        // The two sessions of item a add up to 10 + 15 = 25. Without a target the sum is 0 + 7 =
        // 7. importantUrgent only has a zero-minute session, so its key must be absent rather than
        // present with 0.
        const QMap<FocusShareKind, int> expected = {{FocusShareKind::notImportantUrgent, 25},
                                                    {FocusShareKind::none, 7}};
        QCOMPARE(map, expected);
        // One call for two sessions of item a. Item b carries its own quadrant and does not need
        // the lookup.
        QCOMPARE(lookups, 1);
    }

    void shareLabels()
    {
        QCOMPARE(FocusShareKindInfo::label(FocusShareKind::importantUrgent), u"重要且紧急"_s);
        QCOMPARE(FocusShareKindInfo::label(FocusShareKind::importantNotUrgent), u"重要不紧急"_s);
        QCOMPARE(FocusShareKindInfo::label(FocusShareKind::notImportantUrgent), u"不重要但紧急"_s);
        QCOMPARE(FocusShareKindInfo::label(FocusShareKind::notImportantNotUrgent), u"不重要不紧急"_s);
        QCOMPARE(FocusShareKindInfo::label(FocusShareKind::unsorted), u"未归类事项"_s);
        QCOMPARE(FocusShareKindInfo::label(FocusShareKind::checkin), u"打卡习惯"_s);
        QCOMPARE(FocusShareKindInfo::label(FocusShareKind::none), u"未指定"_s);
    }

    void insight_data()
    {
        using K = FocusShareKind;
        QTest::addColumn<ShareMinutes>("map");
        QTest::addColumn<QString>("sentence");
        // The share is 30 of 60, so 50%. On equal minutes importantUrgent is named before
        // importantNotUrgent.
        QTest::addRow("tie goes to the earlier quadrant")
            << QMap<K, int>{{K::importantUrgent, 30}, {K::importantNotUrgent, 30}}
            << u"挂了事项的专注里，50% 花在「重要且紧急」，多半是在救火。试着把事情提前到「重要不紧急」时就处理。"_s;
        // The percentage is taken over item sessions only: 1 / (1 + 7) = 12.5%, rounded to 13%,
        // with the 100 check-in minutes left out. Unsorted raises the total but is not named as
        // the leading quadrant, though it has more minutes.
        QTest::addRow("unsorted counts in the total")
            << QMap<K, int>{{K::importantUrgent, 1}, {K::unsorted, 7}, {K::checkin, 100}}
            << u"挂了事项的专注里，13% 花在「重要且紧急」，多半是在救火。试着把事情提前到「重要不紧急」时就处理。"_s;
        QTest::addRow("important not urgent")
            << QMap<K, int>{{K::importantNotUrgent, 2}, {K::notImportantNotUrgent, 1}}
            << u"挂了事项的专注里，67% 花在「重要不紧急」——这正是最值得投入的地方。"_s;
        QTest::addRow("not important urgent")
            << QMap<K, int>{{K::notImportantUrgent, 40}, {K::none, 500}}
            << u"挂了事项的专注里，100% 花在「不重要但紧急」。这类事可以快速处理，或者交给别人。"_s;
        QTest::addRow("neither") << QMap<K, int>{{K::notImportantNotUrgent, 3}, {K::importantUrgent, 1}}
                                 << u"挂了事项的专注里，75% 花在「不重要不紧急」。想想哪些其实可以不做。"_s;
        // With no minutes in a quadrant there is nothing to rank, so the sentence asks the user to
        // sort the items. If there are no item minutes at all, as in the last two rows, it asks
        // for an item to be chosen instead.
        QTest::addRow("only unsorted") << QMap<K, int>{{K::unsorted, 40}, {K::checkin, 20}}
                                       << u"这些专注对应的事项还没分象限，去待办里归个类，就能看出时间花在了哪。"_s;
        QTest::addRow("only check-ins and no target")
            << QMap<K, int>{{K::checkin, 20}, {K::none, 9}} << u"专注时选一件事项，就能看出时间花在了哪个象限。"_s;
        QTest::addRow("empty") << QMap<K, int>{} << u"专注时选一件事项，就能看出时间花在了哪个象限。"_s;
    }
    void insight()
    {
        // The alias is needed because QFETCH is a macro: the comma in QMap<FocusShareKind, int>
        // would be read as separating two arguments.
        QFETCH(ShareMinutes, map);
        QFETCH(QString, sentence);
        QCOMPARE(focusQuadrantInsight(map), sentence);
    }

    void poster()
    {
        const auto lookup = [](const QString& id) -> std::optional<Quadrant> {
            return id == u"plan" ? std::optional(Quadrant::importantNotUrgent) : std::nullopt;
        };
        const QList<FocusSession> sessions = {
            ending(atFocusStatistics(2025, 3, 3, 9), 60, itemFocusStatistics(u"plan"_s, u"规划"_s)),
            ending(atFocusStatistics(2025, 3, 3, 20), 30, itemFocusStatistics(u"loose"_s, u"杂事"_s)),
            ending(atFocusStatistics(2025, 3, 5, 9), 25, FocusTarget(FocusTargetKind::checkin, u"g"_s, u"读书"_s)),
            ending(atFocusStatistics(2025, 3, 9, 23, 59), 10, std::nullopt),
            ending(atFocusStatistics(2025, 3, 10, 0, 0), 500, itemFocusStatistics(u"plan"_s, u"下周"_s)), // next week
            ending(atFocusStatistics(2025, 3, 2, 23, 0), 500, itemFocusStatistics(u"plan"_s, u"上周"_s)), // last week
        };
        // The anchor picks the week of 3 to 9 March, while today only affects the label: 12 March
        // is in the following week, hence 上周.
        const FocusPosterData poster =
            focusPosterData(sessions, FocusPeriod::week, QDate(2025, 3, 5), QDate(2025, 3, 12), lookup);
        QCOMPARE(poster.periodLabel, u"上周"_s);
        // 60 + 30 + 25 + 10 = 125 from four sessions on 3, 5 and 9 March. The two 500-minute
        // sessions lie just outside either end of the week and would show up at once if an edge
        // were wrong.
        QCOMPARE(poster.minutes, 125);
        QCOMPARE(poster.count, 4);
        QCOMPARE(poster.activeDays, 3);
        // The four sessions have four different targets, but three entries are expected, with the
        // check-in's 25 minutes third.
        QCOMPARE(poster.topTargets.size(), 3);
        QCOMPARE(poster.topTargets.at(0).title, u"规划"_s);
        QCOMPARE(poster.topTargets.at(2).key, u"checkin:g"_s);
        // Only item minutes count: 60 of 60 + 30 is 67%. The item loose is unknown to the lookup,
        // so it adds to the total without a quadrant of its own.
        QCOMPARE(poster.quadrantLine, u"67% 的事项专注花在「重要不紧急」"_s);

        const FocusPosterData checkinsOnly = focusPosterData({sessions.at(2), sessions.at(3)}, FocusPeriod::month,
                                                             QDate(2025, 3, 1), QDate(2025, 3, 20), lookup);
        QCOMPARE(checkinsOnly.periodLabel, u"本月"_s);
        // Without item minutes there is no percentage to give, so the line is absent rather than
        // an empty text.
        QVERIFY(!checkinsOnly.quadrantLine);
        const FocusPosterData empty =
            focusPosterData({}, FocusPeriod::year, QDate(2024, 3, 1), QDate(2025, 3, 20), lookup);
        QCOMPARE(empty.periodLabel, u"去年"_s);
        QVERIFY(empty.minutes == 0 && empty.count == 0 && empty.activeDays == 0 && empty.topTargets.isEmpty());
        QVERIFY(!empty.quadrantLine);
    }

    void overlap_data()
    {
        QTest::addColumn<DateTime>("start");
        QTest::addColumn<DateTime>("end");
        QTest::addColumn<QString>("exclude"); // "-" for none
        QTest::addColumn<QString>("found");   // empty for none
        const auto t = [](int hour, int minute) { return atFocusStatistics(2025, 3, 5, hour, minute); };
        // The sessions are a from 10:00 to 10:30 and b from 10:30 to 11:00. Intervals that only
        // touch do not overlap, so 11:00 to 11:30 finds nothing, and 10:29 to 10:30 finds a but
        // not b.
        QTest::addRow("touching the end of the last") << t(11, 0) << t(11, 30) << "-"
                                                      << "";
        QTest::addRow("touching the start of the first") << t(9, 30) << t(10, 0) << "-"
                                                         << "";
        QTest::addRow("last minute of the first") << t(10, 29) << t(10, 30) << "-"
                                                  << "a";
        QTest::addRow("inside") << t(10, 5) << t(10, 10) << "-"
                                << "a";
        QTest::addRow("covering both, first in list order") << t(9, 0) << t(12, 0) << "-"
                                                            << "a";
        // Excluding an id lets a session be checked against the others without hitting itself. The
        // search goes on past the excluded one, so b is found here.
        QTest::addRow("own session left out") << t(9, 0) << t(12, 0) << "a"
                                              << "b";
        QTest::addRow("only the own session overlaps") << t(10, 40) << t(10, 50) << "b"
                                                       << "";
    }
    void overlap()
    {
        QFETCH(DateTime, start);
        QFETCH(DateTime, end);
        QFETCH(QString, exclude);
        QFETCH(QString, found);
        const QList<FocusSession> sessions = {
            FocusSession(FocusSessionInit{.id = u"a"_s,
                                          .startedAt = atFocusStatistics(2025, 3, 5, 10, 0),
                                          .completedAt = atFocusStatistics(2025, 3, 5, 10, 30),
                                          .minutes = 30}),
            FocusSession(FocusSessionInit{.id = u"b"_s,
                                          .startedAt = atFocusStatistics(2025, 3, 5, 10, 30),
                                          .completedAt = atFocusStatistics(2025, 3, 5, 11, 0),
                                          .minutes = 30}),
        };
        // The dash becomes nullopt, meaning nothing is excluded. A missing hit is compared as an
        // empty string, which matches the empty found column.
        const auto hit = overlappingFocusSession(sessions, start, end,
                                                 exclude == u"-" ? std::nullopt : std::optional<QString>(exclude));
        QCOMPARE(hit ? hit->id : QString(), found);
    }
};

// The moc include below has to stay in this file, because the Q_OBJECT class is defined here and
// not in a header.
PLINDO_TEST(TstFocusStatistics)
#include "tst_focus_statistics.moc"
