/*
 * Drives the confirmation dialogs for deleting, pausing, detaching and achieving things that
 * belong to a plan, and checks the stored result and the message bar after each. A test starts an
 * action without awaiting it, since the action waits for an answer, then lets the window settle,
 * reads the dialog and presses a button by its label. Undo runs through the bar's action button,
 * so it has to be pressed while the bar still offers that undo.
 */
#include "kit/sheets/choice_dialog.h"
#include "plan_page_rig.h"
#include "plans/plan_task_actions.h"
#include "test_registry.h"

namespace {

ChoiceDialog* dialog(PlanPageRig& rig)
{
    return openOverlay<ChoiceDialog>(rig.root.get());
}

// Answers the open dialog by the label on its button, then settles so that the action waiting on
// the answer can finish. A missing dialog or label fails the test, but returns only from this
// helper.
void press(PlanPageRig& rig, const QString& label)
{
    ChoiceDialog* open = dialog(rig);
    QVERIFY(open && open->button(label));
    open->button(label)->click();
    settle();
}

// Reads the state's list afresh on each call and returns a copy, or nothing once the routine is
// gone. The tests use it to see a deletion and its undo.
std::optional<Routine> routineById(PlanPageRig& rig, const QString& id)
{
    for (const Routine& routine : rig.state->routines()) {
        if (routine.id == id)
            return routine;
    }
    return std::nullopt;
}

} // namespace

class TstPlanTaskActions : public QObject {
    Q_OBJECT
private slots:
    void deleteARoutineOrPauseThePlan()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        const Routine routine = rig.state->planRoutines(plan.id).first();

        (void)confirmDeletePlanRoutine(rig.root.get(), *rig.state, routine);
        settle();
        QVERIFY(showsText(dialog(rig), QStringLiteral("「") + routine.title + QStringLiteral("」是心愿「学会日语」的计划排出来的。\n")));
        press(rig, QStringLiteral("暂停整个计划"));
        QCOMPARE(rig.plan(plan.id).status, WishPlanStatus::paused);
        // Pausing from the delete dialog takes the place of deleting: the routine must still be in
        // the list, ready for the second round below.
        QVERIFY(routineById(rig, routine.id));
        QCOMPARE(rig.barText(), QStringLiteral("计划已暂停，计划里的事先不出现、不提醒"));

        (void)confirmDeletePlanRoutine(rig.root.get(), *rig.state, routine);
        settle();
        press(rig, QStringLiteral("只删这一条"));
        QVERIFY(!routineById(rig, routine.id));
        QCOMPARE(rig.barText(), QStringLiteral("已删除「") + routine.title + QStringLiteral("」，可在回收站找回"));
        // The bar's action takes back the deletion it reports, and the routine returns under its
        // old id.
        rig.pressBarAction();
        QVERIFY(routineById(rig, routine.id));
    }

    void deletingTheContainerTakesItsItems()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        const QList<Item> items = rig.state->planItems(plan.id);
        // The container is the plan item whose task key is projectTaskKey. The result is
        // dereferenced directly, so the generated plan has to hold one.
        const Item project = *std::find_if(items.cbegin(), items.cend(), [](const Item& item) {
            return item.planLink->taskKey == PlanLink::projectTaskKey;
        });
        (void)confirmDeletePlanItem(rig.root.get(), *rig.state, project);
        settle();
        QVERIFY(showsText(dialog(rig), QStringLiteral("的计划排出来的。里面的计划待办和里程碑会一起删掉。")));
        press(rig, QStringLiteral("只删这一条"));
        // Although the button says only this one, deleting the container empties the plan's item
        // list. The undo must bring back as many items as there were before.
        QVERIFY(rig.state->planItems(plan.id).isEmpty());
        rig.pressBarAction();
        QCOMPARE(rig.state->planItems(plan.id).size(), items.size());
    }

    void detachingSaysSoWithoutAsking()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        const Routine routine = rig.state->planRoutines(plan.id).first();
        // Detaching opens no dialog, so it can be awaited directly. The routine itself stays and
        // loses only its planLink.
        await(detachPlanRoutineWithCheck(rig.root.get(), *rig.state, routine));
        QVERIFY(!routineById(rig, routine.id)->planLink);
        QCOMPARE(rig.barText(), QStringLiteral("「") + routine.title + QStringLiteral("」已转为普通例行，不再跟着计划调整"));
    }

    void deletingAWishWithItsPlan()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        const LifeGoal wish = *rig.state->lifeGoalById(plan.wishId);

        // Cancelled: neither goes.
        (void)deleteLifeGoalWithPlan(rig.root.get(), *rig.state, wish);
        settle();
        QVERIFY(showsText(dialog(rig), QStringLiteral("删除「学会日语」后，它的计划也随之结束。")));
        press(rig, QStringLiteral("取消"));
        QVERIFY(rig.state->lifeGoalById(wish.id));
        QCOMPARE(rig.plan(plan.id).status, WishPlanStatus::active);

        (void)deleteLifeGoalWithPlan(rig.root.get(), *rig.state, wish);
        settle();
        press(rig, QStringLiteral("一起删除"));
        QVERIFY(!rig.state->lifeGoalById(wish.id));
        QCOMPARE(rig.plan(plan.id).status, WishPlanStatus::abandoned);
        QCOMPARE(rig.barText(), QStringLiteral("已删除愿望「学会日语」，可在回收站找回"));

        // Three others run by the time of the undo: the plan comes back paused and the bar says so.
        for (const QString& title : {QStringLiteral("跑半马"), QStringLiteral("学吉他"), QStringLiteral("读完三本书")})
            rig.adoptGenerated(title);
        rig.pressBarAction();
        // The undo finishes some time after the press, so the message is polled for instead of
        // being read once.
        QTRY_COMPARE(rig.barText(), QStringLiteral("同时进行的计划已满，这份计划先恢复成了暂停"));
        QVERIFY(rig.state->lifeGoalById(wish.id));
        QCOMPARE(rig.plan(plan.id).status, WishPlanStatus::paused);
        QVERIFY(!rig.state->planRoutines(plan.id).isEmpty());
    }

    void achievingAWish()
    {
        PlanPageRig rig;
        const LifeGoal free = await(rig.state->addLifeGoal(LifeGoalCategory::travel, QStringLiteral("看极光")));
        // A wish without a plan is confirmed at once: the call returns true and no dialog is left
        // open.
        QVERIFY(await(confirmAchieveWish(rig.root.get(), *rig.state, free)));
        QVERIFY(!dialog(rig));

        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        const LifeGoal wish = *rig.state->lifeGoalById(plan.wishId);
        for (const auto& [label, expected] : {std::pair{QStringLiteral("还没有"), false}, {QStringLiteral("圆梦了"), true}}) {
            auto outcome = std::make_shared<std::optional<bool>>();
            // The lambda captures nothing and takes its values as parameters, because the
            // coroutine's frame keeps copies of parameters while the closure itself ends with the
            // loop pass. The shared outcome stays empty until the dialog is answered, which tells
            // no answer from a plain false.
            const auto ask = [](QWidget* on, AppState& st, LifeGoal w, std::shared_ptr<std::optional<bool>> out)
                -> QCoro::Task<void> { *out = co_await confirmAchieveWish(on, st, w); };
            (void)ask(rig.root.get(), *rig.state, wish, outcome);
            settle();
            QVERIFY(showsText(dialog(rig), QStringLiteral("把「学会日语」标记为已圆梦")));
            press(rig, label);
            QCOMPARE(*outcome, std::optional<bool>(expected));
        }
    }
};

PLINDO_TEST(TstPlanTaskActions)
#include "tst_plan_task_actions.moc"
