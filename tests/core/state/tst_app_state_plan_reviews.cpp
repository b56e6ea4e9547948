/*
 * Follows adopted plans as time passes: snoozed and due reviews, the switch between phases, moving
 * to the next phase early, and the table of busy minutes a planner has to work around. Most tests
 * adopt a plan through plan_rig, set the fixture's clock, await a call on the state and read the
 * stored plan, routine or item back. The outcome depends on the clock, so it has to be set before
 * the call it is meant for.
 */
#include "plan_test_rig.h"
#include "test_registry.h"

#include <ctime>


namespace {

// Serves as the task key both when the plan is adopted and when its routine is looked up again, so
// the two must stay the same.
const QString kPianoAppStatePlanReviews = QStringLiteral("piano");

// Runs a block with the machine in another time zone.
struct ZoneGuard {
    // Initialised before the constructor's body runs, so it holds the old zone before TZ is
    // overwritten.
    QByteArray saved = qgetenv("TZ");
    explicit ZoneGuard(const char* zone)
    {
        qputenv("TZ", zone);
        // Makes the C library read TZ again; changing the variable alone may leave the old zone in
        // use. The destructor needs the same call after it puts the value back.
        tzset();
    }
    ~ZoneGuard()
    {
        qputenv("TZ", saved);
        tzset();
    }
};

} // namespace

class TstAppStatePlanReviews : public QObject {
    Q_OBJECT
private slots:
    void snoozeWaitsForTheNextReviewEvening()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const WishPlan adopted = plan_rig::adopt(f, QStringLiteral("学钢琴"), {plan_rig::phase(0, QDate(2025, 3, 1), QDate(2025, 5, 31))},
                                       {plan_rig::routineTask(kPianoAppStatePlanReviews, 0, {1, 3})});
        f.clock.set(f.at(3, 12, 10)); // Wednesday; review weekday 7
        await(f.state->markPlanReviewed(adopted.id, true));
        const WishPlan reviewed = plan_rig::plan(f, adopted.id);
        // The next weekday 7 after Wednesday 12 March is Sunday 16 March, and the review evening
        // begins at 20:00.
        QCOMPARE(reviewed.reviewSnoozedUntil, std::optional(f.at(3, 16, 20)));
        QCOMPARE(reviewed.lastReviewAt, std::optional(f.clock.now()));
        // Marking the plan as reviewed without the snooze flag must leave the running snooze as it
        // is.
        await(f.state->markPlanReviewed(adopted.id));
        QCOMPARE(plan_rig::plan(f, adopted.id).reviewSnoozedUntil, reviewed.reviewSnoozedUntil);
        QVERIFY(!f.state->planReview(QStringLiteral("nope"), true));
        // A review can still be asked for by plan id on 12 March, although the plan is snoozed
        // until the 16th.
        QVERIFY(f.state->planReview(adopted.id, true));
        QVERIFY(f.state->planSnapshot(adopted.id));
        QCOMPARE(f.state->planTaskSpecs(adopted.id).size(), 1);
        QVERIFY(f.state->planTaskSpecs(QStringLiteral("nope")).isEmpty());
    }

    void planningIsOfferedByTheSwitchOrAnOpenPlan()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const LifeGoal bare = await(f.state->addLifeGoal(LifeGoalCategory::travel, QStringLiteral("去冰岛")));
        const WishPlan adopted =
            plan_rig::adopt(f, QStringLiteral("学钢琴"), {plan_rig::phase(0, QDate(2025, 3, 1), QDate(2025, 5, 31))}, {});
        // Reads the wish from the state at each call, because a copy taken earlier would miss the
        // change made by toggleLifeGoalAchieved.
        const auto wish = [&f](const QString& id) { return *f.state->lifeGoalById(id); };
        QVERIFY(!f.state->showPlanEntryFor(wish(bare.id)));
        QVERIFY(f.state->showPlanEntryFor(wish(adopted.wishId)));
        f.state->setWishPlanEnabled(true);
        QVERIFY(f.state->showPlanEntryFor(wish(bare.id)));
        await(f.state->toggleLifeGoalAchieved(adopted.wishId));
        // Being achieved outweighs the switch, which is still on at this point.
        QVERIFY(!f.state->showPlanEntryFor(wish(adopted.wishId)));
    }

    void busyTableCountsRoutinesAndScheduledItems()
    {
        AppStateFixture f; // Monday 10 March
        f.loadWithoutSamples();
        const WishPlan adopted =
            plan_rig::adopt(f, QStringLiteral("晨练"), {plan_rig::phase(0, QDate(2025, 3, 1), QDate(2025, 5, 31))},
                  {plan_rig::routineTask(QStringLiteral("stretch"), 0, {}, 20, QTime(7, 30))});
        // Weekday 2 is given twice and 9 is no weekday. The routine must count once on Tuesday, 30
        // minutes at noon, and add nothing elsewhere.
        Routine own(QStringLiteral("own"), QStringLiteral("读书"), RecurrenceType::weekly, {2, 2, 9}, 12, 0,
                    f.clock.now());
        await(f.state->addRoutine(own));
        // Neither this monthly routine nor the disabled one below may appear in the table; both
        // are at 09:00 and would otherwise add to a morning.
        Routine monthly(QStringLiteral("monthly"), QStringLiteral("交房租"), RecurrenceType::monthly, {}, 9, 0,
                        f.clock.now());
        await(f.state->addRoutine(monthly));
        Routine off(QStringLiteral("off"), QStringLiteral("停了"), RecurrenceType::daily, {}, 9, 0, f.clock.now());
        off.enabled = false;
        await(f.state->addRoutine(off));
        NewItemFields tuesday;
        tuesday.scheduledAt = f.at(3, 18, 18);
        f.add(QStringLiteral("下周二"), tuesday);
        NewItemFields later;
        // Also a Tuesday at 18:00, so if it were counted it would raise the same cell as the item
        // of 18 March from 15 to 30 minutes.
        later.scheduledAt = f.at(3, 25, 18); // 15 days ahead
        f.add(QStringLiteral("太远"), later);
        NewItemFields earlier;
        // An hour before the fixture's 09:00. The open item with this time still counts, while the
        // finished one doesn't, so Monday morning gets 15 minutes and not 30.
        earlier.scheduledAt = f.at(3, 10, 8); // this morning, before now
        const Item done = f.add(QStringLiteral("做完了"), earlier);
        await(f.state->toggleDone(done.id));
        f.add(QStringLiteral("今早"), earlier);

        // Minutes by weekday, 1 to 7, and then by part of the day. The daily stretch gives each
        // morning 20 minutes, and Monday comes to 20 + 15 = 35 with this morning's item.
        PlanBusyTable expected;
        for (int day = 1; day <= 7; ++day)
            expected[day][QStringLiteral("morning")] = 20;
        expected[1][QStringLiteral("morning")] += 15; // 今早
        expected[2][QStringLiteral("noon")] = 30;
        expected[2][QStringLiteral("evening")] = 15;
        QCOMPARE(f.state->planBusyTable(), expected);

        // Passing a plan's id leaves out that plan's own load, so its 20 minutes vanish from each
        // morning. Days 1 and 2 are the only ones left with entries.
        PlanBusyTable without;
        without[1][QStringLiteral("morning")] = 15;
        without[2][QStringLiteral("noon")] = 30;
        without[2][QStringLiteral("evening")] = 15;
        QCOMPARE(f.state->planBusyTable(adopted.id), without);
    }

    void autoAdjustOffOnlyListsTheReview()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const WishPlan adopted = plan_rig::adopt(f, QStringLiteral("学钢琴"), {plan_rig::phase(0, QDate(2025, 3, 10), QDate(2025, 6, 30))},
                                       {plan_rig::routineTask(kPianoAppStatePlanReviews, 0, {1, 3, 5}, 30)});
        await(f.state->addPlanFeedback(adopted.id, kPianoAppStatePlanReviews, PlanFeedbackKind::hard));
        f.clock.set(f.at(3, 23, 20, 5)); // Sunday evening, nothing practised
        await(f.state->refreshWishPlans());
        // The refresh changes nothing by itself: the routine stays at 30 minutes and no notice
        // appears. The lighter load is just a proposal inside the review that is due.
        QCOMPARE(plan_rig::routineOf(f, kPianoAppStatePlanReviews)->title, QStringLiteral("piano 30 分钟"));
        QVERIFY(f.state->plansWithAutoNotice().isEmpty());

        const QList<PlanReview> due = f.state->planReviewsDue();
        QCOMPARE(due.size(), 1);
        QVERIFY(due.first().weekly);
        QCOMPARE(due.first().advice.kind, PlanAdviceKind::lighten);
        // Applies the changes the review itself carries, which take the routine from 30 to 20
        // minutes. With the reason "review" this also sets lastReviewAt, and the plan is no longer
        // listed as due.
        await(f.state->applyPlanChanges(adopted.id, due.first().changes, QStringLiteral("review")));
        const WishPlan applied = plan_rig::plan(f, adopted.id);
        QCOMPARE(applied.history.last().reason, QStringLiteral("review"));
        QCOMPARE(applied.lastReviewAt, std::optional(f.clock.now()));
        QCOMPARE(plan_rig::routineOf(f, kPianoAppStatePlanReviews)->title, QStringLiteral("piano 20 分钟"));
        QVERIFY(f.state->planReviewsDue().isEmpty());
        // An empty list of changes must leave the plan equal in all its fields, with no further
        // history entry.
        await(f.state->applyPlanChanges(adopted.id, {}, QStringLiteral("review")));
        QCOMPARE(plan_rig::plan(f, adopted.id), applied);
    }

    void refreshSwitchesRoutinesWhenAPhaseBegins()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const WishPlan adopted =
            plan_rig::adopt(f, QStringLiteral("马拉松"),
                  {plan_rig::phase(0, QDate(2025, 3, 1), QDate(2025, 3, 16)), plan_rig::phase(1, QDate(2025, 3, 17), QDate(2025, 4, 30))},
                  {plan_rig::routineTask(QStringLiteral("walk"), 0, {}), plan_rig::routineTask(QStringLiteral("jog"), 1, {})});
        QVERIFY(plan_rig::routineOf(f, QStringLiteral("walk"))->enabled);
        QVERIFY(!plan_rig::routineOf(f, QStringLiteral("jog"))->enabled);
        // The first day of the second phase; the first one ended on the 16th. One refresh has to
        // switch the old routine off and the new one on, and activatedPhase then holds the phase's
        // index, counted from 0.
        f.clock.set(f.at(3, 17, 8));
        await(f.state->refreshWishPlansIfStale());
        QCOMPARE(f.state->lastWishPlanRefreshDay(), std::optional(QDate(2025, 3, 17)));
        QVERIFY(!plan_rig::routineOf(f, QStringLiteral("walk"))->enabled);
        QVERIFY(plan_rig::routineOf(f, QStringLiteral("jog"))->enabled);
        QCOMPARE(plan_rig::plan(f, adopted.id).activatedPhase, 1);
        // While a sync runs the stale refresh waits.
        f.clock.set(f.at(3, 18, 8));
        AppStateTestAccess::setSyncing(*f.state, true);
        await(f.state->refreshWishPlansIfStale());
        // The recorded day stays at the 17th, so the skipped refresh is not mistaken for one that
        // was done on the 18th.
        QCOMPARE(f.state->lastWishPlanRefreshDay(), std::optional(QDate(2025, 3, 17)));
        AppStateTestAccess::setSyncing(*f.state, false);
    }

    // The later items keep their clock time across the change to summer time on 30 March.
    void advancingMovesLaterItemsByCalendarDays()
    {
        // Declared before the fixture, so it is destroyed after it and the fixture spends its
        // whole life in this zone.
        ZoneGuard zone("Europe/Berlin");
        AppStateFixture f;
        f.loadWithoutSamples();
        f.clock.set(f.at(3, 24, 9)); // phase 0 ends in 5 days
        const WishPlan adopted =
            plan_rig::adopt(f, QStringLiteral("学游泳"),
                  {plan_rig::phase(0, QDate(2025, 3, 3), QDate(2025, 3, 29)), plan_rig::phase(1, QDate(2025, 3, 30), QDate(2025, 4, 30))},
                  {plan_rig::itemTask(QStringLiteral("早的"), 0, QDate(2025, 3, 27), QTime(18, 0)),
                   plan_rig::itemTask(QStringLiteral("晚的"), 1, QDate(2025, 4, 2), QTime(18, 0)),
                   plan_rig::itemTask(QStringLiteral("做完"), 1, QDate(2025, 4, 3), QTime(18, 0)),
                   plan_rig::routineTask(QStringLiteral("swim"), 1, {2, 4})});
        await(f.state->toggleDone(plan_rig::itemOf(f, QStringLiteral("做完"))->id));

        QVERIFY(await(f.state->advancePlanPhase(adopted.id)));
        // Phase 1 now starts on 25 March instead of the 30th, so its open items move 5 days: 2
        // April becomes 28 March, still at 18:00. Subtracting 5 times 24 hours would give 17:00,
        // because the clocks change in between.
        QCOMPARE(plan_rig::itemOf(f, QStringLiteral("晚的"))->scheduledAt, std::optional(f.at(3, 28, 18)));
        // Belongs to the phase that is being closed, so it keeps its date. The finished item below
        // keeps its date too, although it belongs to the next phase.
        QCOMPARE(plan_rig::itemOf(f, QStringLiteral("早的"))->scheduledAt, std::optional(f.at(3, 27, 18)));
        QCOMPARE(plan_rig::itemOf(f, QStringLiteral("做完"))->scheduledAt, std::optional(f.at(4, 3, 18)));
        const WishPlan advanced = plan_rig::plan(f, adopted.id);
        // The current phase is cut to end today and the next begins tomorrow, which leaves no gap
        // or overlap between them.
        QCOMPARE(advanced.phases.at(0).end, QDate(2025, 3, 24));
        QCOMPARE(advanced.phases.at(1).start, QDate(2025, 3, 25));
        QCOMPARE(plan_rig::routineOf(f, QStringLiteral("swim"))->activeFrom, std::optional(QDate(2025, 3, 25)));
        QCOMPARE(advanced.history.last().reason, QStringLiteral("advance"));
        QCOMPARE(advanced.history.last().summary, QStringLiteral("提前 5 天进入第 2 阶段「阶段2」"));

        // Undoing must bring back the item's time, the phase's start and the routine's activeFrom
        // together; if one were missed, the plan would no longer match its entries.
        QVERIFY(await(f.state->undoLastPlanRevision(adopted.id)));
        QCOMPARE(plan_rig::itemOf(f, QStringLiteral("晚的"))->scheduledAt, std::optional(f.at(4, 2, 18)));
        QCOMPARE(plan_rig::plan(f, adopted.id).phases.at(1).start, QDate(2025, 3, 30));
        QCOMPARE(plan_rig::routineOf(f, QStringLiteral("swim"))->activeFrom, std::optional(QDate(2025, 3, 30)));

        // The clock is now inside phase 1, which has no successor, so the call reports false.
        f.clock.set(f.at(4, 2, 9)); // in the last phase
        QVERIFY(!await(f.state->advancePlanPhase(adopted.id)));
    }
};

PLINDO_TEST(TstAppStatePlanReviews)
#include "tst_app_state_plan_reviews.moc"
