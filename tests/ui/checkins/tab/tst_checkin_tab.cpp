#include "checkins/checkin_celebration.h"
#include "checkins/checkin_check_button.h"
#include "checkins/checkin_row_controls.h"
#include "checkins/tab/checkin_tab_banners.h"
#include "checkins/tab/checkin_tab_compact_row.h"
#include "kit/pages/haptics.h"
#include "kit/sheets/confirm_dialog.h"
#include "tab_rig.h"
#include "test_registry.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

std::pair<int, int> hours(int from, int to)
{
    return {from, to};
}

} // namespace

// The tab as a user meets it: the sections and their order by today's windows, checking in with the short
// linger before a goal moves, failures and offline check-ins, the progress card, nudges and the done header.
class TstCheckinTab : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TabRig> m_rig;

private slots:
    void init() { m_rig = std::make_unique<TabRig>(); }
    void cleanup() { m_rig.reset(); }

    // Given goals whose windows passed, are open, not yet open, none, one checked and one not due on a
    // Wednesday, the pending section lists what can be checked now first, then the make-ups, then the
    // not-yet-open ones; the others sit in their own sections.
    void sectionsAndOrderFollowTheWindows()
    {
        TabRig& r = *m_rig;
        const QString morning = r.create(r.me, u"晨读"_s, hours(6 * 60, 8 * 60));  // passed
        const QString late = r.create(r.me, u"夜跑"_s, hours(21 * 60 + 30, 22 * 60)); // not yet
        const QString now = r.create(r.me, u"冥想"_s, hours(19 * 60, 21 * 60));     // open
        const QString water = r.create(r.me, u"喝水"_s);
        const QString done = r.create(r.me, u"背单词"_s);
        const QString monday = r.create(r.me, u"周报"_s, std::nullopt, {1});
        r.checkNow(r.me, done);
        CheckinScreen* s = r.open();

        QCOMPARE(s->view(), u"list"_s);
        // Open now and without a window first, in the list's own order.
        QStringList openNow;
        for (const CheckinGoal& goal : r.state.goals()) {
            if (goal.id == now || goal.id == water)
                openNow << goal.id;
        }
        QCOMPARE(s->pendingIds(), openNow + QStringList({morning, late}));
        QCOMPARE(s->doneIds(), QStringList{done});
        QCOMPARE(s->notDueIds(), QStringList{monday});
        QCOMPARE(s->pendingTitle(), u"今天待打卡 4"_s);
        QCOMPARE(s->doneTitle(), u"今天已完成 1 项"_s);
        QCOMPARE(s->notDueTitle(), u"今日无安排 · 1"_s);
        QCOMPARE(s->heroCard()->text(), u"今日 1/5 个目标"_s);
        QVERIFY(!s->heroCard()->isAllDone());

        auto row = [&](const QString& id) { return s->card(id)->compactRow(); };
        QCOMPARE(row(morning)->trailing(), CheckinCompactRow::Trailing::passed);
        QCOMPARE(row(morning)->makeUpButton()->text(), u"补打"_s);
        QCOMPARE(row(late)->trailing(), CheckinCompactRow::Trailing::notYet);
        QCOMPARE(row(late)->opensAtLabel()->text(), u"21:30 后可打"_s);
        QVERIFY(!row(late)->checkButton());
        QCOMPARE(row(monday)->notDueLabel()->text(), u"今日无需"_s);
        QCOMPARE(row(now)->subtitle(), u"每天 · 19:00 - 21:00"_s);
        QCOMPARE(row(now)->checkButton()->objectName(), u"checkin-check-"_s + now);
        QCOMPARE(s->card(now)->objectName(), u"checkin-goal-"_s + now);
        QCOMPARE(row(done)->subtitle(), u"每天 · 坚持 1 天 · 今日 "_s + *r.goal(done).checkedAt + u" 已打卡"_s);
        QVERIFY(row(done)->noteButton()->isVisibleTo(row(done)));
        // No circle yet: the join entry waits for the hint card of the joining flow.
        QVERIFY(!s->joinButton()->isVisibleTo(s));
    }

    // Goals only on other days: no progress card, no pending or done section.
    void nothingDueToday()
    {
        TabRig& r = *m_rig;
        const QString monday = r.create(r.me, u"周报"_s, std::nullopt, {1});
        r.create(r.me, u"一起打球"_s, std::nullopt, {6}, true);
        CheckinScreen* s = r.open();
        QVERIFY(!s->heroCard()->isVisibleTo(s));
        QVERIFY(s->pendingIds().isEmpty());
        QVERIFY(s->doneIds().isEmpty());
        QCOMPARE(s->notDueIds().size(), 2);
        QVERIFY(s->notDueIds().contains(monday));
        // A circle of one is enough for the join entry.
        QVERIFY(s->joinButton()->isVisibleTo(s));
        QCOMPARE(s->joinButton()->text(), u"加入结伴打卡"_s);
    }

    // Checking a goal keeps it in place, busy, then checked, for 700 ms; then the same card with the same
    // button moves into the done section. The day's last goal is celebrated 450 ms after the reply.
    void checkLingersThenMovesKeepingItsCard()
    {
        TabRig& r = *m_rig;
        r.app.setCheckinCelebration(CheckinCelebrationLevel::full);
        const QString water = r.create(r.me, u"喝水"_s);
        const QString run = r.create(r.me, u"跑步"_s, std::nullopt, {1});
        CheckinScreen* s = r.open();
        CheckinGoalCard* card = s->card(water);
        CheckinCheckButton* button = card->compactRow()->checkButton();
        button->click();
        QVERIFY(s->busyIds().contains(water));
        QVERIFY(s->lingeringIds().contains(water));
        r.waitIdle();

        QVERIFY(r.goal(water).checkedToday);
        QCOMPARE(s->pendingIds(), QStringList{water});
        QVERIFY(s->doneIds().isEmpty());
        QVERIFY(button->isCheckedToday());
        QCOMPARE(s->heroCard()->text(), u"今日 1 个目标全部完成 🎉"_s);

        r.timers.advance(449ms);
        QVERIFY(!openOverlay<CelebrationDialog>(r.window.window.get()));
        r.timers.advance(1ms);
        settle();
        auto* celebration = openOverlay<CelebrationDialog>(r.window.window.get());
        QVERIFY(celebration);
        celebration->card()->okButton()->click();
        settle();

        r.timers.advance(249ms);
        QCOMPARE(s->pendingIds(), QStringList{water});
        r.timers.advance(1ms);
        QVERIFY(s->pendingIds().isEmpty());
        QCOMPARE(s->doneIds(), QStringList{water});
        QCOMPARE(s->notDueIds(), QStringList{run});
        QCOMPARE(s->card(water), card);
        QCOMPARE(card->compactRow()->checkButton(), button);
        QVERIFY(button->isCheckedToday());
        QCOMPARE(s->lingerTimerCount(), 0);
        QVERIFY(s->lingeringIds().isEmpty());
    }

    // A refused check rolls back at once with the service's message; any other failure says "打卡失败".
    void failedCheckRollsBack_data()
    {
        QTest::addColumn<bool>("refusal");
        QTest::addColumn<QString>("bar");
        QTest::addRow("refused") << true << u"目标已归档"_s;
        QTest::addRow("goal of the wrong form") << false << u"打卡失败，"_s;
    }
    void failedCheckRollsBack()
    {
        QFETCH(bool, refusal);
        QFETCH(QString, bar);
        TabRig& r = *m_rig;
        const QString water = r.create(r.me, u"喝水"_s);
        CheckinScreen* s = r.open();
        r.inject(u"/checkin/check"_s, 1,
                 refusal ? PagesRig::refusal(409, u"目标已归档"_s)
                         : InjectedFault::reply(200, R"({"goal": {"id": 5, "title": []}})"));
        CheckinCheckButton* button = s->card(water)->compactRow()->checkButton();
        button->click();
        r.waitIdle();
        QVERIFY2(r.window.barText().startsWith(bar), qPrintable(r.window.barText()));
        QVERIFY(!r.goal(water).checkedToday);
        QCOMPARE(s->pendingIds(), QStringList{water});
        QVERIFY(s->lingeringIds().isEmpty());
        QCOMPARE(s->lingerTimerCount(), 0);
        QVERIFY(!button->isCheckedToday());
        QCOMPARE(button->markProgress(), 0.0);
    }

    // Without a network the check is kept on the machine: checked on the tab, a success bar offering a note,
    // and no celebration.
    void offlineCheckIsRecordedLocally()
    {
        TabRig& r = *m_rig;
        r.app.setCheckinCelebration(CheckinCelebrationLevel::full);
        const QString water = r.create(r.me, u"喝水"_s);
        CheckinScreen* s = r.open();
        r.goOffline();
        s->card(water)->compactRow()->checkButton()->click();
        r.waitIdle();
        QCOMPARE(r.window.barText(), u"没网，「喝水」的打卡已记在本机，联网后自动补上"_s);
        QCOMPARE(r.window.bar()->request().actionLabel, u"写备注"_s);
        QVERIFY(r.state.isPendingSync(water));
        r.timers.advance(1000ms);
        settle();
        QVERIFY(!openOverlay<CelebrationDialog>(r.window.window.get()));
        QCOMPARE(s->doneIds(), QStringList{water});
        QVERIFY(s->heroCard()->isAllDone());
        QCOMPARE(s->heroCard()->text(), u"今日 1 个目标全部完成 🎉"_s);
    }

    // The screen closed while a check is in flight: the check lands, but no haptic, bar or linger follows.
    void closedWhileChecking()
    {
        TabRig& r = *m_rig;
        r.app.setCheckinCelebration(CheckinCelebrationLevel::full);
        const QString water = r.create(r.me, u"喝水"_s);
        CheckinScreen* s = r.open();
        int impacts = 0;
        Haptics::setImpactHandler([&impacts](HapticImpact) { ++impacts; });
        r.inject(u"/checkin/check"_s, 1, InjectedFault::delayed(300ms));
        s->card(water)->compactRow()->checkButton()->click();
        delete r.screen;
        QTRY_VERIFY_WITH_TIMEOUT(r.goal(water).checkedToday, 10'000);
        settle();
        Haptics::setImpactHandler(nullptr);
        QCOMPARE(impacts, 0);
        QVERIFY(!r.window.bar());
        QCOMPARE(r.timers.pendingCount(), 0);
    }

    // Undo asks first; declining sends nothing.
    void undoAsksFirst()
    {
        TabRig& r = *m_rig;
        const QString water = r.create(r.me, u"喝水"_s);
        r.checkNow(r.me, water);
        CheckinScreen* s = r.open();
        s->card(water)->compactRow()->checkButton()->click();
        settle();
        auto* confirm = openOverlay<DangerConfirmDialog>(r.window.window.get());
        QVERIFY(confirm);
        confirm->cancelButton()->click();
        settle();
        QCOMPARE(r.requestCount(u"/checkin/uncheck"_s), 0);
        s->card(water)->compactRow()->checkButton()->click();
        settle();
        openOverlay<DangerConfirmDialog>(r.window.window.get())->confirmButton()->click();
        QTRY_VERIFY(!r.goal(water).checkedToday);
        settle();
        QCOMPARE(s->pendingIds(), QStringList{water});
        QVERIFY(!s->card(water)->compactRow()->checkButton()->isCheckedToday());
    }

    // A passed window offers "补打"; the late check-in then reads "今日 <time> 补打".
    void makeUpAfterTheWindow()
    {
        TabRig& r = *m_rig;
        const QString morning = r.create(r.me, u"晨读"_s, hours(6 * 60, 8 * 60));
        CheckinScreen* s = r.open();
        CheckinMakeUpButton* makeUp = s->card(morning)->compactRow()->makeUpButton();
        makeUp->click();
        QVERIFY(makeUp->isBusy());
        QCOMPARE(makeUp->text(), u"补打中"_s);
        r.waitIdle();
        CheckinCompactRow* row = s->card(morning)->compactRow();
        QCOMPARE(row->trailing(), CheckinCompactRow::Trailing::check);
        QVERIFY(r.goal(morning).checkedLate);
        QVERIFY(row->subtitle().endsWith(u"今日 "_s + *r.goal(morning).checkedAt + u" 补打"_s));
        r.timers.advance(700ms);
        QCOMPARE(s->doneIds(), QStringList{morning});
    }

    // One banner per visible nudge; closing one leaves the others.
    void nudgeBanners()
    {
        TabRig& r = *m_rig;
        const QString water = r.create(r.me, u"喝水"_s);
        r.refresh();
        r.serveList(QJsonArray{goalJson(water, u"喝水"_s)},
                    QJsonArray{QJsonObject{{u"id"_s, 7}, {u"goalTitle"_s, u"喝水"_s}, {u"fromName"_s, u"阿杰"_s}},
                               QJsonObject{{u"id"_s, 8}, {u"goalTitle"_s, u"早起"_s}, {u"fromName"_s, u"小林"_s}}});
        CheckinScreen* s = r.open();
        QCOMPARE(s->nudgeBanners().size(), 2);
        QCOMPARE(s->nudgeBanners().at(0)->text(), u"阿杰 催你打卡「喝水」了"_s);
        QCOMPARE(s->nudgeBanners().at(0)->closeButton()->toolTip(), u"知道了"_s);
        s->nudgeBanners().at(0)->closeButton()->click();
        settle();
        QCOMPARE(s->nudgeBanners().size(), 1);
        QCOMPARE(s->nudgeBanners().at(0)->nudgeId(), 8);
        // Leaving the screen lets go of the nudges it showed.
        r.screen->deleteLater();
        settle();
        QVERIFY(r.state.visibleNudges().isEmpty());
    }

    // The done header follows the setting until tapped; the tap folds this screen only.
    void doneHeaderFollowsTheSettingUntilTapped()
    {
        TabRig& r = *m_rig;
        const QString water = r.create(r.me, u"喝水"_s);
        r.checkNow(r.me, water);
        CheckinScreen* s = r.open();
        QVERIFY(s->doneExpanded());
        QVERIFY(s->card(water)->isVisibleTo(s));
        r.app.setCheckinDoneCollapsed(true);
        QVERIFY(!s->doneExpanded());
        QVERIFY(!s->card(water)->isVisibleTo(s));
        QTest::mouseClick(s->doneHeader(), Qt::LeftButton);
        QVERIFY(s->doneExpanded());
        QVERIFY(s->card(water)->isVisibleTo(s));
        QVERIFY(r.app.checkinDoneCollapsed());
        r.app.setCheckinDoneCollapsed(false);
        QTest::mouseClick(s->doneHeader(), Qt::LeftButton);
        QVERIFY(!s->doneExpanded());

        // A new screen starts from the setting again.
        r.app.setCheckinDoneCollapsed(true);
        delete r.screen;
        CheckinScreen* again = r.open();
        QVERIFY(!again->doneExpanded());
        QCOMPARE(again->doneTitle(), u"今天已完成 1 项"_s);
    }

    // Nothing cached and no network: the spinner, then the message with "重试", which loads visibly.
    void firstLoadWithoutNetwork()
    {
        TabRig& r = *m_rig;
        r.create(r.me, u"喝水"_s);
        r.goOffline();
        CheckinScreen* s = r.open();
        QCOMPARE(s->view(), u"error"_s);
        QCOMPARE(s->errorLabel()->text(), *r.state.error());
        r.comeBack();
        s->retryButton()->click();
        QCOMPARE(s->view(), u"loading"_s);
        QTRY_COMPARE(s->view(), u"list"_s);
    }

    // With goals cached, a refresh that fails leaves the list.
    void cachedListStaysThroughAFailedRefresh()
    {
        TabRig& r = *m_rig;
        const QString water = r.create(r.me, u"喝水"_s);
        CheckinScreen* s = r.open();
        r.goOffline();
        QVERIFY(runRefresh(s));
        QCOMPARE(s->view(), u"list"_s);
        QCOMPARE(s->pendingIds(), QStringList{water});
    }

private:
    static bool runRefresh(CheckinScreen* s)
    {
        QCoro::waitFor(s->_refresh());
        return true;
    }
};

PLINDO_TEST(TstCheckinTab)
#include "tst_checkin_tab.moc"
