/*
 * Drives the Today tab with check-in goals and reads back what it shows: the header count, the
 * strip for open check-ins, the all-done card, the done section and where a tap leads. Goals
 * arrive either as a canned list through serveGoals or as real ones made on the in-process
 * service, and both reach the screen through a refresh of the check-in state. Taps are observed
 * through HomeShell::tabRequest(), a value shared by the whole process, so tests set it to -1
 * before acting and cleanup does so afterwards.
 */
#include "app/app_navigator.h"
#include "checkin_today_rig.h"
#include "shell/home_shell.h"
#include "test_registry.h"
#include "today/today_cards.h"
#include "today/today_checkins.h"
#include "today/today_header.h"
#include "today/today_sections.h"

#include <QTest>

namespace {

// Gives "title|subtitle" for each check-in row in shown order. Rows of other kinds are skipped, so
// the list can be shorter than doneTiles().
QStringList doneSubtitles(const TodayScreen& today)
{
    QStringList out;
    for (QWidget* tile : today.doneTiles()) {
        if (auto* checkin = qobject_cast<TodayDoneCheckinTile*>(tile))
            out << checkin->goal().title + QStringLiteral("|") + checkin->subtitle();
    }
    return out;
}

} // namespace

// The Today tab counts, lists and opens the day's check-ins beside its items and routines.
class TstTodayCheckins : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, so a tab asked for by one test
    // cannot satisfy the next.
    void cleanup() { HomeShell::tabRequest().set(-1); }

    // An open check-in brings the strip whether or not the tab is enabled. With nothing open, the
    // strip goes when the tab is on, but stays when it is off, with a text for each case. In the
    // mixed list three goals are due and one is checked, which leaves 2.
    void stripText_data()
    {
        QTest::addColumn<QJsonArray>("goals");
        QTest::addColumn<bool>("tabEnabled");
        QTest::addColumn<QString>("text"); // empty: no strip
        QTest::addColumn<bool>("emphasised");
        const QJsonArray mixed{CheckinTodayRig::goal(QStringLiteral("读书"), true, false),
                               CheckinTodayRig::goal(QStringLiteral("跑步"), true, false),
                               CheckinTodayRig::goal(QStringLiteral("早睡"), true, true)};
        const QJsonArray allChecked{CheckinTodayRig::goal(QStringLiteral("早睡"), true, true)};
        const QJsonArray noneDue{CheckinTodayRig::goal(QStringLiteral("周报"), false, false)};
        QTest::addRow("open, tab on") << mixed << true << QStringLiteral("今天还有 2 个卡没打") << true;
        QTest::addRow("open, tab off") << mixed << false << QStringLiteral("今天还有 2 个卡没打") << true;
        QTest::addRow("all checked, tab on") << allChecked << true << QString() << false;
        QTest::addRow("all checked, tab off") << allChecked << false << QStringLiteral("今天的卡都打完了") << false;
        QTest::addRow("none due, tab on") << noneDue << true << QString() << false;
        QTest::addRow("none due, tab off") << noneDue << false << QStringLiteral("今天没有要打的卡") << false;
        QTest::addRow("no goals, tab on") << QJsonArray() << true << QString() << false;
        QTest::addRow("no goals, tab off") << QJsonArray() << false << QStringLiteral("打卡") << false;
    }
    void stripText()
    {
        QFETCH(QJsonArray, goals);
        QFETCH(bool, tabEnabled);
        QFETCH(QString, text);
        QFETCH(bool, emphasised);
        for (const int width : {600, 1000}) {
            CheckinTodayRig f(width);
            // Set before the goals are served, because serveGoals refreshes and settles, so the
            // strip read next reflects both.
            f.state->setCheckinTabEnabled(tabEnabled);
            f.serveGoals(goals);
            TodayCheckinStrip* strip = f.today->checkinStrip();
            // A missing strip reads as empty text, so one comparison covers both kinds of row.
            // Where text is expected, a null strip fails here and never reaches the continue.
            QCOMPARE(strip ? strip->text() : QString(), text);
            if (!strip)
                continue;
            QCOMPARE(strip->emphasised(), emphasised);
            // It stands in the routines section, wherever that section is.
            QWidget* column = width >= TodayScreen::kWideFrom ? f.today->sideColumn() : f.today->mainColumn();
            QVERIFY(column->isAncestorOf(strip));
            QVERIFY(strip->isVisible());
        }
    }

    void countsTakeInCheckinsAndFollowTheState()
    {
        CheckinTodayRig f;
        const Item item = f.add(QStringLiteral("交房租"));
        await(f.state->setStatus(item.id, ItemStatus::done));
        const QString read = f.createGoal(QStringLiteral("读书"));
        const QString run = f.createGoal(QStringLiteral("跑步"));
        f.checkOnService(run);
        // The goals and the check were posted straight to the service, behind the state's back, so
        // the tab knows of them only after this refresh.
        f.refresh();
        // The finished item and 跑步 make 2; 读书 is the third and still open.
        QCOMPARE(f.today->header()->countText(), QStringLiteral("完成 2/3"));
        QVERIFY(!f.today->allDoneCard()); // a check-in is still open
        QVERIFY(f.today->quoteFooter());
        QCOMPARE(f.today->doneHeader()->title(), QStringLiteral("今天已完成 2 项"));
        QCOMPARE(f.today->checkinStrip()->text(), QStringLiteral("今天还有 1 个卡没打"));

        // Checked elsewhere in the app: the tab follows without being asked.
        QCoro::waitFor(f.checkins.check(read));
        // Nothing settles the screen after the check, so this polls while events run until the
        // header catches up. The plain checks below rely on that wait.
        QTRY_COMPARE(f.today->header()->countText(), QStringLiteral("完成 3/3"));
        QVERIFY(f.today->allDoneCard());
        QCOMPARE(f.today->allDoneCard()->headline(), QStringLiteral("今天全部完成，3 件事都做到了"));
        QVERIFY(!f.today->quoteFooter());
        QCOMPARE(f.today->doneHeader()->title(), QStringLiteral("今天已完成 3 项"));
        // With no check-in open and the tab enabled, the strip goes, as in the "all checked, tab
        // on" row of stripText.
        QVERIFY(!f.today->checkinStrip());
    }

    void checkinsAloneMakeTheDay()
    {
        // No item and no routine: one open check-in is something to do, one checked is all done.
        CheckinTodayRig f;
        f.serveGoals({CheckinTodayRig::goal(QStringLiteral("读书"), true, false)});
        QCOMPARE(f.today->header()->countText(), QStringLiteral("完成 0/1"));
        QVERIFY(!f.today->allDoneCard());
        QVERIFY(!f.today->doneHeader());
        f.serveGoals({CheckinTodayRig::goal(QStringLiteral("读书"), true, true)});
        QCOMPARE(f.today->header()->countText(), QStringLiteral("完成 1/1"));
        QVERIFY(f.today->allDoneCard());
        // A goal not due today counts for nothing, even when checked.
        f.serveGoals({CheckinTodayRig::goal(QStringLiteral("读书"), false, true)});
        // A total of zero gives an empty count, not 0/0, and an empty day does not pass for a
        // finished one.
        QVERIFY(f.today->header()->countText().isEmpty());
        QVERIFY(!f.today->allDoneCard());
        QVERIFY(!f.today->doneHeader());
    }

    void doneSectionListsCheckinsLast()
    {
        CheckinTodayRig f;
        const Item item = f.add(QStringLiteral("交房租"));
        await(f.state->setStatus(item.id, ItemStatus::done));
        f.serveGoals({CheckinTodayRig::goal(QStringLiteral("读书"), true, true,
                                            {{QStringLiteral("checkedAt"), QStringLiteral("08:05")},
                                             {QStringLiteral("checkedLate"), true}}),
                      CheckinTodayRig::goal(QStringLiteral("跑步"), true, false),
                      CheckinTodayRig::goal(QStringLiteral("早睡"), true, true,
                                            {{QStringLiteral("checkedAt"), QStringLiteral("07:30")}}),
                      CheckinTodayRig::goal(QStringLiteral("冥想"), true, true),
                      CheckinTodayRig::goal(QStringLiteral("周报"), false, true,
                                            {{QStringLiteral("checkedAt"), QStringLiteral("06:00")}})});
        // The item plus 读书, 早睡 and 冥想 make 4. 跑步 is still open, and 周报 is checked but not due
        // today, so neither counts.
        QCOMPARE(f.today->doneHeader()->title(), QStringLiteral("今天已完成 4 项"));
        QVERIFY(f.today->doneTiles().isEmpty()); // rows wait for the header's tap
        QTest::mouseClick(f.today->doneHeader(), Qt::LeftButton);
        ItemsFixture::settle();
        const QList<QWidget*> tiles = f.today->doneTiles();
        QCOMPARE(tiles.size(), 4);
        QVERIFY(qobject_cast<TodayDoneItemTile*>(tiles.first()));
        // Check-ins keep the order they were served in, not the order of their times: 08:05 stands
        // before 07:30. A late check adds its mark after the time, and a goal without checkedAt
        // has an empty subtitle.
        QCOMPARE(doneSubtitles(*f.today), (QStringList{QStringLiteral("读书|08:05 已打卡（补打）"),
                                                       QStringLiteral("早睡|07:30 已打卡"), QStringLiteral("冥想|")}));
    }

    void stripAndRowsOpenTheCheckinTab()
    {
        CheckinTodayRig f;
        f.serveGoals({CheckinTodayRig::goal(QStringLiteral("读书"), true, false),
                      CheckinTodayRig::goal(QStringLiteral("早睡"), true, true)});
        HomeShell::tabRequest().set(-1);
        QTest::mouseClick(f.today->checkinStrip(), Qt::LeftButton);
        QCOMPARE(HomeShell::tabRequest().value(), int(HomeShell::checkinTab));

        // The strip's tap has already left the check-in tab here. Without this reset the last
        // comparison would pass even if the row did nothing.
        HomeShell::tabRequest().set(-1);
        QTest::mouseClick(f.today->doneHeader(), Qt::LeftButton);
        ItemsFixture::settle();
        // No item is done, so the first row is the check-in. On an empty list value(0) gives null,
        // which the QVERIFY below reports before the click.
        auto* row = qobject_cast<TodayDoneCheckinTile*>(f.today->doneTiles().value(0));
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(HomeShell::tabRequest().value(), int(HomeShell::checkinTab));
    }

    void withTheTabOffTheCheckinPageIsPushed()
    {
        CheckinTodayRig f;
        auto* navigator = new AppNavigator(new QWidget, f.window.get());
        HomeShell::tabRequest().set(-1);
        // The false says the tab is off. The page is then pushed over the navigator's first page,
        // making the depth 2, and no tab is requested, so the value stays -1.
        openTodayCheckins(navigator->first(), false);
        QCOMPARE(navigator->depth(), 2);
        QCOMPARE(navigator->top()->objectName(), QStringLiteral("checkin"));
        QCOMPARE(HomeShell::tabRequest().value(), -1);
    }
};

PLINDO_TEST(TstTodayCheckins)
#include "tst_today_checkins.moc"
