/*
 * Drives the annual report page against a service whose replies a test can delay, refuse or drop,
 * and compares what is shown with records planted beforehand. Records and faults go into the rig
 * first; then open() builds the page, which starts loading at once, so a fault set later could
 * miss the first request. Check-in figures come from the service's summary, while completed items
 * are counted locally and stay when the load fails. The cases cover a full year, a reply overtaken
 * by a year switch, failures followed by a refresh, and the saved poster.
 */
#include "kit/controls/pull_refresh.h"
#include "look_back_rig.h"
#include "lookback/annual_poster.h"
#include "lookback/annual_report_parts.h"
#include "lookback/annual_report_screen.h"
#include "test_registry.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QDate d(int year, int month, int day)
{
    return QDate(year, month, day);
}

} // namespace

class TstAnnualReportScreen : public QObject {
    Q_OBJECT
private:
    // Qt Test runs init() and cleanup() around each test function and each data row, so no planted
    // record or unused fault carries over into the next case.
    std::unique_ptr<LookBackRig> m_rig;
    AnnualReportScreen* open() { return m_rig->open<AnnualReportScreen>(QSize(600, 1500)); }

private slots:
    void init() { m_rig = std::make_unique<LookBackRig>(); }
    void cleanup() { m_rig.reset(); }

    // The service's summary and the local counts of the year fill the report.
    void yearFromServiceAndState()
    {
        LookBackRig& r = *m_rig;
        // Two runs, 5–6 January and 1–3 March, give five check-ins on five days, a longest run of
        // 3, and two active months with March ahead by 3 to 2.
        r.goalCheckedOn(u"晨跑"_s, {d(2025, 1, 5), d(2025, 1, 6), d(2025, 3, 1), d(2025, 3, 2), d(2025, 3, 3)},
                        u"🏃"_s);
        r.doneAt(u"写周报"_s, FakeClock::at(2025, 2, 3, 10, 0));
        // Falls in the year before, so the completed count below has to stay at 1.
        r.doneAt(u"去年的事"_s, FakeClock::at(2024, 12, 30, 10, 0));
        r.focus(FakeClock::at(2025, 3, 1, 9, 0), 50);
        for (const QString& wish : {u"学会游泳"_s, u"去一次冰岛"_s, u"读完百本书"_s}) {
            const LifeGoal goal = await(r.state->addLifeGoal(LifeGoalCategory::health, wish));
            await(r.state->toggleLifeGoalAchieved(goal.id));
        }
        r.inject(u"/checkin/annual"_s, 1, InjectedFault::delayed(std::chrono::milliseconds(200)));
        AnnualReportScreen* screen = open();
        QVERIFY(screen->loading());
        QCOMPARE(screen->statusLine()->text(), u"正在拉取打卡数据…"_s);
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->yearLabel()->text(), u"2025 · 我的这一年"_s);
        QCOMPARE(screen->headline()->text(), u"这一年，你活得很认真"_s);
        QCOMPARE(screen->heroLine()->text(), u"打卡 5 次 · 完成 1 件事 · 专注 50 分钟"_s);
        QCOMPARE(screen->statValue(u"年度打卡(次)"_s), u"5"_s);
        QCOMPARE(screen->statValue(u"打卡天数"_s), u"5"_s);
        QCOMPARE(screen->statValue(u"最长连续打卡日"_s), u"3"_s);
        QCOMPARE(screen->statValue(u"圆梦愿望"_s), u"3"_s);
        QCOMPARE(screen->statValue(u"完成事项"_s), u"1"_s);
        QCOMPARE(screen->statValue(u"专注(次)"_s), u"1"_s);
        QCOMPARE(screen->statValue(u"专注(分钟)"_s), u"50"_s);
        QCOMPARE(screen->statValue(u"人生进度"_s), u"—"_s);
        QVERIFY(!screen->statusLine()->isVisible());
        QCOMPARE(screen->monthlyCaption()->text(), u"全年 2 个月有打卡 · 最活跃 3 月"_s);
        // Index 2 is March: the busiest month takes the gold and a height of 60, while April at
        // index 3, without check-ins, keeps a stub of 3.
        QCOMPARE(screen->monthBars()->colors().at(2), kAnnualGold);
        QCOMPARE(screen->monthBars()->heights().at(2), 60.0);
        QCOMPARE(screen->monthBars()->heights().at(3), 3.0);
        QCOMPARE(screen->traceValue(u"第一次打卡"_s), u"2025-01-05"_s);
        QCOMPARE(screen->traceValue(u"最后一次打卡"_s), u"2025-03-03"_s);
        QCOMPARE(screen->traceValue(u"最常打卡"_s), u"🏃晨跑 · 5 次"_s);
        QVERIFY(screen->traceValue(u"今年圆梦"_s).endsWith(u" 等 3 个"_s));

        // Today is 12 March 2025 on the rig's clock, so a birth on 12 March 1990 makes 35 of 80
        // years, 43.75%, shown as 43.8%. The figure is read with no wait: the page follows the
        // state without a reload.
        r.state->setLifeSettings(QDate(1990, 3, 12), 80);
        QCOMPARE(screen->statValue(u"人生进度"_s), u"43.8%"_s);
    }

    // The arrows reach this year and the four before it. A slow reply for the year the user left is dropped:
    // neither its figures nor its end of loading reach the year now shown.
    void yearSwitchDuringASlowReply()
    {
        LookBackRig& r = *m_rig;
        r.goalCheckedOn(u"晨跑"_s, {d(2025, 3, 1), d(2025, 3, 2)});
        // The fault covers one request, the one for 2025, so the 2024 request sent after it can be
        // answered first.
        r.inject(u"/checkin/annual"_s, 1, InjectedFault::delayed(std::chrono::milliseconds(500)));
        AnnualReportScreen* screen = open();
        QVERIFY(!screen->forwardArrow()->isEnabled());
        screen->backArrow()->click();
        QCOMPARE(screen->year(), 2024);
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->statValue(u"年度打卡(次)"_s), u"0"_s);
        // Has to outlast the 500 ms delay, or the late reply would arrive after the checks and
        // they would prove nothing.
        QTest::qWait(700); // the 2025 reply lands meanwhile
        QCOMPARE(screen->year(), 2024);
        QCOMPARE(screen->annual()->checks, 0);
        QCOMPARE(screen->statValue(u"年度打卡(次)"_s), u"0"_s);
        QCOMPARE(screen->headline()->text(), u"这一年，才刚刚开始"_s);

        for (int year : {2023, 2022, 2021}) {
            screen->backArrow()->click();
            QCOMPARE(screen->year(), year);
        }
        QVERIFY(!screen->backArrow()->isEnabled());
        // Calls the step directly, past the disabled arrow, to check that the limit holds in the
        // method too.
        screen->_shiftYear(-1);
        QCOMPARE(screen->year(), 2021);
        QTRY_VERIFY(!screen->loading());
        // One request for each year from 2025 down to 2021; the refused step adds none.
        QCOMPARE(r.requestCount(u"/checkin/annual"_s), 5);
    }

    // Failures leave the local numbers, "—" for the check-in figures and the reason under the grid; pulling
    // down loads again.
    void failuresByStatusAndPullToRefresh_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addRow("401") << 401 << u"登录后可看到打卡的年度数据"_s;
        QTest::addRow("404") << 404 << u"服务端暂不支持年度打卡统计"_s;
        QTest::addRow("500") << 500 << u"打卡数据拉取失败，下拉重试"_s;
        // Status 0 marks a dropped connection, which has no HTTP status; it shares the message of
        // a 500.
        QTest::addRow("dropped") << 0 << u"打卡数据拉取失败，下拉重试"_s;
    }
    void failuresByStatusAndPullToRefresh()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        LookBackRig& r = *m_rig;
        r.goalCheckedOn(u"晨跑"_s, {d(2025, 3, 1)});
        r.doneAt(u"写周报"_s, FakeClock::at(2025, 2, 3, 10, 0));
        // Ten faults rather than one, so that repeated attempts of the same load fail too; the
        // longer wait below leaves time for them.
        r.inject(u"/checkin/annual"_s, 10,
                 status == 0 ? InjectedFault::drop() : InjectedFault::reply(status));
        AnnualReportScreen* screen = open();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        QCOMPARE(screen->error(), std::optional(message));
        QCOMPARE(screen->statusLine()->text(), message);
        QCOMPARE(screen->statValue(u"年度打卡(次)"_s), u"—"_s);
        QCOMPARE(screen->statValue(u"完成事项"_s), u"1"_s);
        QCOMPARE(screen->monthlyCaption()->text(), u"打卡数据就绪后，这里会画出你一年的坚持"_s);
        QCOMPARE(screen->traceValue(u"最常打卡"_s), u"—"_s);
        QVERIFY(screen->posterButton()->isEnabled());

        // Faults not yet used up would also hit the refresh, so they are cleared first.
        r.fixture.service().clearFaults();
        screen->pullRefresh()->trigger();
        QTRY_VERIFY(!screen->pullRefresh()->isRefreshing());
        QCOMPARE(screen->error(), std::nullopt);
        QCOMPARE(screen->statValue(u"年度打卡(次)"_s), u"1"_s);
    }

    // The poster carries the year's figures ("—" without a summary) and is saved as 年度报告_<year>.
    void posterSavedAsPng()
    {
        LookBackRig& r = *m_rig;
        r.doneAt(u"写周报"_s, FakeClock::at(2024, 6, 3, 10, 0));
        r.inject(u"/checkin/annual"_s, 10, InjectedFault::reply(404));
        AnnualReportScreen* screen = open();
        screen->backArrow()->click();
        QTRY_VERIFY(!screen->loading());
        screen->posterButton()->click();
        LookBackRig::settle();
        auto* dialog = r.overlay<AnnualPosterDialog>();
        QVERIFY(dialog);
        auto* card = qobject_cast<AnnualPosterCard*>(dialog->card());
        QCOMPARE(card->data().year, 2024);
        QCOMPARE(card->figures().first(), std::pair(u"年度打卡"_s, u"—"_s));
        QCOMPARE(card->figures().at(3), std::pair(u"完成事项"_s, u"1"_s));
        // Without a summary the twelve months fall back to equal stubs of 2.
        QCOMPARE(card->monthBars()->heights(), QList<double>(12, 2.0));
        dialog->saveButton()->click();
        QTRY_COMPARE(r.savedPosters().size(), 1);
        const QString name = r.savedPosters().first();
        QVERIFY2(name.startsWith(u"年度报告_2024_"_s) && name.endsWith(u".png"_s), qPrintable(name));
        QCOMPARE(QImage(QDir(r.downloads).filePath(name)).width(), 320 * kPosterPixelRatio);
        QTRY_VERIFY(r.barText().startsWith(u"海报已保存到："_s));
    }
};

// The Q_OBJECT class lives in a .cpp file, so its moc output has to be included after the class
// for the meta-object code to be built.
PLINDO_TEST(TstAnnualReportScreen)
#include "tst_annual_report_screen.moc"
