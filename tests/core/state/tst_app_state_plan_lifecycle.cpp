/*
 * Walks adopted plans through their status changes: pausing, resuming, automatic lightening, undo,
 * abandoning, restoring and completing with the wish. Each step goes through AppState and is then
 * read back from the plan and from its linked routines and items, because the two sides must
 * change together. The fake clock drives what depends on the day, such as pause ranges, the review
 * evening and which phase is current. Abandoning hands back a snapshot that the caller keeps and
 * passes in again to restore.
 */
#include "plan_test_rig.h"
#include "test_registry.h"

namespace {

// Serves as task key and as lookup text for routineOf, which still finds the routine after its
// title changes from 30 to 20 minutes and after its plan link is gone.
const QString kPiano = QStringLiteral("piano");

// True only for a link that exists and names this plan; a missing link counts as not linked.
bool linked(const std::optional<PlanLink>& link, const QString& planId)
{
    return link && link->planId == planId;
}

} // namespace

class TstAppStatePlanLifecycle : public QObject {
    Q_OBJECT
private slots:
    // adopt → pause → resume → feedback → lightening on the review evening → undo → abandon → restore.
    void planLivesThroughPauseLighteningUndoAndAbandon()
    {
        AppStateFixture f; // Monday 10 March 2025, 09:00
        f.loadWithoutSamples();
        const WishPlan adopted =
            plan_rig::adopt(f, QStringLiteral("学钢琴"), {plan_rig::phase(0, QDate(2025, 3, 10), QDate(2025, 6, 30))},
                  {plan_rig::routineTask(kPiano, 0, {1, 3, 5}, 30), plan_rig::itemTask(QStringLiteral("买琴凳"), 0, QDate(2025, 4, 20))});
        const QString id = adopted.id;
        // Turns automatic adjustment on and puts the review on weekday 7, Sunday, which is why the
        // clock is later set to 23 March.
        await(f.state->updateWishPlanSettings(id, true, 7));
        QVERIFY(plan_rig::plan(f, id).autoAdjust);

        await(f.state->pauseWishPlan(id));
        QCOMPARE(plan_rig::plan(f, id).status, WishPlanStatus::paused);
        QVERIFY(!plan_rig::routineOf(f, kPiano)->enabled);

        f.clock.set(f.at(3, 15, 10)); // Saturday
        QVERIFY(await(f.state->resumeWishPlan(id)));
        // A pause covers whole days and ends the day before the plan resumes: paused on the 10th
        // and resumed on the 15th gives 10 to 14 March.
        QCOMPARE(plan_rig::plan(f, id).pauses, (QList<PlanPause>{{QDate(2025, 3, 10), QDate(2025, 3, 14)}}));
        QVERIFY(plan_rig::routineOf(f, kPiano)->enabled);
        // Resuming also counts as a review, so the days spent paused don't leave one overdue.
        QCOMPARE(plan_rig::plan(f, id).lastReviewAt, f.clock.now());
        // Paused and resumed on one day: no pause is left of it.
        await(f.state->pauseWishPlan(id));
        // By the rule above this pause would end on the 14th, before it began on the 15th, so it
        // is dropped and only the earlier one remains.
        QVERIFY(await(f.state->resumeWishPlan(id)));
        QCOMPARE(plan_rig::plan(f, id).pauses.size(), 1);

        await(f.state->addPlanFeedback(id, kPiano, PlanFeedbackKind::hard));

        // Monday, Wednesday and Friday pass without practice; Sunday 20:05 is the review evening.
        f.clock.set(f.at(3, 23, 20, 5));
        const int revisionsBefore = int(plan_rig::plan(f, id).history.size());
        await(f.state->refreshWishPlans());
        WishPlan lightened = plan_rig::plan(f, id);
        // The whole lightening is a single revision, so one undo can take it back.
        QCOMPARE(lightened.history.size(), revisionsBefore + 1);
        QCOMPARE(lightened.history.last().reason, QStringLiteral("auto"));
        QVERIFY2(lightened.history.last().summary.contains(QStringLiteral("30 分钟 → 20 分钟")),
                 qPrintable(lightened.history.last().summary));
        // The shorter length has to reach the routine's title and the plan's task minutes
        // together; the undo below puts both back to 30.
        QCOMPARE(plan_rig::routineOf(f, kPiano)->title, QStringLiteral("piano 20 分钟"));
        QCOMPARE(lightened.taskByKey(kPiano)->minutes, 20);
        QCOMPARE(lightened.autoNoticeAt, f.clock.now());
        QCOMPARE(lightened.lastReviewAt, f.clock.now());
        QCOMPARE(f.state->plansWithAutoNotice().size(), 1);
        const auto notice = f.notifications.reminderFor(QString(u"planauto:" + id));
        QVERIFY(notice);
        QVERIFY(notice->title.contains(QStringLiteral("计划自己调轻了一点")));
        QVERIFY(f.state->planReviewsDue().isEmpty()); // reviewed by the lightening itself

        // The same day again: nothing is written, nobody is told.
        QSignalSpy changed(f.state.get(), &AppState::changed);
        const int epoch = f.state->localChangeEpoch();
        await(f.state->refreshWishPlans());
        await(f.state->refreshWishPlansIfStale());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.state->localChangeEpoch(), epoch);
        QCOMPARE(plan_rig::plan(f, id), lightened);

        QVERIFY(f.state->canUndoPlanRevision(id));
        QVERIFY(await(f.state->undoLastPlanRevision(id)));
        const WishPlan undone = plan_rig::plan(f, id);
        QCOMPARE(plan_rig::routineOf(f, kPiano)->title, QStringLiteral("piano 30 分钟"));
        QCOMPARE(undone.taskByKey(kPiano)->minutes, 30);
        // Undoing doesn't lengthen the history: its last entry is now the undo itself. The version
        // still goes up by one, as the plan did change.
        QCOMPARE(undone.history.size(), lightened.history.size());
        QCOMPARE(undone.history.last().reason, QStringLiteral("undo"));
        QVERIFY(undone.history.last().summary.startsWith(QStringLiteral("撤销了：")));
        QCOMPARE(undone.version, lightened.version + 1);
        QVERIFY(!undone.autoNoticeAt);
        // An undo can't be undone in turn, so a second call is refused. The pending notice about
        // the lightening is gone as well.
        QVERIFY(!f.state->canUndoPlanRevision(id));
        QVERIFY(!await(f.state->undoLastPlanRevision(id)));

        // With false the current entries are kept but cut loose from the plan; with true they are
        // removed, as the next test shows. The returned snapshot is the only thing restoring works
        // from here.
        const std::optional<PlanAbandonUndo> snapshot = await(f.state->abandonWishPlan(id, false));
        QVERIFY(snapshot);
        QCOMPARE(plan_rig::plan(f, id).status, WishPlanStatus::abandoned);
        const Routine ordinary = *plan_rig::routineOf(f, kPiano);
        // The phase dates must go along with the link, otherwise the now ordinary routine would
        // still be bound to the plan's range.
        QVERIFY(!ordinary.planLink && !ordinary.activeFrom && !ordinary.activeUntil);
        QVERIFY(f.state->planItems(id).isEmpty());
        QVERIFY(plan_rig::itemOf(f, QStringLiteral("买琴凳"))); // kept, as an ordinary item

        // Returns the status the plan came back with, active here because a slot is free, or
        // nothing when restoring is refused.
        QCOMPARE(await(f.state->restoreAbandonedPlan(*snapshot)), std::optional(WishPlanStatus::active));
        QCOMPARE(plan_rig::plan(f, id).status, WishPlanStatus::active);
        const Routine back = *plan_rig::routineOf(f, kPiano);
        QVERIFY(linked(back.planLink, id));
        QCOMPARE(back.activeFrom, std::optional(QDate(2025, 3, 10)));
        QVERIFY(linked(plan_rig::itemOf(f, QStringLiteral("买琴凳"))->planLink, id));
        // Restoring twice finds the plan no longer abandoned.
        QVERIFY(!await(f.state->restoreAbandonedPlan(*snapshot)));
    }

    // Checks the limit of three from each way a plan can start running again: resuming, restoring
    // after abandoning, and reopening an achieved wish. Resuming is refused when full, while the
    // other two succeed but leave the plan paused.
    void atMostThreePlansRun()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const QList<PlanPhase> phases{plan_rig::phase(0, QDate(2025, 3, 1), QDate(2025, 5, 31))};
        // D is paused before the others are adopted, so it takes no slot and A, B and C can fill
        // all three.
        const WishPlan waiting = plan_rig::adopt(f, QStringLiteral("D"), phases, {plan_rig::routineTask(QStringLiteral("d"), 0, {})});
        await(f.state->pauseWishPlan(waiting.id));
        const WishPlan a = plan_rig::adopt(f, QStringLiteral("A"), phases, {plan_rig::routineTask(QStringLiteral("a"), 0, {})});
        const WishPlan b = plan_rig::adopt(f, QStringLiteral("B"), phases, {plan_rig::routineTask(QStringLiteral("b"), 0, {})});
        plan_rig::adopt(f, QStringLiteral("C"), phases, {plan_rig::routineTask(QStringLiteral("c"), 0, {})});
        // A plan past its end day no longer counts as running.
        plan_rig::adopt(f, QStringLiteral("old"), {plan_rig::phase(0, QDate(2025, 2, 1), QDate(2025, 3, 9))}, {});
        QCOMPARE(f.state->runningPlanCount(), 3);
        QVERIFY(!f.state->canRunAnotherPlan());

        const WishPlan pausedBefore = plan_rig::plan(f, waiting.id);
        // A refused resume must leave the plan exactly as it was, with its pause still open.
        QVERIFY(!await(f.state->resumeWishPlan(waiting.id)));
        QCOMPARE(plan_rig::plan(f, waiting.id), pausedBefore);

        // Abandoned, then another one resumes: the restored plan comes back paused from today.
        const PlanAbandonUndo undoA = *await(f.state->abandonWishPlan(a.id, true));
        QVERIFY(!plan_rig::routineOf(f, QStringLiteral("a")));
        QVERIFY(await(f.state->resumeWishPlan(waiting.id)));
        QCOMPARE(await(f.state->restoreAbandonedPlan(undoA)), std::optional(WishPlanStatus::paused));
        // A pause without an end day is still open; it starts today, the day of the restore.
        QCOMPARE(plan_rig::plan(f, a.id).pauses.last(), (PlanPause{QDate(2025, 3, 10), std::nullopt}));
        QVERIFY(!plan_rig::routineOf(f, QStringLiteral("a"))->enabled);

        // B completes with its wish; reopening it while three run again pauses it.
        await(f.state->toggleLifeGoalAchieved(b.wishId));
        QCOMPARE(plan_rig::plan(f, b.id).status, WishPlanStatus::completed);
        QVERIFY(await(f.state->resumeWishPlan(a.id)));
        QCOMPARE(f.state->runningPlanCount(), 3);
        await(f.state->toggleLifeGoalAchieved(b.wishId));
        QCOMPARE(plan_rig::plan(f, b.id).status, WishPlanStatus::paused);
        QCOMPARE(plan_rig::plan(f, b.id).pauses.last(), (PlanPause{QDate(2025, 3, 10), std::nullopt}));
    }

    // Abandoning while keeping entries treats phases differently: routines of the ended and the
    // coming phase are removed, and only the current phase's routine lives on as an ordinary one.
    // The snapshot must hold all of them so that restoring brings back the full plan.
    void abandoningDuringTheMiddlePhase()
    {
        AppStateFixture f; // 10 March: phase 2 of 3
        f.loadWithoutSamples();
        const WishPlan adopted = plan_rig::adopt(f, QStringLiteral("马拉松"),
                                       {plan_rig::phase(0, QDate(2025, 3, 1), QDate(2025, 3, 9)),
                                        plan_rig::phase(1, QDate(2025, 3, 10), QDate(2025, 3, 31)),
                                        plan_rig::phase(2, QDate(2025, 4, 1), QDate(2025, 4, 30))},
                                       {plan_rig::routineTask(QStringLiteral("walk"), 0, {}), plan_rig::routineTask(QStringLiteral("jog"), 1, {}),
                                        plan_rig::routineTask(QStringLiteral("run"), 2, {}),
                                        plan_rig::itemTask(QStringLiteral("报名"), 1, QDate(2025, 3, 20))});
        await(f.state->pauseWishPlan(adopted.id));
        const PlanAbandonUndo undo = *await(f.state->abandonWishPlan(adopted.id, false));
        // The snapshot includes walk and run, which abandoning removes, as well as jog, which
        // stays.
        QCOMPARE(undo.routines.size(), 3);
        QCOMPARE(undo.items.size(), 2); // the container and the item
        QVERIFY(!plan_rig::routineOf(f, QStringLiteral("walk")));
        QVERIFY(!plan_rig::routineOf(f, QStringLiteral("run")));
        const Routine jog = *plan_rig::routineOf(f, QStringLiteral("jog"));
        QVERIFY(!jog.planLink && !jog.activeFrom && !jog.activeUntil);
        QVERIFY(jog.enabled); // it was off only because the plan was paused
        QVERIFY(!plan_rig::itemOf(f, QStringLiteral("报名"))->planLink);
        QCOMPARE(plan_rig::plan(f, adopted.id).pauses, (QList<PlanPause>{})); // the pause began today

        // The same wish got a new plan meanwhile: the old one stays abandoned.
        const LifeGoal wish = *f.state->lifeGoalById(adopted.wishId);
        // Gives the same wish a second plan, which blocks the restore until that plan is abandoned
        // too.
        const WishPlan second = plan_rig::adoptFor(f, wish, {plan_rig::phase(0, QDate(2025, 3, 10), QDate(2025, 4, 30))}, {});
        QVERIFY(!await(f.state->restoreAbandonedPlan(undo)));
        QCOMPARE(plan_rig::plan(f, adopted.id).status, WishPlanStatus::abandoned);
        await(f.state->abandonWishPlan(second.id, true));

        // The plan was paused when it was abandoned, so it returns paused even though slots are
        // free.
        QCOMPARE(await(f.state->restoreAbandonedPlan(undo)), std::optional(WishPlanStatus::paused));
        // Removed and kept routines alike must be linked again. They are all off, including jog,
        // which abandoning had switched on.
        for (const QString& key : {QStringLiteral("walk"), QStringLiteral("jog"), QStringLiteral("run")}) {
            const std::optional<Routine> routine = plan_rig::routineOf(f, key);
            QVERIFY2(routine && linked(routine->planLink, adopted.id), qPrintable(key));
            QVERIFY(!routine->enabled);
        }
        QVERIFY(linked(plan_rig::itemOf(f, QStringLiteral("报名"))->planLink, adopted.id));
    }

    // Undo takes back what the revision changed, here title, time and weekdays, but not what the
    // user did afterwards: an item ticked off since then stays done.
    void undoKeepsACompletedItemDone()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const WishPlan adopted =
            plan_rig::adopt(f, QStringLiteral("学吉他"), {plan_rig::phase(0, QDate(2025, 3, 1), QDate(2025, 4, 30))},
                  {plan_rig::itemTask(QStringLiteral("买吉他"), 0, QDate(2025, 3, 12)), plan_rig::routineTask(kPiano, 0, {2, 4})});
        const Item before = *plan_rig::itemOf(f, QStringLiteral("买吉他"));
        const Routine routine = *plan_rig::routineOf(f, kPiano);
        // A change carries the entry's full new state, so it starts from a copy of the current
        // one. The item moves from 12 to 14 March.
        Item moved = before;
        moved.title = QStringLiteral("买一把吉他");
        moved.scheduledAt = before.scheduledAt->addDays(2);
        // A routine id that matches nothing. Its change is skipped, and its text 不存在 is missing
        // from the summary, while the changes around it still apply.
        Routine gone = routine;
        gone.id = QStringLiteral("no-such-routine");
        Routine fewer = routine;
        fewer.weekdays = {2};
        const QList<PlanChange> changes{
            PlanChange{QStringLiteral("买吉他"), PlanChangeKind::postpone, QStringLiteral("顺延"), std::nullopt, moved,
                       std::nullopt},
            PlanChange{kPiano, PlanChangeKind::fewerDays, QStringLiteral("不存在"), gone, std::nullopt, std::nullopt},
            PlanChange{kPiano, PlanChangeKind::fewerDays, QStringLiteral("少一天"), fewer, std::nullopt, std::nullopt}};
        await(f.state->applyPlanChanges(adopted.id, changes, QStringLiteral("review")));
        const PlanRevision applied = plan_rig::plan(f, adopted.id).history.last();
        QCOMPARE(applied.reason, QStringLiteral("review"));
        QCOMPARE(applied.summary, QStringLiteral("顺延；少一天"));
        // The task in the plan takes over the item's new title; the undo below has to reset it on
        // both sides.
        QCOMPARE(plan_rig::plan(f, adopted.id).taskByKey(QStringLiteral("买吉他"))->title, QStringLiteral("买一把吉他"));

        // Done after the change and before the undo, so the snapshot in the revision still holds
        // the item as not done.
        await(f.state->toggleDone(before.id));
        QVERIFY(await(f.state->undoLastPlanRevision(adopted.id)));
        const Item after = f.item(before.id);
        QCOMPARE(after.status, ItemStatus::done);
        QCOMPARE(after.title, before.title);
        QCOMPARE(after.scheduledAt, before.scheduledAt);
        QCOMPARE(plan_rig::routineOf(f, kPiano)->weekdays, (QList<int>{2, 4}));
        QCOMPARE(plan_rig::plan(f, adopted.id).taskByKey(QStringLiteral("买吉他"))->title, QStringLiteral("买吉他"));
    }

    // Covers the smaller operations on a plan: the feedback limit, the allowed range of review
    // weekdays, the feature switch, and detaching entries one at a time.
    void feedbackSettingsSwitchAndDetaching()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const WishPlan adopted =
            plan_rig::adopt(f, QStringLiteral("学吉他"), {plan_rig::phase(0, QDate(2025, 3, 1), QDate(2025, 4, 30))},
                  {plan_rig::itemTask(QStringLiteral("买吉他"), 0, QDate(2025, 3, 12)), plan_rig::routineTask(kPiano, 0, {2, 4})});
        const QString id = adopted.id;
        // Keys run from "0" to "20", one more than the 20 entries kept. The oldest is dropped, so
        // the first left is "1".
        for (int i = 0; i < 21; ++i) {
            f.clock.advanceMinutes(1);
            await(f.state->addPlanFeedback(id, QString::number(i), PlanFeedbackKind::busy));
        }
        QCOMPARE(plan_rig::plan(f, id).feedback.size(), 20);
        QCOMPARE(plan_rig::plan(f, id).feedback.first().taskKey, QStringLiteral("1"));

        // Weekdays are held within 1 to 7, so 0 becomes 1 and 12 becomes 7. The empty first
        // argument leaves automatic adjustment untouched, here still off.
        await(f.state->updateWishPlanSettings(id, std::nullopt, 0));
        QCOMPARE(plan_rig::plan(f, id).reviewWeekday, 1);
        await(f.state->updateWishPlanSettings(id, std::nullopt, 12));
        QCOMPARE(plan_rig::plan(f, id).reviewWeekday, 7);
        QVERIFY(!plan_rig::plan(f, id).autoAdjust);

        QSignalSpy changed(f.state.get(), &AppState::changed);
        f.state->setWishPlanEnabled(true);
        // Setting the same value again sends no signal, so two calls give a count of one.
        f.state->setWishPlanEnabled(true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.storage->loadWishPlanEnabled());

        const Item item = *plan_rig::itemOf(f, QStringLiteral("买吉他"));
        // Detaching works on both sides: the item stays but loses its link, and its task leaves
        // the plan.
        await(f.state->detachPlanItem(item.id));
        QVERIFY(!f.item(item.id).planLink);
        QVERIFY(!plan_rig::plan(f, id).taskByKey(QStringLiteral("买吉他")));
        await(f.state->detachPlanRoutine(plan_rig::routineOf(f, kPiano)->id));
        const Routine routine = *plan_rig::routineOf(f, kPiano);
        QVERIFY(!routine.planLink && !routine.activeFrom && !routine.activeUntil);
        QVERIFY(plan_rig::plan(f, id).tasks.isEmpty());
        // The container holds no task: detaching it leaves the plan as it is.
        const Item container = f.state->planItems(id).first();
        const WishPlan beforeContainer = plan_rig::plan(f, id);
        await(f.state->detachPlanItem(container.id));
        QCOMPARE(plan_rig::plan(f, id).updatedAt, beforeContainer.updatedAt);
    }
};

PLINDO_TEST(TstAppStatePlanLifecycle)
#include "tst_app_state_plan_lifecycle.moc"
