/*
 * Drives the plan page end to end: a rig adopts generated plans into a real app state, the page is
 * pushed on the navigator, and the tests then read its widgets, the stored plan and the message
 * bar. Most changes go through the page's own handlers, with the state called directly to set up a
 * scene. Handlers that finish by themselves are awaited; those that stop at a dialog are started,
 * the events are settled, and the dialog is then answered. After a change the page is usually
 * fetched again from the rig, so later checks look at the screen that is on top now.
 */
#include "app/app_pages.h"
#include "kit/controls/app_tag.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/item_actions_menu.h"
#include "plan_page_rig.h"
#include "plans/wish_plan_cards.h"
#include "plans/wish_plan_rows.h"
#include "plans/wish_plan_screen.h"
#include "test_registry.h"

namespace {

// Gives null when the top page is of another type, which is why callers verify the pointer before
// using it.
WishPlanScreen* openPage(PlanPageRig& rig, const QString& planId)
{
    rig.push(AppPages::wishPlan(planId));
    return rig.top<WishPlanScreen>();
}

// Reads the visible texts in menu order, so one list comparison checks wording, order and the
// absence of extra entries.
QStringList menuLabels(ItemActionsMenu* menu)
{
    QStringList out;
    for (const ItemAction& action : menu->actions())
        out << action.label;
    return out;
}

// Presses the labelled button of the open choice dialog and lets the waiting handler run on. A
// failed QVERIFY returns from this helper alone, so the calling test continues with the failure
// recorded.
void answer(PlanPageRig& rig, const QString& label)
{
    auto* dialog = openOverlay<ChoiceDialog>(rig.root.get());
    QVERIFY(dialog);
    QVERIFY(dialog->button(label));
    dialog->button(label)->click();
    settle();
}

// Finds descendants by object name but drops those hidden below root. isVisibleTo ignores whether
// root itself is on screen, so the result depends on explicit hiding within the page.
QList<QWidget*> named(QWidget* root, const QString& name)
{
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>(name)) {
        if (w->isVisibleTo(root))
            out.append(w);
    }
    return out;
}

} // namespace

class TstWishPlanScreen : public QObject {
    Q_OBJECT
private slots:
    // The last row is the fallback: a revision stored with an empty reason reads the same as a
    // manual one.
    void labelsOfRevisionReasons()
    {
        const QList<std::pair<QString, QString>> rows{
            {"created", "生成计划"}, {"review", "体检后调整"}, {"auto", "自动微调"},     {"feedback", "按反馈调整"},
            {"advance", "提前进入下一阶段"}, {"undo", "撤销"},  {"manual", "手动调整"}, {"", "手动调整"}};
        for (const auto& [reason, label] : rows)
            QCOMPARE(planRevisionLabel(reason), label);
    }

    // An unknown id must still give a page, with the placeholder in place of the content and the
    // menu hidden rather than merely empty.
    void aMissingPlanShowsOnlyThePlaceholder()
    {
        PlanPageRig rig;
        WishPlanScreen* page = openPage(rig, QStringLiteral("nope"));
        QVERIFY(page);
        QCOMPARE(page->placeholderText(), QStringLiteral("这份计划已经不在了"));
        QVERIFY(showsText(page, QStringLiteral("这份计划已经不在了")));
        QVERIFY(page->menu()->isHidden());
        QVERIFY(named(page, QStringLiteral("planHeader")).isEmpty());
    }

    // Checks header, menu, phase rows and settings on a freshly adopted plan, so progress is zero
    // and the first phase is the current one.
    void anActivePlan()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        WishPlanScreen* page = openPage(rig, plan.id);
        QVERIFY(page);
        auto* header = page->findChild<PlanHeaderCard*>();
        QVERIFY(header);
        QVERIFY(showsText(header, QStringLiteral("学会日语")));
        QCOMPARE(header->findChild<AppTag*>(QStringLiteral("planStatusTag"))->label(), QStringLiteral("进行中"));
        // The phase count comes from the generated plan, so the check holds for however many
        // phases the generator makes.
        QVERIFY(header->texts().phaseLine.startsWith(QStringLiteral("第 1/%1 阶段 · ").arg(plan.phases.size())));
        QVERIFY(header->texts().weekLine.startsWith(QStringLiteral("本周 0/")));
        // The rig's day is 10 March 2025: 21 days left in March plus 30, 31 and 30 for April to
        // June make 112.
        QCOMPARE(header->texts().targetLine, QStringLiteral("离目标日期 2025年6月30日 还有 112 天"));
        QVERIFY(!header->texts().targetOverdue);
        QVERIFY(header->texts().elapsedLine.startsWith(QStringLiteral("计划已走过 0%")));

        // Values are the keys that _onMenu takes, labels are what the user reads; both lists must
        // stay in the same order.
        QCOMPARE(page->menuValues(), (QStringList{"adjust", "pause", "abandon"}));
        QCOMPARE(menuLabels(page->menu()), (QStringList{"调整计划", "暂停计划", "放弃计划"}));
        QCOMPARE(named(page, QStringLiteral("planPhase0")).size(), 1);
        bool currentTag = false;
        // The tag is searched inside the first phase card only, since a match elsewhere on the
        // page would not prove which phase is current.
        for (AppTag* tag : page->findChild<QWidget*>(QStringLiteral("planPhase0"))->findChildren<AppTag*>())
            currentTag = currentTag || tag->label() == u"当前";
        QVERIFY(currentTag);
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("planSettings")));
        QVERIFY(showsText(page, QStringLiteral("周日晚上 8 点看看这周的进度，跟不上就提醒调整")));
        QVERIFY(showsText(page, QStringLiteral("生成计划 · 第 1 版")));
        QVERIFY(showsText(page, QStringLiteral("每周约 150 分钟 · 2025年3月10日 开始")));

        // Rows of the current phase: routines offer feedback, items the three item actions.
        const QList<PlanRoutineRow*> routines = page->findChildren<PlanRoutineRow*>();
        QVERIFY(!routines.isEmpty());
        PlanRoutineRow* current = nullptr;
        for (PlanRoutineRow* row : routines) {
            // A row belongs to the phase card that is its direct parent. Putting a layout widget
            // between the two would leave current null and fail the check below.
            if (row->parentWidget()->objectName() == u"planPhase0")
                current = row;
        }
        QVERIFY(current && current->menu());
        QCOMPARE(menuLabels(current->menu()),
                 (QStringList{"编辑", "太难了", "没时间", "太简单", "转为普通例行", "删除"}));
        QVERIFY(!current->switchedOff());
        const QList<PlanItemRow*> items = page->findChildren<PlanItemRow*>();
        QVERIFY(!items.isEmpty());
        QCOMPARE(menuLabels(items.first()->menu()), (QStringList{"编辑", "转为普通待办", "删除"}));
        QVERIFY(items.first()->dateText().endsWith(QStringLiteral("前"))); // milestones

        // Settings: the review weekday and the switch go through the state.
        await(page->_toggleAuto(true));
        settle();
        QVERIFY(rig.plan(plan.id).autoAdjust);
        page = rig.top<WishPlanScreen>();
        QVERIFY(showsText(page, QStringLiteral("每周体检发现吃力时直接调轻一点")));
        (void)page->_pickReviewDay();
        settle();
        QAbstractButton* wednesday = listRow(rig.root.get(), QStringLiteral("周三 晚上 8 点"));
        QVERIFY(wednesday);
        wednesday->click();
        settle();
        // Weekdays count from Monday as 1, so Wednesday is stored as 3.
        QCOMPARE(rig.plan(plan.id).reviewWeekday, 3);
    }

    // Pausing frees a place among the running plans, so resuming has to check the limit of three
    // again and may be refused.
    void pauseThenResumeAtTheLimit()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        WishPlanScreen* page = openPage(rig, plan.id);
        // Pausing asks nothing, so the handler can be awaited to its end, unlike abandoning.
        await(page->_onMenu(QStringLiteral("pause")));
        settle();
        QCOMPARE(rig.barText(), QStringLiteral("计划已暂停，计划里的事先不出现、不提醒"));
        QCOMPARE(rig.plan(plan.id).status, WishPlanStatus::paused);
        page = rig.top<WishPlanScreen>();
        QCOMPARE(page->menuValues(), (QStringList{"resume", "abandon"}));
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("planPausedCard")));
        QVERIFY(showsText(page, QStringLiteral("计划从 3月10日 起暂停")));
        // A paused plan keeps its header and settings but drops the weekly progress line and the
        // advice card.
        QVERIFY(page->findChild<PlanHeaderCard*>()->texts().weekLine.isEmpty());
        QVERIFY(!page->findChild<QWidget*>(QStringLiteral("planAdviceCard")));
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("planSettings")));
        // Pausing the plan must not make its routines look switched off one by one; what goes away
        // is the feedback entries. Some rows have no menu at all, hence the null check.
        for (PlanRoutineRow* row : page->findChildren<PlanRoutineRow*>()) {
            QVERIFY(!row->switchedOff());
            if (row->menu())
                QVERIFY(!menuLabels(row->menu()).contains(QStringLiteral("太难了")));
        }

        // Three others run meanwhile: the resume is refused and the plan stays paused.
        for (const QString& title : {QStringLiteral("跑半马"), QStringLiteral("学吉他"), QStringLiteral("读完三本书")})
            rig.adoptGenerated(title);
        await(page->_resume());
        QCOMPARE(rig.barText(), QStringLiteral("同时进行的计划已经有 3 个了，先暂停或结束一个"));
        QCOMPARE(rig.plan(plan.id).status, WishPlanStatus::paused);

        // Pausing one of the three leaves two running, so the same resume call now brings the
        // total to 3 and is accepted.
        await(rig.state->pauseWishPlan(rig.state->wishPlans().last().id));
        page = rig.top<WishPlanScreen>();
        await(page->_resume());
        QCOMPARE(rig.plan(plan.id).status, WishPlanStatus::active);
        QCOMPARE(rig.barText(), QStringLiteral("计划已恢复"));
    }

    // Both ways a plan can end must give a read-only page: footer and history stay, while menus,
    // settings, undo and the current-phase tag are gone.
    void completedAndAbandonedPlansOfferNothing()
    {
        PlanPageRig rig;
        const WishPlan done = rig.adoptGenerated(QStringLiteral("学会日语"));
        // The plan is completed through its wish: marking the wish achieved ends the plan as well.
        await(rig.state->toggleLifeGoalAchieved(done.wishId));
        QCOMPARE(rig.plan(done.id).status, WishPlanStatus::completed);
        const WishPlan dropped = rig.adoptGenerated(QStringLiteral("跑半马"));
        await(rig.state->abandonWishPlan(dropped.id, false));
        QCOMPARE(rig.plan(dropped.id).status, WishPlanStatus::abandoned);

        for (const QString& id : {done.id, dropped.id}) {
            WishPlanScreen* page = openPage(rig, id);
            QVERIFY(page);
            QVERIFY(page->menuValues().isEmpty());
            QVERIFY(page->menu()->isHidden());
            QVERIFY(!page->findChild<QWidget*>(QStringLiteral("planSettings")));
            QVERIFY(!page->findChild<QWidget*>(QStringLiteral("planHistoryUndo")));
            for (PlanItemRow* row : page->findChildren<PlanItemRow*>())
                QVERIFY(!row->menu());
            for (PlanRoutineRow* row : page->findChildren<PlanRoutineRow*>())
                QVERIFY(!row->menu());
            QVERIFY(page->findChild<QWidget*>(QStringLiteral("planFooter")));
            QVERIFY(page->findChild<QWidget*>(QStringLiteral("planHistory")));
            for (AppTag* tag : page->findChildren<AppTag*>())
                QVERIFY(tag->label() != u"当前");
            // The page is popped before the next one is pushed, so each round starts from the same
            // navigation stack.
            rig.nav()->pop();
            settle();
        }
        WishPlanScreen* page = openPage(rig, done.id);
        // An ended plan shows its target date without the countdown that an active plan adds to
        // it.
        QCOMPARE(page->findChild<PlanHeaderCard*>()->texts().targetLine, QStringLiteral("目标日期 2025年6月30日"));
        QVERIFY(page->findChild<PlanHeaderCard*>()->texts().elapsedLine.isEmpty());
    }

    // Each row pairs the button pressed in the dialog with the bar message expected after it.
    void abandonBothWaysWithUndo_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("message");
        QTest::addRow("keep") << "保留，变成普通事项" << "计划已放弃，正在做的事保留成了普通例行和待办";
        QTest::addRow("delete") << "一起删除" << "计划已放弃，计划里的事进了回收站";
    }
    // Goes through cancel, abandon and undo in one run, for both the keeping and the deleting
    // choice.
    void abandonBothWaysWithUndo()
    {
        QFETCH(QString, choice);
        QFETCH(QString, message);
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        // Taken before abandoning, because the plan's own count falls to 0 either way and undo has
        // to bring back exactly this number.
        const qsizetype routines = rig.state->planRoutines(plan.id).size();
        WishPlanScreen* page = openPage(rig, plan.id);

        // Cancelling changes nothing.
        (void)page->_onMenu(QStringLiteral("abandon"));
        settle();
        QVERIFY(showsText(openOverlay<ChoiceDialog>(rig.root.get()),
                          QStringLiteral("心愿「学会日语」本身不受影响，以后还可以重新规划。")));
        answer(rig, QStringLiteral("取消"));
        QCOMPARE(rig.plan(plan.id).status, WishPlanStatus::active);
        QVERIFY(rig.top<WishPlanScreen>());

        (void)page->_onMenu(QStringLiteral("abandon"));
        settle();
        answer(rig, choice);
        settle();
        QCOMPARE(rig.plan(plan.id).status, WishPlanStatus::abandoned);
        // The page closes itself once the plan is abandoned, so the top page is no longer a plan
        // screen.
        QVERIFY(!rig.top<WishPlanScreen>());
        QCOMPARE(rig.barText(), message);
        QCOMPARE(rig.state->planRoutines(plan.id).size(), 0);
        // Both sides are booleans: keeping leaves detached routines, so the list is not empty,
        // while deleting must leave it empty.
        QCOMPARE(rig.state->routines().isEmpty(), choice == u"一起删除");

        // The bar's action is the undo. It has to restore the status and also tie the routines to
        // the plan again, whether they were detached or deleted.
        rig.pressBarAction();
        settle();
        QCOMPARE(rig.plan(plan.id).status, WishPlanStatus::active);
        QCOMPARE(rig.state->planRoutines(plan.id).size(), routines);
        QCOMPARE(rig.barText(), QStringLiteral("计划已恢复"));
    }

    // Undo is offered on the newest revision and asks for confirmation before it touches the plan.
    void undoTheNewestRevisionAfterConfirming()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        // A week and a half with nothing done: the weekly review proposes a lighter plan.
        rig.clock.set(FakeClock::at(2025, 3, 23, 21, 0));
        const std::optional<PlanReview> review = rig.state->planReview(plan.id, true);
        QVERIFY(review && !review->changes.isEmpty());
        await(rig.state->applyPlanChanges(plan.id, review->changes, QStringLiteral("review")));
        // Adoption made version 1, so applying the review's changes must give version 2.
        QCOMPARE(rig.plan(plan.id).version, 2);

        WishPlanScreen* page = openPage(rig, plan.id);
        QVERIFY(showsText(page, QStringLiteral("体检后调整 · 第 2 版")));
        auto* undo = page->findChild<QPushButton*>(QStringLiteral("planHistoryUndo"));
        QVERIFY(undo && undo->isVisibleTo(page));
        undo->click();
        settle();
        auto* confirm = openOverlay<DangerConfirmDialog>(rig.root.get());
        QVERIFY(confirm);
        QVERIFY(showsText(confirm, QStringLiteral("体检后调整：")));
        QCOMPARE(confirm->confirmButton()->text(), QStringLiteral("撤销调整"));
        confirm->confirmButton()->click();
        settle();
        QCOMPARE(rig.barText(), QStringLiteral("已撤销，计划回到了调整之前"));
        // Undoing does not remove the revision; it appends one with its own reason. That one is
        // now the newest and offers no undo, so an undo cannot itself be undone.
        QCOMPARE(rig.plan(plan.id).history.last().reason, QStringLiteral("undo"));
        page = rig.top<WishPlanScreen>();
        QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("planHistoryUndo")));
    }

    // Thirteen revisions are one more than the page lists, so the oldest has to fall off.
    void historyListsTheNewestTwelve()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        // The plan returned by the rig is held as a separate value, so the revisions must go into
        // the stored plan, found by its id.
        for (WishPlan& stored : AppStateTestAccess::wishPlans(*rig.state)) {
            if (stored.id != plan.id)
                continue;
            // Adoption is version 1 and i runs from 2 to 13, twelve more. The list then shows 13
            // down to 2 and leaves out version 1.
            for (int i = 2; i <= 13; ++i)
                AppStateTestAccess::pushRevision(stored, rig.clock.now(), QStringLiteral("manual"),
                                                 QStringLiteral("第%1次").arg(i), {});
        }
        WishPlanScreen* page = openPage(rig, plan.id);
        QList<QLabel*> labels = page->findChildren<QLabel*>(QStringLiteral("revisionLabel"));
        QCOMPARE(labels.size(), 12);
        QCOMPARE(labels.first()->text(), QStringLiteral("手动调整 · 第 13 版"));
        QCOMPARE(labels.last()->text(), QStringLiteral("手动调整 · 第 2 版"));
        QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("planHistoryUndo"))); // the newest has no undo entries
    }

    // Feedback that a task is too easy is stored for the next adjustment without a sheet, whereas
    // too hard opens one at once.
    void easyFeedbackOnlyNotesIt()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        WishPlanScreen* page = openPage(rig, plan.id);
        // The search result is dereferenced directly, so the test relies on the generated plan
        // holding at least one routine task.
        const PlanTask task = *std::find_if(plan.tasks.cbegin(), plan.tasks.cend(),
                                            [](const PlanTask& t) { return t.kind == PlanTaskKind::routine; });
        await(page->_feedback(task, PlanFeedbackKind::easy));
        QCOMPARE(rig.barText(), QStringLiteral("记下了。下次调整计划时会把它加一点量"));
        QCOMPARE(rig.plan(plan.id).feedback.size(), 1);
        QVERIFY(!openOverlay<AppSheet>(rig.root.get()));
        (void)rig.top<WishPlanScreen>()->_feedback(task, PlanFeedbackKind::hard);
        settle();
        QVERIFY(openOverlay<AppSheet>(rig.root.get()));
    }
};

PLINDO_TEST(TstWishPlanScreen)
#include "tst_wish_plan_screen.moc"
