/*
 * Checks the statistics page against figures worked out by hand from known check-ins. Most tests
 * seed goals through the local service, open the page and wait first for its view and then for the
 * month card, whose calendar loads in a separate request. That separation is tested too: a
 * calendar failure leaves totals and goal cards standing, while a statistics failure replaces the
 * page with an error view. Replies the service would not give are served ready-made, and the last
 * test closes the page in mid-request.
 */
#include "checkins/habit_strip.h"
#include "checkins/tab/checkin_month_card.h"
#include "checkins/tab/checkin_stats_cards.h"
#include "checkins/tab/checkin_stats_screen.h"
#include "kit/controls/empty_state.h"
#include "kit/pages/page_bar.h"
#include "pages_rig.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QDate dCheckinStatsScreen(int month, int day)
{
    return QDate(2025, month, day);
}

// One letter per day as the strip holds them: D done, L late, M missed, R rest, N not started, P pending.
QString letters(const QList<HabitDayState>& states)
{
    // Indexed by the enum's numeric value, so the letters must keep the order of HabitDayState:
    // value 0 gives D and value 5 gives P. A state added or moved there needs the same change
    // here.
    static const QString code = u"DLMRNP"_s;
    QString out;
    for (HabitDayState s : states)
        out += code.at(int(s));
    return out;
}

QJsonObject goalStats(const QString& title, QJsonObject extra = {})
{
    QJsonObject g{{u"title"_s, title}, {u"freqType"_s, u"daily"_s}};
    // insert() replaces a key that is already present, so `extra` can override the title or
    // frequency as well as add fields.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        g.insert(it.key(), it.value());
    return g;
}

// Builds a reply in the service's shape. Days with a check-in simply equal the number of checks,
// and firstDay is a QJsonValue so that a test can pass null.
QJsonObject statsReply(int checks, const QJsonValue& firstDay, const QJsonArray& goals)
{
    return QJsonObject{{u"totals"_s, QJsonObject{{u"checks"_s, checks},
                                                 {u"daysWithCheck"_s, checks},
                                                 {u"firstDay"_s, firstDay},
                                                 {u"activeGoals"_s, int(goals.size())}}},
                       {u"goals"_s, goals}};
}

} // namespace

class TstCheckinStatsScreen : public QObject {
    Q_OBJECT
private:
    // A new rig for each test keeps the request counts below exact, since they start from zero.
    std::unique_ptr<PagesRig> m_rig;
    CheckinStatsScreen* open()
    {
        auto* screen = new CheckinStatsScreen(m_rig->state, m_rig->window.window.get());
        screen->resize(900, 760);
        screen->show();
        return screen;
    }

private slots:
    void init() { m_rig = std::make_unique<PagesRig>(); }
    void cleanup() { m_rig.reset(); }

    // Given a daily goal with a run of check-ins and a weekly circle, the page shows the service's totals,
    // this month's calendar and each goal's figures and four weeks.
    void seededAccountShowsTotalsMonthAndGoals()
    {
        PagesRig& r = *m_rig;
        const QString run = r.goalOn(r.me, dCheckinStatsScreen(2, 20), u"晨跑"_s, u"🏃"_s, 0xFF2E7D32);
        const QString read = r.goalOn(r.me, dCheckinStatsScreen(2, 24), u"读书"_s, {}, 0, {1, 4}, true);
        // Seven check-ins in all, four of them in March, with two runs of three days: 20 to 22
        // February and 10 to 12 March.
        r.checkOn(r.me, run, {dCheckinStatsScreen(2, 20), dCheckinStatsScreen(2, 21), dCheckinStatsScreen(2, 22), dCheckinStatsScreen(3, 1), dCheckinStatsScreen(3, 10), dCheckinStatsScreen(3, 11), dCheckinStatsScreen(3, 12)});
        r.checkOn(r.me, read, {dCheckinStatsScreen(3, 3), dCheckinStatsScreen(3, 6), dCheckinStatsScreen(3, 10)});

        CheckinStatsScreen* screen = open();
        QCOMPARE(screen->view(), u"loading"_s);
        QTRY_COMPARE(screen->view(), u"list"_s);
        QCOMPARE(screen->pageBar()->title(), u"成就统计"_s);
        // 7 + 3 = 10 check-ins. They fall on 9 different days, because both goals were checked on
        // 10 March, and there are 2 goals.
        QCOMPARE(screen->totalsCard()->figures(), (QStringList{u"10"_s, u"9"_s, u"2"_s}));
        // Both ends count: 9 days from 20 to 28 February plus 12 in March make 21.
        QCOMPARE(screen->totalsCard()->journeyLine(), u"从 2025-02-20 至今 21 天，每一次打卡都算数"_s);
        QCOMPARE(screen->sectionTitle(), u"各目标成绩 · 2"_s);

        CheckinMonthCard* month = screen->monthCard();
        QVERIFY(month);
        QTRY_COMPARE(month->bodyState(), u"grid"_s);
        QCOMPARE(month->monthLabel(), u"2025 年 3 月"_s);
        // In March the days 1, 3, 6, 10, 11 and 12 have a check-in, which is 6, and the check-ins
        // number 4 + 3 = 7. The remaining figures are streaks and are checked at the end.
        QCOMPARE(month->figures().mid(0, 2), (QStringList{u"6"_s, u"7"_s}));
        QVERIFY(month->previousButton()->isEnabled());
        // March is the rig's current month, so there is nothing to page forward to.
        QVERIFY(!month->nextButton()->isEnabled());

        const QList<CheckinGoalStatsCard*> cards = screen->goalCards();
        QCOMPARE(cards.size(), 2);
        // The order of the cards is not part of this test, so they are told apart by title.
        CheckinGoalStatsCard* runCard = cards.at(0)->title() == u"晨跑" ? cards.at(0) : cards.at(1);
        CheckinGoalStatsCard* readCard = runCard == cards.at(0) ? cards.at(1) : cards.at(0);
        // Total 7, both streak figures 3 since the two runs are equally long, and 4 check-ins in
        // March.
        QCOMPARE(runCard->figures(), (QStringList{u"7"_s, u"3"_s, u"3"_s, u"4"_s}));
        QCOMPARE(runCard->goalColor(), QColor::fromRgba(0xFF2E7D32));
        QCOMPARE(runCard->totalColor(), AppSemanticColors::of(currentTheme()).success);
        QVERIFY(!runCard->showsGroupIcon());
        QVERIFY(readCard->showsGroupIcon());
        // Created with colour 0, which stands for no colour of its own, so the card falls back to
        // the theme's primary colour.
        QCOMPARE(readCard->goalColor(), currentTheme().scheme.primary);
        QVERIFY(runCard->strip());
        // Twenty-eight days ending on 12 March: 7 before the goal began (13 to 19 February), 3
        // done, 6 missed, 1 March done, 8 missed, 3 done.
        QCOMPARE(letters(runCard->strip()->states()), u"NNNNNNNDDDMMMMMMDMMMMMMMMDDD"_s);
        QCOMPARE(runCard->tallyLine(), u"该打 21 天 · 打了 7 天"_s);
        // The streak figures are the best over all goals, whatever month is shown.
        QCOMPARE(month->figures().at(2), runCard->figures().at(1));
    }

    // Months page back to the month of the first check-in and forward to the current one; each month is
    // fetched once while the page is open.
    void monthPagingStaysInBoundsAndCaches()
    {
        PagesRig& r = *m_rig;
        const QString run = r.goalOn(r.me, dCheckinStatsScreen(1, 28), u"晨跑"_s);
        // The first check-in is on 30 January, so January is as far back as the card may go.
        r.checkOn(r.me, run, {dCheckinStatsScreen(1, 30), dCheckinStatsScreen(2, 14), dCheckinStatsScreen(2, 15), dCheckinStatsScreen(3, 12)});
        CheckinStatsScreen* screen = open();
        QTRY_COMPARE(screen->view(), u"list"_s);
        CheckinMonthCard* month = screen->monthCard();
        QTRY_COMPARE(month->bodyState(), u"grid"_s);
        QCOMPARE(r.requestCount(u"/checkin/calendar"_s), 1);

        month->previousButton()->click();
        // Month and label change with the click itself; only the day grid has to wait for the
        // reply, hence the plain comparisons here and the waiting one below.
        QCOMPARE(screen->calMonth(), dCheckinStatsScreen(2, 1));
        QCOMPARE(month->monthLabel(), u"2025 年 2 月"_s);
        QTRY_COMPARE(month->bodyState(), u"grid"_s);
        QCOMPARE(month->figures().mid(0, 2), (QStringList{u"2"_s, u"2"_s}));
        QVERIFY(month->nextButton()->isEnabled());
        QVERIFY(month->previousButton()->isEnabled());

        month->previousButton()->click();
        QTRY_COMPARE(month->bodyState(), u"grid"_s);
        QCOMPARE(month->monthLabel(), u"2025 年 1 月"_s);
        // The limit is the month of the first check-in, 30 January, even though other days of that
        // month have none.
        QVERIFY(!month->previousButton()->isEnabled());
        // One request for each of March, February and January.
        QCOMPARE(r.requestCount(u"/checkin/calendar"_s), 3);

        month->nextButton()->click();
        month->nextButton()->click();
        QCOMPARE(month->monthLabel(), u"2025 年 3 月"_s);
        // Compared without waiting: a cached month must be on show straight after the click, with
        // no loading state in between.
        QCOMPARE(month->bodyState(), u"grid"_s);
        QVERIFY(!month->nextButton()->isEnabled());
        QCOMPARE(r.requestCount(u"/checkin/calendar"_s), 3);

        // A refresh reloads the statistics, empties the calendar cache and fetches the shown month again.
        screen->refreshAction()->click();
        QCOMPARE(screen->view(), u"loading"_s);
        QTRY_COMPARE(screen->view(), u"list"_s);
        // The card is asked for again because `month` dates from before the reload and may no
        // longer be the one shown.
        QTRY_COMPARE(screen->monthCard()->bodyState(), u"grid"_s);
        QCOMPARE(r.requestCount(u"/checkin/stats"_s), 2);
        // The three months fetched before plus March again; February and January are fetched only
        // when someone pages to them.
        QCOMPARE(r.requestCount(u"/checkin/calendar"_s), 4);
    }

    void calendar404HidesTheMonthCardSilently()
    {
        PagesRig& r = *m_rig;
        const QString run = r.goalOn(r.me, dCheckinStatsScreen(3, 1), u"晨跑"_s);
        r.checkOn(r.me, run, {dCheckinStatsScreen(3, 11), dCheckinStatsScreen(3, 12)});
        // A single 404 is enough, so it is not repeated. It is taken as a service without a
        // calendar, which switches the feature off for the page and is not treated as a failed
        // load.
        r.inject(u"/checkin/calendar"_s, 1, PagesRig::refusal(404, u"没有这个接口"_s));
        CheckinStatsScreen* screen = open();
        QTRY_VERIFY(!screen->calEnabled());
        QCOMPARE(screen->view(), u"list"_s);
        QVERIFY(!screen->monthCard());
        // Searches the widget tree as well, so a card that was merely hidden or forgotten by the
        // accessor would be noticed.
        QVERIFY(!screen->findChild<CheckinMonthCard*>());
        QVERIFY(screen->totalsCard());
        QCOMPARE(screen->goalCards().size(), 1);
        QVERIFY(!r.window.bar());
    }

    void calendarFailureShowsInCardWithRetry()
    {
        PagesRig& r = *m_rig;
        const QString run = r.goalOn(r.me, dCheckinStatsScreen(3, 1), u"晨跑"_s);
        r.checkOn(r.me, run, {dCheckinStatsScreen(3, 12)});
        // A 500 is tried again, so every attempt has to fail before the card gives up. The faults
        // are then used up and the retry button gets a real reply.
        r.inject(u"/checkin/calendar"_s, CheckinApi::kMaxAttempts, InjectedFault::reply(500));
        CheckinStatsScreen* screen = open();
        QTRY_COMPARE(screen->view(), u"list"_s);
        CheckinMonthCard* month = screen->monthCard();
        QTRY_COMPARE(month->bodyState(), u"failed"_s);
        QCOMPARE(month->failureText(), u"月历加载失败"_s);
        // Dashes stand for unknown figures; a zero would claim that nothing was checked in.
        QCOMPARE(month->figures().mid(0, 2), (QStringList{u"—"_s, u"—"_s}));
        // Unlike after a 404, the calendar stays enabled, which is what keeps the retry possible.
        QVERIFY(screen->calEnabled());
        QCOMPARE(screen->goalCards().size(), 1);
        QVERIFY(!r.window.bar());
        month->retryButton()->click();
        QTRY_COMPARE(month->bodyState(), u"grid"_s);
        QCOMPARE(month->figures().mid(0, 2), (QStringList{u"1"_s, u"1"_s}));
    }

    void statisticsFailureShowsMessageAndRetry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // A refusal carries its own text, and the page shows that text unchanged.
        QTest::addRow("service refusal") << 403 << QByteArray(R"({"error":"无权查看统计","code":"forbidden"})")
                                         << u"无权查看统计"_s;
        // The status is fine but the count is a word, so reading fails. There is no service
        // message to show and the page uses its general one.
        QTest::addRow("unreadable reply")
            << 200 << QByteArray(R"({"totals":{"checks":"many"}})") << u"加载失败，请稍后重试"_s;
    }
    void statisticsFailureShowsMessageAndRetry()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        PagesRig& r = *m_rig;
        const QString run = r.goalOn(r.me, dCheckinStatsScreen(3, 1), u"晨跑"_s);
        r.checkOn(r.me, run, {dCheckinStatsScreen(3, 12)});
        // One fault suffices in both rows: neither a 403 nor an unreadable reply is tried again
        // without the user.
        r.inject(u"/checkin/stats"_s, 1, InjectedFault::reply(status, body));
        CheckinStatsScreen* screen = open();
        QTRY_COMPARE(screen->view(), u"error"_s);
        QCOMPARE(screen->errorLabel()->text(), message);
        QVERIFY(screen->retryButton()->isVisible());
        QVERIFY(!r.window.bar());
        screen->retryButton()->click();
        QTRY_COMPARE(screen->view(), u"list"_s);
        QCOMPARE(screen->totalsCard()->figures().first(), u"1"_s);
    }

    // Goals but not one check-in ever: the empty state, not the list.
    void noCheckInsShowsEmptyState()
    {
        PagesRig& r = *m_rig;
        // The goal exists but has no check-in, so the empty view depends on check-ins and not on
        // goals.
        r.goalOn(r.me, dCheckinStatsScreen(3, 1), u"晨跑"_s);
        CheckinStatsScreen* screen = open();
        QTRY_COMPARE(screen->view(), u"empty"_s);
        QVERIFY(screen->emptyState());
        QCOMPARE(screen->emptyState()->titleLabel()->text(), u"还没有统计数据"_s);
        QCOMPARE(screen->emptyState()->subtitleLabel()->text(), u"打下第一卡，这里就会开始记录你的坚持"_s);
    }

    // Replies the local service never gives: no first day, a first day of today, a goal without recent days
    // and one with recent days but no late list.
    void unusualRepliesReadSafely()
    {
        PagesRig& r = *m_rig;
        // Null as first day, then one goal with nothing but a total of zero, and one that began on
        // 10 March with two recent days.
        r.serve(u"/checkin/stats"_s,
                statsReply(3, QJsonValue(),
                           {goalStats(u"无近况"_s, {{u"totalCount"_s, 0}}),
                            goalStats(u"有近况"_s, {{u"recentDays"_s, QJsonArray{u"2025-03-11"_s, u"2025-03-12"_s}},
                                                    {u"sinceDay"_s, u"2025-03-10"_s}})}));
        CheckinStatsScreen* screen = open();
        QTRY_COMPARE(screen->view(), u"list"_s);
        QCOMPARE(screen->totalsCard()->journeyLine(), QString());
        // Without a first day there is no month to page back to, so the card stays on the current
        // one.
        QVERIFY(!screen->monthCard()->previousButton()->isEnabled());
        QVERIFY(!screen->monthCard()->nextButton()->isEnabled());
        const auto cards = screen->goalCards();
        // Missing recent days mean no strip at all, not a strip full of missed days.
        QVERIFY(!cards.at(0)->strip());
        QCOMPARE(cards.at(0)->totalColor(), currentTheme().scheme.onSurface);
        QCOMPARE(cards.at(0)->goalColor(), currentTheme().scheme.primary);
        QVERIFY(cards.at(1)->strip());
        // 25 days from 13 February to 9 March lie before the goal's start; then 10 March is missed
        // and the 11th and 12th are done. With no late list, done days count as done on time.
        QCOMPARE(letters(cards.at(1)->strip()->states()), QString(25, u'N') + u"MDD"_s);
        QCOMPARE(cards.at(1)->tallyLine(), u"该打 3 天 · 打了 2 天"_s);

        r.serve(u"/checkin/stats"_s, statsReply(1, u"2025-03-12"_s, {}));
        screen->refreshAction()->click();
        QTRY_COMPARE(screen->view(), u"list"_s);
        // A first day of today counts as day 1, not 0.
        QCOMPARE(screen->totalsCard()->journeyLine(), u"从 2025-03-12 至今 1 天，每一次打卡都算数"_s);
        QCOMPARE(screen->sectionTitle(), u"各目标成绩 · 0"_s);
        // With no goals there is no best streak to take, and both figures read 0.
        QCOMPARE(screen->monthCard()->figures().mid(2), (QStringList{u"0"_s, u"0"_s}));
    }

    // The page may close while its request runs: the late reply changes nothing and nothing crashes.
    void closingWhileLoadingIsSafe()
    {
        PagesRig& r = *m_rig;
        // The reply is held back 150 ms and the test waits 300 ms, so it arrives when the page is
        // already gone. The count at the end shows that the request really went out and was not
        // repeated.
        r.inject(u"/checkin/stats"_s, 1, InjectedFault::delayed(std::chrono::milliseconds(150)));
        CheckinStatsScreen* screen = open();
        delete screen;
        QTest::qWait(300);
        settle();
        QCOMPARE(r.requestCount(u"/checkin/stats"_s), 1);
    }
};

PLINDO_TEST(TstCheckinStatsScreen)
#include "tst_checkin_stats_screen.moc"
