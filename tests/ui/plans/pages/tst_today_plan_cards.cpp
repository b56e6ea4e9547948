/*
 * Checks the plan cards and plan routine menus on the Today tab, and the way from a notification
 * to the plan page. A test adopts a plan, moves the fake clock to the day it needs and then opens
 * the Today screen, since the date decides which reviews are due and which routines run. Presses
 * on a card or menu change the plan in the state, and the screen is expected to follow. Cards and
 * tiles can be replaced when that happens, so the tests fetch them again after a change.
 */
#include "../../../core/state/plan_test_rig.h"
#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "app/app_router.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/item_actions_menu.h"
#include "plan_page_rig.h"
#include "plans/plan_adjust_sheet.h"
#include "plans/wish_plan_screen.h"
#include "shell/home_shell.h"
#include "test_registry.h"
#include "today/today_plan_cards.h"
#include "today/today_screen.h"
#include "today/today_sections.h"

namespace {

// Pushes a new Today screen, which reads the clock as it stands now. Calling it again stacks
// another one on top, and the returned pointer is the topmost.
TodayScreen* openToday(PlanPageRig& rig)
{
    rig.push(new TodayScreen(rig.state.get()));
    return rig.top<TodayScreen>();
}

// Counts only cards shown within the screen. A card that is hidden but not yet deleted is still a
// child and would otherwise be found as well.
QList<TodayPlanCard*> cards(TodayScreen* today)
{
    QList<TodayPlanCard*> out;
    for (TodayPlanCard* card : today->findChildren<TodayPlanCard*>()) {
        if (card->isVisibleTo(today))
            out.append(card);
    }
    return out;
}

// Null when no sheet is open, or when the open one holds no adjust form, so the tests can check
// for both at once.
PlanAdjustSheet* openAdjustSheet(QWidget* window)
{
    AppSheet* sheet = openOverlay<AppSheet>(window);
    return sheet ? sheet->findChild<PlanAdjustSheet*>() : nullptr;
}

struct WordsPlan {
    WishPlan plan;
    std::optional<Routine> words; // empty when the plan's routine was not made
};

// "学会日语" adopted on Monday 3 March 2025 with one daily routine, "背单词", checked in every evening from the
// 3rd to lastDay.
WordsPlan adoptWordsPlan(PlanPageRig& rig, int lastDay)
{
    // The clock is set before adopting, so the plan starts on the first day of its phase.
    rig.clock.set(FakeClock::at(2025, 3, 3, 9, 0));
    // Values in braces are evaluated from left to right, so the plan is adopted before its routine
    // is looked up. With the two swapped there would be no routine to find.
    WordsPlan out{plan_rig::adopt(rig, QStringLiteral("学会日语"),
                                  {plan_rig::phase(0, QDate(2025, 3, 3), QDate(2025, 4, 27))},
                                  {plan_rig::routineTask(QStringLiteral("背单词"), 0, {})}),
                  plan_rig::routineOf(rig, QStringLiteral("背单词"))};
    // One check-in for each evening from the 3rd: lastDay 5 makes three, lastDay 15 makes
    // thirteen. The clock is left at 20:30 on the last day, and callers move it on themselves.
    // Without a routine the loop doesn't run.
    for (int day = 3; out.words && day <= lastDay; ++day) {
        rig.clock.set(FakeClock::at(2025, 3, day, 20, 30));
        await(rig.state->toggleRoutineCheckin(out.words->id));
    }
    return out;
}

// Runs the entry's action directly, without showing the menu. It returns right after settling,
// because the action may have rebuilt the screen and the menu with it. An unknown label fails the
// test.
void choose(ItemActionsMenu* menu, const QString& label)
{
    for (qsizetype i = 0; i < menu->actions().size(); ++i) {
        if (menu->actions().at(i).label == label) {
            menu->actions().at(i).onTap();
            settle();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no entry ") + label));
}

} // namespace

class TstTodayPlanCards : public QObject {
    Q_OBJECT
private slots:
    void reviewCardSnoozesOrOpensTheSheet()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        TodayScreen* today = openToday(rig);
        // On the day of adoption there is nothing to review yet, so no card shows.
        QVERIFY(cards(today).isEmpty());
        rig.nav()->pop();
        settle();

        // Sunday evening after almost two weeks of nothing: the weekly review is due and advises lightening.
        rig.clock.set(FakeClock::at(2025, 3, 23, 21, 0));
        today = openToday(rig);
        QCOMPARE(cards(today).size(), 1);
        TodayPlanCard* card = cards(today).first();
        QVERIFY(card->text().startsWith(QStringLiteral("学会日语 · ")));
        // A review that suggests a change offers to look at it or put it off, but no plain
        // acknowledgement.
        QVERIFY(!card->button(QStringLiteral("知道了")));
        card->button(QStringLiteral("看看怎么调"))->click();
        settle();
        PlanAdjustSheet* sheet = openAdjustSheet(rig.root.get());
        QVERIFY(sheet);
        QVERIFY(sheet->review()->weekly);
        QCOMPARE(sheet->dismissButton()->text(), QStringLiteral("这周先这样"));
        openOverlay<AppSheet>(rig.root.get())->dismiss(); // swiped away: nothing snoozed
        settle();
        // Closing the sheet is not an answer: the review stays due and the card is still there to
        // press below.
        QVERIFY(!rig.plan(plan.id).reviewSnoozedUntil);

        // The card's own button does put the review off, which sets reviewSnoozedUntil and removes
        // the card.
        cards(rig.top<TodayScreen>()).first()->button(QStringLiteral("这周先这样"))->click();
        settle();
        QVERIFY(rig.plan(plan.id).reviewSnoozedUntil);
        QVERIFY(cards(rig.top<TodayScreen>()).isEmpty());
    }

    // A weekly review that only cheers the user on asks nothing of them: "知道了" alone, which marks the plan
    // reviewed without putting the next review off.
    void cheeringReviewIsOnlyAcknowledged()
    {
        PlanPageRig rig;
        // Every evening of the fortnight checked in; Sunday's review comes after.
        const auto [plan, words] = adoptWordsPlan(rig, 15);
        QVERIFY(words);
        rig.clock.set(FakeClock::at(2025, 3, 16, 21, 0));
        QCOMPARE(rig.state->planReviewsDue().size(), 1);
        // The advice is copied before the press, since the list of due reviews is empty
        // afterwards.
        const PlanAdvice advice = rig.state->planReviewsDue().first().advice;
        QCOMPARE(advice.kind, PlanAdviceKind::cheer);

        TodayScreen* today = openToday(rig);
        QCOMPARE(cards(today).size(), 1);
        TodayPlanCard* card = cards(today).first();
        QCOMPARE(card->text(), QStringLiteral("学会日语 · ") + advice.headline);
        QCOMPARE(card->buttons().size(), 1);
        QCOMPARE(card->buttons().first()->text(), QStringLiteral("知道了"));

        QTest::mouseClick(card->buttons().first(), Qt::LeftButton);
        settle();
        // The fake clock stands still, so the review time can be compared exactly. This date
        // alone, without a snooze, takes the review off the due list.
        QCOMPARE(rig.plan(plan.id).lastReviewAt, OptDateTime(FakeClock::at(2025, 3, 16, 21, 0)));
        QVERIFY(!rig.plan(plan.id).reviewSnoozedUntil);
        QVERIFY(rig.state->planReviewsDue().isEmpty());
        QVERIFY(cards(rig.top<TodayScreen>()).isEmpty());
        // The plan is still there, with its routine on the day.
        QCOMPARE(rig.top<TodayScreen>()->planRoutineTiles().size(), 1);
    }

    // The card reads the check-ins, the wish's name and the review it hands on to "看看怎么调": each follows a
    // change made while the tab is shown, as a card made afresh would.
    void reviewCardFollowsACheckInAndARename()
    {
        PlanPageRig rig;
        const auto [plan, words] = adoptWordsPlan(rig, 5);
        QVERIFY(words);
        // Sunday evening: the weekly review is due, nothing done this week.
        rig.clock.set(FakeClock::at(2025, 3, 16, 21, 0));
        // Asks the state again on each call, so the text on the card is compared with what a new
        // card would say now. It is empty when no review is due.
        const auto freshHeadline = [&rig] {
            const QList<PlanReview> due = rig.state->planReviewsDue();
            return due.isEmpty() ? QString() : due.first().advice.headline;
        };
        // The check-ins of 3 to 5 March lie in the plan's first week. The week of 10 to 16 March
        // has none yet, hence 0/7.
        QVERIFY(freshHeadline().startsWith(QStringLiteral("本周 0/7")));
        TodayScreen* today = openToday(rig);
        QCOMPARE(cards(today).size(), 1);
        QCOMPARE(cards(today).first()->text(), QStringLiteral("学会日语 · ") + freshHeadline());

        // The check-in falls on Sunday the 16th, the last day of that week, and takes the count
        // from 0/7 to 1/7 while the same Today screen stays open.
        await(rig.state->toggleRoutineCheckin(words->id));
        settle();
        QVERIFY(freshHeadline().startsWith(QStringLiteral("本周 1/7")));
        QCOMPARE(cards(today).size(), 1);
        QCOMPARE(cards(today).first()->text(), QStringLiteral("学会日语 · ") + freshHeadline());
        QPushButton* adjust = cards(today).first()->button(QStringLiteral("看看怎么调"));
        QVERIFY(adjust);
        adjust->click();
        settle();
        PlanAdjustSheet* sheet = openAdjustSheet(rig.root.get());
        QVERIFY(sheet && sheet->review());
        // The sheet must be handed the review as it is after the check-in. One kept from when the
        // card was made would still say 0.
        QCOMPARE(sheet->review()->snapshot.weekDone, 1);
        openOverlay<AppSheet>(rig.root.get())->dismiss();
        settle();

        // The wish is a copy, so the new title reaches the state and the card only through
        // updateLifeGoal.
        LifeGoal wish = *rig.state->lifeGoalById(plan.wishId);
        wish.title = QStringLiteral("学会法语");
        await(rig.state->updateLifeGoal(wish));
        settle();
        QCOMPARE(cards(today).size(), 1);
        QCOMPARE(cards(today).first()->text(), QStringLiteral("学会法语 · ") + freshHeadline());
    }

    void autoNoticeCardUndoesAndIsDismissed()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        // With this setting on, the refresh on the 23rd lightens the neglected plan by itself and
        // leaves a notice, where other plans would wait for the user.
        await(rig.state->updateWishPlanSettings(plan.id, true, std::nullopt));
        rig.clock.set(FakeClock::at(2025, 3, 23, 21, 0));
        await(rig.state->refreshWishPlans());
        QCOMPARE(rig.state->plansWithAutoNotice().size(), 1);
        TodayScreen* today = openToday(rig);
        QList<TodayPlanCard*> shown = cards(today);
        QVERIFY(!shown.isEmpty());
        TodayPlanCard* notice = shown.first();
        QCOMPARE(notice->text(), QStringLiteral("学会日语 · 计划自己调轻了一点：") + rig.plan(plan.id).history.last().summary);
        QVERIFY(notice->button(QStringLiteral("撤销")));
        notice->button(QStringLiteral("撤销"))->click();
        settle();
        // Undoing adds its own history entry with the reason undo; it doesn't remove the one it
        // takes back.
        QCOMPARE(rig.plan(plan.id).history.last().reason, QStringLiteral("undo"));
        // The undo may already have cleared the notice. If a card remains, it must offer no second
        // undo, and acknowledging it clears the notice, so both ways end in the same state below.
        if (!rig.state->plansWithAutoNotice().isEmpty()) {
            notice = cards(rig.top<TodayScreen>()).first();
            QVERIFY(!notice->button(QStringLiteral("撤销")));
            notice->button(QStringLiteral("知道了"))->click();
            settle();
        }
        QVERIFY(rig.state->plansWithAutoNotice().isEmpty());
        QVERIFY(!rig.plan(plan.id).autoNoticeAt);
    }

    void planRoutineMenu()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        // A day on which one of the first phase's routines runs.
        TodayRoutineTile* tile = nullptr;
        // The 10th to the 16th run from Monday to Sunday, so each weekday gets one try. The loop
        // stops at the first day with a tile, which leaves that day's clock and screen in place
        // for the rest of the test.
        for (int day = 10; day <= 16 && !tile; ++day) {
            rig.clock.set(FakeClock::at(2025, 3, day, 9, 0));
            TodayScreen* today = openToday(rig);
            if (!today->planRoutineTiles().isEmpty())
                tile = today->planRoutineTiles().first();
        }
        QVERIFY(tile && tile->planMenu());
        QStringList labels;
        for (const ItemAction& action : tile->planMenu()->actions())
            labels << action.label;
        QCOMPARE(labels, (QStringList{"太难了", "没时间", "太简单", "查看计划"}));

        // Too easy is only noted for the next adjustment, with a message and no sheet. Too hard,
        // further down, is noted as well and opens the adjust sheet right away.
        choose(tile->planMenu(), QStringLiteral("太简单"));
        QCOMPARE(rig.barText(), QStringLiteral("记下了。下次调整计划时会把它加一点量"));
        QVERIFY(!openOverlay<AppSheet>(rig.root.get()));
        QCOMPARE(rig.plan(plan.id).feedback.last().kind, PlanFeedbackKind::easy);

        // The feedback changed the plan and may have rebuilt the tiles, so the old pointer is not
        // used again.
        tile = rig.top<TodayScreen>()->planRoutineTiles().first();
        choose(tile->planMenu(), QStringLiteral("太难了"));
        QCOMPARE(rig.plan(plan.id).feedback.last().kind, PlanFeedbackKind::hard);
        QVERIFY(openAdjustSheet(rig.root.get()));
        openOverlay<AppSheet>(rig.root.get())->dismiss();
        settle();

        tile = rig.top<TodayScreen>()->planRoutineTiles().first();
        choose(tile->planMenu(), QStringLiteral("查看计划"));
        QVERIFY(rig.top<WishPlanScreen>());
        QCOMPARE(rig.top<WishPlanScreen>()->planId(), plan.id);
    }

    void notificationTapOpensThePlanInTheShell()
    {
        // The fixture owns the state that the shell, the app window and the router point to. It is
        // declared first and so destroyed last, after all of them.
        AppStateFixture f;
        motion::setReduceMotion(true);
        f.loadWithoutSamples(true);
        const WishPlan plan = plan_rig::adopt(
            f, QStringLiteral("学会日语"), {plan_rig::phase(0, QDate(2025, 3, 10), QDate(2025, 4, 6))},
            {plan_rig::routineTask(QStringLiteral("听力"), 0, {})});
        AppObjects objects;
        objects.appState = f.state.get();
        auto* shell = new HomeShell(f.state.get());
        MyApp root(objects, shell);
        root.resize(1000, 700);
        root.show();
        settle();
        AppRouter router(*f.state, [] { return true; });
        // Starting on another tab makes the later check mean something: the tap itself has to
        // switch to Today.
        shell->switchTab(HomeShell::momentsTab);
        // The payload is the word plan, a colon and the plan's id. The tap selects the Today tab
        // and then puts the plan's page on top of it.
        router._handleNotificationTap(QStringLiteral("plan:") + plan.id, std::nullopt, std::nullopt);
        settle();
        QCOMPARE(shell->currentTab(), int(HomeShell::todayTab));
        auto* page = qobject_cast<WishPlanScreen*>(root.navigator()->top());
        QVERIFY(page);
        QCOMPARE(page->planId(), plan.id);

        // A plan that is gone: the Today tab only.
        root.navigator()->popToFirst();
        settle();
        router._handleNotificationTap(QStringLiteral("plan:missing"), std::nullopt, std::nullopt);
        settle();
        // A depth of 1 means the shell alone: an unknown id pushes no page.
        QCOMPARE(root.navigator()->depth(), 1);
    }
};

PLINDO_TEST(TstTodayPlanCards)
#include "tst_today_plan_cards.moc"
