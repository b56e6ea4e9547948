/*
 * Checks the routines screen from the outside: routines and plans go into the app state, the
 * screen is opened on that state, and its cards, plan groups, texts and menus are read back. User
 * actions run through clicks or menu callbacks, and settle() follows them before the state or the
 * screen is read again. Cards and groups are fetched anew from the screen after a change instead
 * of being kept across it. The screen tests build their own rig, so no data passes between them.
 * The status line is checked apart, as a plain function of a plan and a day.
 */
#include "kit/controls/app_switch.h"
#include "kit/controls/empty_state.h"
#include "kit/pages/page_bar.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/item_actions_menu.h"
#include "life/life_rig.h"
#include "life/overlay_find.h"
#include "plans/routine_editor.h"
#include "plans/routines_cards.h"
#include "plans/routines_plan_group.h"
#include "plans/routines_screen.h"
#include "routines_fixture.h"
#include "test_registry.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The life pages' rig with the routines screen on top. The screen pointer stays null until open(),
// so group() may only be called after it.
struct RoutinesRig : LifeRig {
    RoutinesScreen* screen = nullptr;

    void open()
    {
        screen = new RoutinesScreen(*state);
        push(screen);
    }
    // Stores a routine and waits for the stored copy. With a plan given, the routine is linked to
    // that plan and its wish, under a task id built from its own id: "gym" gets "task-gym".
    // Without one it is a routine of the user's own.
    Routine add(Routine r, const std::optional<WishPlan>& linked = {})
    {
        if (linked)
            r.planLink = PlanLink(linked->id, linked->wishId, 0, u"task-"_s + r.id);
        return await(state->addRoutine(r));
    }
    // Appends straight to the state's plan list instead of adopting a draft, so a test can set up
    // a paused, completed or deleted plan in one step. The order of the calls is the stored order.
    WishPlan addPlan(const WishPlan& p)
    {
        AppStateTestAccess::wishPlans(*state).append(p);
        return p;
    }
    // Joins title and subtitle as "title|subtitle", so that one list comparison covers the number,
    // the order and both texts of the cards.
    QStringList titlesOf(const QList<PlanRoutineCard*>& cards) const
    {
        QStringList out;
        for (PlanRoutineCard* card : cards)
            out << card->titleLabel()->text() + u'|' + card->subtitleLabel()->text();
        return out;
    }
    // Finds the group by plan id and gives null when the screen shows none, which is how a test
    // proves that a plan is left out.
    RoutinePlanGroup* group(const QString& planId) const
    {
        for (RoutinePlanGroup* g : screen->planGroups()) {
            if (g->planId() == planId)
                return g;
        }
        return nullptr;
    }
};

} // namespace

class TstRoutinesScreen : public QObject {
    Q_OBJECT
private slots:
    void emptyStateOpensTheEditor()
    {
        RoutinesRig rig;
        rig.open();
        QCOMPARE(rig.screen->bar()->title(), u"例行日常"_s);
        QVERIFY(rig.screen->emptyState());
        QCOMPARE(rig.screen->emptyState()->titleLabel()->text(), u"还没有例行"_s);
        QVERIFY(rig.screen->emptyState()->brandMark());
        rig.screen->emptyState()->actionButton()->click();
        settle();
        QVERIFY(openOverlay<AppSheet>(rig.root.get())->findChild<RoutineEditor*>());
    }

    void ownRoutinesAloneSwitchEditAndDeleteWithUndo()
    {
        RoutinesRig rig;
        rig.add(routine(u"gym"_s, u"健身"_s));
        rig.add(routine(u"rent"_s, u"交房租"_s));
        rig.open();
        QVERIFY(!rig.screen->emptyState());
        QVERIFY(rig.screen->sectionTitles().isEmpty());
        QCOMPARE(rig.screen->routineCards().size(), 2);
        RoutineCard* gym = rig.screen->routineCards().first();
        QCOMPARE(gym->subtitleLabel()->text(), u"周一、周三 09:00 · 准点提醒"_s);
        QVERIFY(!gym->isDimmed());

        // The routine switched off is looked up again through the screen afterwards. It has to
        // stay first and turn dim, not move behind the enabled one.
        gym->toggle()->click();
        settle();
        QVERIFY(!rig.state->routines().first().enabled);
        QCOMPARE(rig.screen->routineCards().first()->routineId(), u"gym"_s); // stays in place
        QVERIFY(rig.screen->routineCards().first()->isDimmed());
        QVERIFY(!rig.screen->routineCards().first()->toggle()->isChecked());

        // A click on the card edits it.
        QTest::mouseClick(rig.screen->routineCards().last(), Qt::LeftButton, {}, QPoint(120, 20));
        settle();
        auto* editor = openOverlay<AppSheet>(rig.root.get())->findChild<RoutineEditor*>();
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), u"编辑例行"_s);
        // Closes whatever overlay is still open, so that the delete below starts from the bare
        // screen.
        for (ModalOverlay* overlay : rig.root->findChildren<ModalOverlay*>())
            overlay->dismiss();
        settle();

        // "删除" without a question, then "撤销" brings the same routine back.
        const QList<ItemAction> actions = rig.screen->routineCards().first()->menu()->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0).label, u"编辑"_s);
        QCOMPARE(actions.at(1).label, u"删除"_s);
        // Runs the menu entry's callback directly, without opening the menu. It hands back nothing
        // to wait for here, hence the settling before the state is read.
        actions.at(1).onTap();
        settle();
        settle();
        QCOMPARE(rig.state->routines().size(), 1);
        QCOMPARE(rig.screen->routineCards().size(), 1);
        QCOMPARE(rig.barText(), u"已删除「健身」，可在回收站找回"_s);
        rig.pressBarAction();
        settle();
        QCOMPARE(rig.state->routines().size(), 2);
        QCOMPARE(rig.screen->routineCards().size(), 2);
        // Undo has to restore the same id, but the test accepts it at either end of the list.
        QVERIFY(rig.state->routines().first().id == u"gym"_s || rig.state->routines().last().id == u"gym"_s);
    }

    // Monday 10 March 2025 lies in the first phase.
    void planGroupsSectionsAndFold()
    {
        // Five plans, one for each way a plan can show or not: active, paused, completed, run out
        // and deleted. The paused one names a wish that is not in the state, which tests the
        // fallback title further down.
        RoutinesRig rig;
        const LifeGoal wish = await(rig.state->addLifeGoal(LifeGoalCategory::learning, u"学会游泳"_s));
        const WishPlan active = rig.addPlan(plan(u"p-active"_s, wish.id));
        const WishPlan paused = rig.addPlan(plan(u"p-paused"_s, u"gone-wish"_s, WishPlanStatus::paused));
        const WishPlan done = rig.addPlan(plan(u"p-done"_s, wish.id, WishPlanStatus::completed));
        const WishPlan ended = rig.addPlan(plan(u"p-ended"_s, wish.id));
        WishPlan deleted = plan(u"p-deleted"_s, wish.id);
        // Marked before it is appended, since addPlan() stores a copy.
        deleted.deletedAt = FakeClock::at(2025, 3, 5);
        rig.addPlan(deleted);

        // The 8 July routine is added before the 1 July one on purpose: the unfolded list must
        // sort them by start date, not by the order of adding. The routine of the ended plan
        // stopped on 28 February, so on 10 March it is neither current nor still to come.
        rig.add(routine(u"now"_s, u"蛙泳"_s, QDate(2025, 3, 1), QDate(2025, 3, 31)), active);
        rig.add(routine(u"late8"_s, u"换气"_s, QDate(2025, 7, 8)), active);
        rig.add(routine(u"late1"_s, u"自由泳"_s, QDate(2025, 7, 1)), active);
        rig.add(routine(u"p1"_s, u"热身"_s, QDate(2025, 3, 1)), paused);
        rig.add(routine(u"d1"_s, u"结业"_s), done);
        rig.add(routine(u"e1"_s, u"旧的"_s, QDate(2025, 2, 1), QDate(2025, 2, 28)), ended);
        rig.open();

        // No routine of the user's own, but one of a deleted plan counts as own.
        QCOMPARE(rig.screen->sectionTitles(), (QStringList{u"我的例行"_s, u"心愿计划"_s}));
        QCOMPARE(rig.screen->routineCards().size(), 0);
        QCOMPARE(rig.screen->noOwnLine()->text(), u"还没有自己加的例行"_s);
        // Added while the screen is already open, so this also shows that the screen follows
        // changes of the state. The "nothing of your own" line has to give way to the card.
        rig.add(routine(u"orphan"_s, u"孤儿例行"_s), deleted);
        settle();
        QCOMPARE(rig.screen->routineCards().size(), 1);
        QCOMPARE(rig.screen->routineCards().first()->routineId(), u"orphan"_s);
        QVERIFY(!rig.screen->noOwnLine());
        (void)await(rig.state->deleteRoutine(u"orphan"_s));
        settle();

        // The completed plan shows nowhere; the others in stored order.
        QCOMPARE(rig.screen->planGroups().size(), 3);
        QVERIFY(!rig.group(done.id));

        RoutinePlanGroup* a = rig.group(active.id);
        QCOMPARE(a->wishTitle(), u"学会游泳"_s);
        QCOMPARE(a->statusText(), u"第 1 阶段 · 打基础"_s);
        QCOMPARE(rig.titlesOf(a->cards()), (QStringList{u"蛙泳|周一、周三 09:00 · 到3月31日"_s}));
        QVERIFY(a->cards().first()->isLive());
        QVERIFY(a->cards().first()->toggle());
        // A plan's routine has four menu entries where one of the user's own has two. Turning it
        // into an ordinary routine is among the extra ones.
        QCOMPARE(a->cards().first()->menu()->actions().size(), 4);
        QCOMPARE(a->cards().first()->menu()->actions().at(2).label, u"转为普通例行"_s);
        QCOMPARE(a->foldText(), u"后面阶段的 2 条，到日子自动出现"_s);

        QTest::mouseClick(a->foldRow(), Qt::LeftButton);
        settle();
        // The unfolded group is fetched again before its cards are read, as the click may have
        // replaced the widgets.
        a = rig.group(active.id);
        QCOMPARE(rig.titlesOf(a->cards()),
                 (QStringList{u"蛙泳|周一、周三 09:00 · 到3月31日"_s, u"自由泳|周一、周三 09:00 · 7月1日开始"_s,
                              u"换气|周一、周三 09:00 · 7月8日开始"_s}));
        // A routine that has not started yet cannot be switched, so its card carries no toggle at
        // all and is dimmed.
        QVERIFY(!a->cards().at(1)->toggle());
        QVERIFY(a->cards().at(1)->isDimmed());
        QTest::mouseClick(a->foldRow(), Qt::LeftButton);
        settle();
        QCOMPARE(rig.group(active.id)->cards().size(), 1);

        RoutinePlanGroup* p = rig.group(paused.id);
        QCOMPARE(p->wishTitle(), u"心愿计划"_s); // its wish is missing
        QCOMPARE(p->statusText(), u"已暂停"_s);
        // This routine began on 1 March and would be current by its dates, but the pause of its
        // plan outweighs them. The menu stays complete all the same.
        QVERIFY(!p->cards().first()->toggle());
        QVERIFY(p->cards().first()->isDimmed());
        QCOMPARE(p->cards().first()->menu()->actions().size(), 4);

        RoutinePlanGroup* e = rig.group(ended.id);
        // With nothing current and nothing to come, the group keeps its header and shows a line of
        // text in place of cards and fold row.
        QCOMPARE(e->nothingNowLabel()->text(), u"现在没有要做的例行"_s);
        QVERIFY(!e->foldRow());
        QVERIFY(e->cards().isEmpty());

        // The header opens the plan.
        QTest::mouseClick(rig.group(active.id)->header(), Qt::LeftButton);
        settle();
        QCOMPARE(rig.nav()->top()->objectName(), u"wish_plan:p-active"_s);
    }

    void statusLines_data()
    {
        // The fixture plan starts on 1 March and has run out by 1 July. The paused row uses 1
        // August, a day past the end, to show that the pause is decided before the dates. The last
        // two rows share 1 April: with phases it falls in the second one, without them the line
        // falls back to the first phase with no title after the dot.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("phases");
        QTest::addColumn<QString>("expected");
        QTest::addRow("paused whatever the day") << u"paused"_s << QDate(2025, 8, 1) << true << u"已暂停"_s;
        QTest::addRow("before the start") << u"active"_s << QDate(2025, 2, 20) << true << u"3月1日 开始"_s;
        QTest::addRow("after the end") << u"active"_s << QDate(2025, 7, 1) << true << u"计划的日子已走完"_s;
        QTest::addRow("second phase") << u"active"_s << QDate(2025, 4, 1) << true << u"第 2 阶段 · 提速"_s;
        QTest::addRow("no phases") << u"active"_s << QDate(2025, 4, 1) << false << u"第 1 阶段 · "_s;
    }
    void statusLines()
    {
        QFETCH(QString, status);
        QFETCH(QDate, today);
        QFETCH(bool, phases);
        QFETCH(QString, expected);
        // Any status text other than "paused" runs as active, so a new status in the table needs a
        // case here too.
        WishPlan p = plan(u"p"_s, u"w"_s, status == u"paused"_s ? WishPlanStatus::paused : WishPlanStatus::active);
        if (!phases)
            p.phases.clear();
        QCOMPARE(RoutinePlanGroup::statusLine(p, today), expected);
    }
};

PLINDO_TEST(TstRoutinesScreen)
#include "tst_routines_screen.moc"
