/*
 * Checks how goals become the JSON snapshot, how new check-in counts are patched into a stored day
 * object, when a widget record yields a rollover miss, and how a maker's name reorders the guides.
 * Dates and times are mostly passed in as arguments, which keeps the results fixed. The test that
 * goes through shared state sets up a FakeClock and installs an in-memory PrefsStore, then takes
 * the store out before that local object dies. Table-driven tests read their rows from the slot of
 * the same name ending in _data, which Qt Test runs first.
 */
#include "fake_clock.h"
#include "fakes/memory_prefs_store.h"
#include "services/brand_guide.h"
#include "services/platform/home_widget_service.h"
#include "services/platform/widget_health.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QTest>

// Home-screen widget data (pure rules; the desktop bridge refuses everything) and the guide ordering.
class TstWidgetServices : public QObject {
    Q_OBJECT

    static WidgetCheckinGoal goal(int n, bool scheduled, bool checked)
    {
        WidgetCheckinGoal g;
        g.id = QStringLiteral("g%1").arg(n);
        g.title = QStringLiteral("目标 %1").arg(n);
        // The padding is deliberate: the snapshot test expects the bare emoji back.
        g.icon = QStringLiteral("  🏃 ");
        g.colorValue = 0xFF4DB6AC;
        g.freqText = QStringLiteral("每天");
        g.scheduledToday = scheduled;
        g.checkedToday = checked;
        return g;
    }

private slots:
    void snapshotCountsEveryGoalButListsAFew()
    {
        // Three groups in index order: 25 scheduled and open, 3 scheduled and checked, 12 not
        // scheduled. The row checks below rely on this order, so goal 25 is the first done row and
        // goal 26 the second.
        QList<WidgetCheckinGoal> goals;
        for (int i = 0; i < 25; ++i)
            goals << goal(i, true, false);
        for (int i = 25; i < 28; ++i)
            goals << goal(i, true, true);
        for (int i = 28; i < 40; ++i)
            goals << goal(i, false, false);
        goals[0].startMinute = 360;
        goals[0].endMinute = 480;
        goals[1].startMinute = 360; // no end: no window
        goals[25].checkedAt = QStringLiteral("07:42");
        goals[26].totalDays = 30;

        // 03:30 with the day starting at 04:00 still belongs to the day before.
        const QJsonObject s =
            HomeWidgetService::buildCheckinSnapshot(goals, FakeClock::at(2025, 3, 7, 3, 30), "streak", 240);
        QCOMPARE(s.value("date").toString(), QStringLiteral("2025-03-06"));
        QCOMPARE(s.value("dayStart").toInt(), 240);
        QCOMPARE(s.value("daysStyle").toString(), QStringLiteral("streak"));
        QCOMPARE(s.value("hasGoals").toBool(), true);
        // Unscheduled goals stay out of the total: 25 open plus 3 checked is 28, not 40.
        QCOMPARE(s.value("total").toInt(), 28);
        QCOMPARE(s.value("done").toInt(), 3);
        QCOMPARE(s.value("pendingCount").toInt(), 25);
        // The lists are capped but the counts are not: 20 of 25 open goals and 8 of 12 unscheduled
        // ones are listed, while all 3 done rows fit.
        QCOMPARE(s.value("pending").toArray().size(), 20);
        QCOMPARE(s.value("doneRows").toArray().size(), 3);
        QCOMPARE(s.value("restRows").toArray().size(), 8);

        const QJsonObject first = s.value("pending").toArray().at(0).toObject();
        QCOMPARE(first.value("icon").toString(), QStringLiteral("🏃"));
        QCOMPARE(first.value("s").toInt(), 360);
        QCOMPARE(first.value("e").toInt(), 480);
        // Details a goal lacks leave no key in its row. Goal 0 was given no totalDays, and goal 1
        // has a start without an end, so even its start is dropped.
        QVERIFY(!first.contains("n"));
        QVERIFY(!s.value("pending").toArray().at(1).toObject().contains("s"));
        QCOMPARE(s.value("doneRows").toArray().at(0).toObject().value("at").toString(), QStringLiteral("07:42"));
        // A missing key and an empty string both read as an empty QString here, so either passes.
        QCOMPARE(s.value("doneRows").toArray().at(1).toObject().value("at").toString(), QString());
        QCOMPARE(s.value("doneRows").toArray().at(1).toObject().value("n").toInt(), 30);
        QVERIFY(!s.value("restRows").toArray().at(0).toObject().contains("at"));

        // With no goals the snapshot still carries a date, and a day start of 0 keeps 09:00 on the
        // calendar day.
        const QJsonObject none = HomeWidgetService::buildCheckinSnapshot({}, FakeClock::at(2025, 3, 7, 9), "kept", 0);
        QCOMPARE(none.value("hasGoals").toBool(), false);
        QCOMPARE(none.value("date").toString(), QStringLiteral("2025-03-07"));
    }

    void patchToday_data()
    {
        QTest::addColumn<QJsonObject>("today");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QJsonObject>("expected"); // empty: no patch
        // done and total cover more than check-ins; ckDone and ckTotal are the check-in share, and
        // checkinPending is their difference, 5 - 1 = 4.
        const QJsonObject base{{"date", "2025-03-07"}, {"done", 4},    {"total", 9},
                               {"ckDone", 1},          {"ckTotal", 5}, {"checkinPending", 4}};
        QJsonObject twoOfFive = base;
        // The overall count moves by the change in check-ins: 4 + (2 - 1) = 5, with 5 - 2 = 3
        // still pending.
        twoOfFive["done"] = 5;
        twoOfFive["ckDone"] = 2;
        twoOfFive["checkinPending"] = 3;
        QJsonObject allDone = base;
        // Here 4 + (5 - 1) = 8, and nothing is pending, so the key disappears instead of becoming
        // 0.
        allDone["done"] = 8;
        allDone["ckDone"] = 5;
        allDone.remove("checkinPending");
        QJsonObject otherDay = base;
        otherDay["date"] = "2025-03-06";
        QJsonObject notWhole = base;
        // JSON numbers may be fractions, and such a count is refused, not rounded.
        notWhole["ckDone"] = 1.5;
        QJsonObject missing = base;
        missing.remove("total");

        QTest::addRow("2 of 5") << base << 2 << 5 << twoOfFive;
        QTest::addRow("5 of 5 drops the pending count") << base << 5 << 5 << allDone;
        // The base already says 1 of 5, so there is nothing to write and no patch comes back.
        QTest::addRow("unchanged counts") << base << 1 << 5 << QJsonObject();
        QTest::addRow("another date") << otherDay << 2 << 5 << QJsonObject();
        QTest::addRow("count not a whole number") << notWhole << 2 << 5 << QJsonObject();
        QTest::addRow("count missing") << missing << 2 << 5 << QJsonObject();
    }
    void patchToday()
    {
        QFETCH(QJsonObject, today);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QJsonObject, expected);
        const auto patched = HomeWidgetService::patchTodayCheckin(today, done, total, "2025-03-07");
        // An empty expected object stands for no patch. In the other branch a missing patch turns
        // into an empty object, so it fails the comparison.
        if (expected.isEmpty())
            QVERIFY(!patched.has_value());
        else
            QCOMPARE(patched.value_or(QJsonObject()), expected);
    }

    void desktopHasNoWidgetWarnings()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 10));
        MemoryPrefsStore prefs;
        PrefsStore::setInstance(&prefs);
        HomeWidgetService::pushCheckinSnapshot({goal(1, true, false)}, 0, 1, std::nullopt, 0); // logged only
        QVERIFY(!WidgetHealth::pending().has_value());
        WidgetHealth::snooze(7);
        // Seven days from 7 March is 14 March, stored as midnight: the clock's 10:00 is dropped.
        QCOMPARE(prefs.text(WidgetHealth::kSnoozeKey), QStringLiteral("2025-03-14T00:00:00.000"));
        PrefsStore::setInstance(nullptr);
    }

    void widgetRecordRule()
    {
        const QDate today(2025, 3, 7);
        const QString record = R"({"on": "2025-03-07", "since": "2025-03-05"})";
        // The fallback object lets a missing result fail the comparison instead of reading an
        // empty optional.
        QCOMPARE(WidgetHealth::evaluate(record, today, std::nullopt).value_or(WidgetRolloverMiss{}).since,
                 QDate(2025, 3, 5));
        // The third argument is the day a snooze ends, and that day itself is no longer silenced:
        // 7 March reports, 8 March does not.
        QVERIFY(WidgetHealth::evaluate(record, today, QDate(2025, 3, 7)).has_value());
        QVERIFY(!WidgetHealth::evaluate(record, today, QDate(2025, 3, 8)).has_value());
        // The record counts only on the day in its "on" field; one day later it is stale.
        QVERIFY(!WidgetHealth::evaluate(record, today.addDays(1), std::nullopt).has_value());
        QVERIFY(!WidgetHealth::evaluate("not json", today, std::nullopt).has_value());
    }

    void guidesFollowTheMaker_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("matching");
        QTest::addRow("unknown maker keeps table order") << ""
                                                         << "小米 / Redmi / POCO" << 0;
        QTest::addRow("xiaomi") << "xiaomi"
                                << "小米 / Redmi / POCO" << 1;
        // One guide can serve several brands, so this maker brings the shared entry to the front.
        QTest::addRow("oneplus") << "oneplus"
                                 << "OPPO / 一加 / realme" << 1;
        // Matching ignores case and finds the brand inside a longer maker string.
        QTest::addRow("case and context") << "Samsung Electronics"
                                          << "三星" << 1;
        QTest::addRow("no guide for it") << "nokia"
                                         << "小米 / Redmi / POCO" << 0;
    }
    void guidesFollowTheMaker()
    {
        QFETCH(QString, maker);
        QFETCH(QString, first);
        QFETCH(int, matching);
        const QList<BrandGuide> ordered = orderGuidesFor(maker);
        // Reordering must neither drop nor repeat a guide, whatever the maker.
        QCOMPARE(ordered.size(), 6);
        QCOMPARE(ordered.first().displayName, first);
        // Counting matches as well as checking the first entry catches a rule that is too broad,
        // which the order alone could hide.
        QCOMPARE(std::count_if(ordered.begin(), ordered.end(), [&](const BrandGuide& g) { return g.matches(maker); }),
                 matching);
        // The catch-all guide stays at the end in every row, including those where no brand
        // matches.
        QCOMPARE(ordered.last().displayName, QStringLiteral("其他安卓手机"));
    }
};

PLINDO_TEST(TstWidgetServices)
#include "tst_widget_services.moc"
