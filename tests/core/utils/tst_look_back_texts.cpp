/*
 * Checks the wording and small figures of the periodic review and the annual report: week and
 * month labels, completion, bar heights, advice, and the annual lines built from check-in data.
 * The functions are given their moment, offset and numbers as arguments, so no clock has to be
 * faked. For labels, an anchor function first turns now and an offset into a moment, and the label
 * function then words that moment. Check-in data is optional throughout, and the tests keep absent
 * data apart from data that counts zero.
 */
#include "lookback/annual_report_texts.h"
#include "lookback/review_texts.h"
#include "test_registry.h"

#include <QTest>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

DateTime atLookBackTexts(int year, int month, int day, int hour = 12, int minute = 0)
{
    return DateTime::local(QDate(year, month, day), QTime(hour, minute));
}

// Gives check-in data with fixed filler values for the days and the best streak. They stay 8 and 4
// even when checks is 0, which lets a test show which field a text depends on.
CheckinAnnual annualWith(QList<int> monthly, int checks = 10)
{
    CheckinAnnual a;
    a.checks = checks;
    a.daysWithCheck = 8;
    a.bestStreak = 4;
    a.monthlyDays = std::move(monthly);
    return a;
}

} // namespace

class TstLookBackTexts : public QObject {
    Q_OBJECT
private slots:
    // Week labels of the review: this week, last week, then the calendar week of the anchor.
    void weekLabels_data()
    {
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("label");
        QTest::addRow("this week") << atLookBackTexts(2025, 3, 19) << 0 << u"本周"_s;
        QTest::addRow("last week") << atLookBackTexts(2025, 3, 19) << -1 << u"上周"_s;
        // Two weeks before Wednesday 19 March is 5 March, whose week runs from Monday 3 to Sunday
        // 9 March.
        QTest::addRow("two back") << atLookBackTexts(2025, 3, 19) << -2 << u"3/3 – 3/9"_s;
        QTest::addRow("across months") << atLookBackTexts(2025, 3, 5) << -2 << u"2/17 – 2/23"_s;
        // The anchor is 25 December 2024, and the label carries no year even though the week lies
        // in the previous one.
        QTest::addRow("across years") << atLookBackTexts(2025, 1, 8) << -2 << u"12/23 – 12/29"_s;
        // Weeks start on Monday: the anchor, Sunday 9 March, closes the week of 3 March and does
        // not open the next one.
        QTest::addRow("Sunday anchor") << atLookBackTexts(2025, 3, 23, 23, 30) << -2 << u"3/3 – 3/9"_s;
    }
    void weekLabels()
    {
        QFETCH(DateTime, now);
        QFETCH(int, offset);
        QFETCH(QString, label);
        QCOMPARE(reviewWeekLabel(offset, reviewWeekAnchor(now, offset)), label);
    }

    // Weeks step by calendar days: just after a spring-forward night, two weeks back is still the Monday two
    // weeks before, not the Sunday that 14 × 24 hours would land on.
    void weekAnchorStepsByCalendarDays()
    {
        // Sets the zone for this test alone. The old value is read before the constructor body
        // runs, and the destructor puts it back even when a check returns early.
        struct ZoneGuard {
            QByteArray saved = qgetenv("TZ");
            ZoneGuard()
            {
                qputenv("TZ", "Europe/Berlin");
                tzset();
            }
            ~ZoneGuard()
            {
                qputenv("TZ", saved);
                tzset();
            }
        } zone;
        // Half past midnight is chosen on purpose: 336 elapsed hours back would be 23:30 on Sunday
        // 16 March, which is in the week before the expected one.
        const DateTime now = atLookBackTexts(2025, 3, 31, 0, 30); // Monday, the day after clocks went forward
        const DateTime anchor = reviewWeekAnchor(now, -2);
        QCOMPARE(anchor.date(), QDate(2025, 3, 17));
        QCOMPARE(anchor.time(), QTime(0, 30));
        QCOMPARE(reviewWeekLabel(-2, anchor), u"3/17 – 3/23"_s);
        // And back across the autumn change.
        QCOMPARE(reviewWeekAnchor(atLookBackTexts(2025, 10, 27, 0, 30), -1).date(), QDate(2025, 10, 20));
    }

    void monthLabels_data()
    {
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("label");
        QTest::addRow("this month") << atLookBackTexts(2025, 1, 15) << 0 << QDate(2025, 1, 1) << u"本月"_s;
        // The offset decides first: one month back is 上月 even when it falls in another year.
        QTest::addRow("January back one") << atLookBackTexts(2025, 1, 15) << -1 << QDate(2024, 12, 1) << u"上月"_s;
        // From two months back the month is named, and the year is added only when it differs from
        // the year of now.
        QTest::addRow("January back two") << atLookBackTexts(2025, 1, 15) << -2 << QDate(2024, 11, 1) << u"2024 年 11 月"_s;
        // The anchor is the first of the month, so starting from the 31st cannot run over into a
        // wrong month when the target is shorter.
        QTest::addRow("March back two") << atLookBackTexts(2025, 3, 31) << -2 << QDate(2025, 1, 1) << u"1 月"_s;
        QTest::addRow("September") << atLookBackTexts(2025, 12, 1) << -3 << QDate(2025, 9, 1) << u"9 月"_s;
    }
    void monthLabels()
    {
        QFETCH(DateTime, now);
        QFETCH(int, offset);
        QFETCH(QDate, month);
        QFETCH(QString, label);
        const DateTime anchor = reviewMonthAnchor(now, offset);
        QCOMPARE(anchor, DateTime::local(month));
        QCOMPARE(reviewMonthLabel(offset, anchor, now.year()), label);
    }

    void completionAndBars()
    {
        // 3 of 8 is 37.5 percent and is rounded up to 38; the next two lines show 33.3 going down
        // and 66.7 going up.
        QCOMPARE(reviewCompletionText(3, 8), u"3 / 8 · 38%"_s);
        QCOMPARE(reviewCompletionText(1, 3), u"1 / 3 · 33%"_s);
        QCOMPARE(reviewCompletionText(2, 3), u"2 / 3 · 67%"_s);
        // A total of zero gets its own words, so there is no percentage to divide for.
        QCOMPARE(reviewCompletionText(0, 0), u"暂无安排"_s);
        QCOMPARE(reviewTrendBarHeight(0, 0), 4.0);
        // The height is 80 × value / highest, and at least 4: 1 of 10 gives 8, while 0 gives the
        // minimum. A highest value of 0 also gives 4 instead of a division by zero.
        QCOMPARE(reviewTrendBarHeight(1, 10), 8.0);
        QCOMPARE(reviewTrendBarHeight(10, 10), 80.0);
        QCOMPARE(reviewTrendBarHeight(0, 10), 4.0);
    }

    void advice_data()
    {
        QTest::addColumn<int>("urgent");
        QTest::addColumn<int>("growth");
        QTest::addColumn<QString>("starts");
        // A tie counts as growth; the urgent text needs strictly more urgent items. Both zero is
        // told apart from other ties and has its own text.
        QTest::addRow("equal") << 2 << 2 << u"在「重要不紧急」上投入较多"_s;
        QTest::addRow("urgent ahead") << 3 << 2 << u"「重要且紧急」偏多"_s;
        QTest::addRow("both zero") << 0 << 0 << u"当前活跃事项不多"_s;
        QTest::addRow("growth only") << 0 << 1 << u"在「重要不紧急」上投入较多"_s;
    }
    void advice()
    {
        QFETCH(int, urgent);
        QFETCH(int, growth);
        QFETCH(QString, starts);
        // Only the opening is compared, so the rest of the advice can be reworded without touching
        // this table.
        QVERIFY(reviewAdvice(urgent, growth).startsWith(starts));
    }

    // The reachable years: this one and the four before.
    void yearArrows()
    {
        // 2021 is the earliest year, so 2022 can still step back to it but 2021 cannot go further.
        QVERIFY(annualCanGoBack(2022, 2025));
        QVERIFY(!annualCanGoBack(2021, 2025));
        QVERIFY(annualCanGoForward(2024, 2025));
        QVERIFY(!annualCanGoForward(2025, 2025));
    }

    void heroTexts()
    {
        const std::optional<CheckinAnnual> none;
        // Present but with no checks. The difference from none matters below, where absent data
        // prints a dash and present data prints its number.
        const std::optional<CheckinAnnual> zero = annualWith({}, 0);
        // The number of checks decides here: the best streak of 4 and the 8 days in the same data
        // do not count as data.
        QVERIFY(!annualHasData(0, 0, 0, zero));
        QCOMPARE(annualHeadline(false), u"这一年，才刚刚开始"_s);
        QCOMPARE(annualHeroLine(false, zero, 0, 0), u"从今天的第一次打卡、第一件完成的事开始"_s);
        QVERIFY(annualHasData(0, 0, 0, annualWith({}, 1)));
        QVERIFY(annualHasData(0, 1, 0, none));
        QCOMPARE(annualHeroLine(true, annualWith({}, 12), 3, 50), u"打卡 12 次 · 完成 3 件事 · 专注 50 分钟"_s);
        // Parts with nothing to tell are left out, along with their separators, instead of being
        // shown as 0.
        QCOMPARE(annualHeroLine(true, none, 0, 50), u"专注 50 分钟"_s);
        QCOMPARE(annualLifeProgressText(std::nullopt), u"—"_s);
        QCOMPARE(annualLifeProgressText(0.3746), u"37.5%"_s);
        QCOMPARE(annualFigure(none, &CheckinAnnual::checks), u"—"_s);
        // The member pointer picks the field to print, so the streak appears even though checks is
        // 0.
        QCOMPARE(annualFigure(zero, &CheckinAnnual::bestStreak), u"4"_s);
    }

    // Short lists draw the missing months at the base height; all zeros leave every bar at the base, no gold
    // month and "全年 0 个月有打卡".
    void monthlyFigures()
    {
        const std::optional<CheckinAnnual> shortList = annualWith({2, 0, 6});
        const QList<int> values = annualMonthValues(shortList);
        // The brackets around the list are needed, since the macro would otherwise split it at its
        // commas.
        QCOMPARE(values, (QList<int>{2, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // Base plus share of the span: 3 + 57 × 6 / 6 = 60. With a highest value of 0 the bar
        // stays at the base and nothing is divided.
        QCOMPARE(annualBarHeight(6, 6, 3, 57), 60.0);
        QCOMPARE(annualBarHeight(0, 6, 3, 57), 3.0);
        QCOMPARE(annualBarHeight(0, 0, 3, 57), 3.0);
        // Months with a value above zero are counted, here January and March. The most active one
        // is numbered from 1, so index 2 reads as 3 月.
        QCOMPARE(annualMonthlyCaption(shortList), u"全年 2 个月有打卡 · 最活跃 3 月"_s);
        const std::optional<CheckinAnnual> zeros = annualWith(QList<int>(12, 0));
        QCOMPARE(zeros->mostActiveMonth(), std::nullopt);
        QCOMPARE(annualMonthlyCaption(zeros), u"全年 0 个月有打卡"_s);
        QCOMPARE(annualMonthlyCaption(std::nullopt), u"打卡数据就绪后，这里会画出你一年的坚持"_s);
        QCOMPARE(annualMonthValue(std::nullopt, 5), 0);
    }

    void traceTexts()
    {
        // At most two titles are shown, and the number is the total including those two, not how
        // many were left out.
        QCOMPARE(annualAchievedText({u"A"_s, u"B"_s, u"C"_s}), u"「A」、「B」 等 3 个"_s);
        QCOMPARE(annualAchievedText({u"A"_s, u"B"_s}), u"「A」、「B」"_s);
        QCOMPARE(annualAchievedText({}), u"—"_s);
        CheckinAnnual top = annualWith({});
        // Without a title there is no top goal, so the dash appears whatever the other fields
        // hold.
        QCOMPARE(annualTopGoalText(top), u"—"_s);
        top.topGoalTitle = u"晨跑"_s;
        top.topGoalIcon = u"🏃"_s;
        top.topGoalCount = 120;
        QCOMPARE(annualTopGoalText(top), u"🏃晨跑 · 120 次"_s);
        // The icon is optional on its own: without it the text starts at the title, with no gap
        // left behind.
        top.topGoalIcon.reset();
        QCOMPARE(annualTopGoalText(top), u"晨跑 · 120 次"_s);
        QCOMPARE(annualTopGoalText(std::nullopt), u"—"_s);
    }

    void errorTexts()
    {
        QCOMPARE(annualErrorText(401), u"登录后可看到打卡的年度数据"_s);
        QCOMPARE(annualErrorText(404), u"服务端暂不支持年度打卡统计"_s);
        // Codes without a text of their own, 0 among them, share the general message.
        QCOMPARE(annualErrorText(500), u"打卡数据拉取失败，下拉重试"_s);
        QCOMPARE(annualErrorText(0), u"打卡数据拉取失败，下拉重试"_s);
    }
};

PLINDO_TEST(TstLookBackTexts)
#include "tst_look_back_texts.moc"
