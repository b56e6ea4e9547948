/*
 * Checks how the app state handles wish plans: finding visible plans and their entries, placing a
 * day within the phases, keeping revision history, switching a plan's routines, timing its
 * notifications and saving while other operations run. Tests write plans, items and routines
 * straight into the state's lists through AppStateTestAccess, then call the state and read back
 * results, reminders or a restarted state. Direct writes announce and store nothing, so tests that
 * look at reminders or storage first run savePlanChange or a state operation. The fixture's fake
 * clock supplies today's date, and expected dates are worked out from it.
 */
#include "app_state_fixture.h"
#include "fakes/held_sqlite_writer.h"
#include "models/wish_plan_undo.h"
#include "test_registry.h"

#include <QTemporaryDir>

namespace {

// The index goes into both the phase and its title. The end date is inclusive: a phase ending on
// 14 March still runs on the 14th, as the phaseMarker rows check.
PlanPhase phaseAppStatePlanSteps(int index, QDate start, QDate end)
{
    return PlanPhase{index, QStringLiteral("阶段%1").arg(index), QString(), start, end};
}

// Builds a plan whose two phases adjoin, 1 to 14 March and 15 to 31 March, so on 10 March phase 0
// runs and phase 1 lies ahead. The target date equals the last phase's end; a test that replaces
// the phases has to move the target with them, as SwimPlan does.
WishPlan makePlan(const QString& id, const QString& wishId, const DateTime& createdAt,
                  WishPlanStatus status = WishPlanStatus::active)
{
    WishPlan plan(id, wishId, createdAt);
    plan.status = status;
    plan.startDate = QDate(2025, 3, 1);
    plan.phases = {phaseAppStatePlanSteps(0, QDate(2025, 3, 1), QDate(2025, 3, 14)), phaseAppStatePlanSteps(1, QDate(2025, 3, 15), QDate(2025, 3, 31))};
    plan.targetDate = QDate(2025, 3, 31);
    return plan;
}

// The title doubles as the id, so titles must differ within a test. The link always names phase 0,
// and the key tells the plan's entries apart; "_project" is the key used for the plan's container.
Item planItem(const QString& title, const WishPlan& plan, const QString& key, const DateTime& created)
{
    Item item(title, title, created, created);
    item.planLink = PlanLink(plan.id, plan.wishId, 0, key);
    return item;
}

// Copies the phase's dates into the routine, so later changes to the plan's phases do not reach
// it. The id also serves as title and as link key.
Routine planRoutine(const QString& id, const WishPlan& plan, int phaseIndex, const DateTime& created)
{
    Routine routine(id, id, RecurrenceType::daily, {}, 7, 30, created);
    // at() requires a phase that exists, so the plan must have its phases set before a routine is
    // made from it.
    const PlanPhase& range = plan.phases.at(phaseIndex);
    routine.activeFrom = range.start;
    routine.activeUntil = range.end;
    routine.planLink = PlanLink(plan.id, plan.wishId, range.index, id);
    return routine;
}

// For a list of plans this overload wins over the template below, because a non-template function
// is preferred when both match equally. Both keep the list's order, so comparisons against them
// check order as well as membership.
QStringList idsOf(const QList<WishPlan>& plans)
{
    QStringList out;
    for (const WishPlan& plan : plans)
        out.append(plan.id);
    return out;
}

template <typename Record> QStringList idsOf(const QList<Record>& records)
{
    QStringList out;
    for (const Record& record : records)
        out.append(record.id);
    return out;
}

// A plan of the wish 学会游泳 running through March and April, with Sunday reviews, in a loaded state.
struct SwimPlan {
    LifeGoal goal;
    QString planId = QStringLiteral("plan-1");

    // Needs a state that is already loaded, since it appends to the lists of that state. The plan
    // runs until the end of April so that tests can move the clock through March, for example to
    // 16 March, without leaving phase 0.
    explicit SwimPlan(AppStateFixture& f)
        : goal(QStringLiteral("wish-1"), QStringLiteral("学会游泳"), LifeGoalCategory::health, 0xFF00AA00,
               f.clock.now())
    {
        WishPlan plan = makePlan(planId, goal.id, f.at(3, 1));
        plan.phases = {phaseAppStatePlanSteps(0, QDate(2025, 3, 1), QDate(2025, 3, 31)),
                       phaseAppStatePlanSteps(1, QDate(2025, 4, 1), QDate(2025, 4, 30))};
        plan.targetDate = QDate(2025, 4, 30);
        // The state gets its own copies. The goal member kept here does not follow later changes,
        // so tests read the plan again through in() or wishPlanById().
        AppStateTestAccess::lifeGoals(*f.state).append(goal);
        AppStateTestAccess::wishPlans(*f.state).append(plan);
    }

    // Returns the first plan in the live list, so the swim plan must have been added before any
    // other. The reference points into a QList and must not be kept across an append to that list;
    // the tests fetch it anew instead.
    static WishPlan& in(AppStateFixture& f) { return AppStateTestAccess::wishPlans(*f.state).first(); }
};

} // namespace

// Every slot builds its own fixture or plan, so no test relies on lists left by another.
// phaseMarker_data is not a test: Qt Test calls it to get the rows for phaseMarker.
class TstAppStatePlanSteps : public QObject {
    Q_OBJECT
private slots:
    void lookupsSeeOnlyVisiblePlansAndTheirEntries()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const WishPlan active = makePlan(QStringLiteral("A"), QStringLiteral("w1"), f.at(3, 1));
        const WishPlan completed =
            makePlan(QStringLiteral("B"), QStringLiteral("w1"), f.at(3, 5), WishPlanStatus::completed);
        // C is active and newer than the other plans of w1. If a lookup overlooked deletedAt, C
        // would compete as the open plan and win as the latest one.
        WishPlan deleted = makePlan(QStringLiteral("C"), QStringLiteral("w1"), f.at(3, 9));
        deleted.deletedAt = f.at(3, 9);
        const WishPlan paused = makePlan(QStringLiteral("D"), QStringLiteral("w2"), f.at(3, 2), WishPlanStatus::paused);
        const WishPlan abandoned =
            makePlan(QStringLiteral("E"), QStringLiteral("w1"), f.at(3, 5), WishPlanStatus::abandoned);
        AppStateTestAccess::wishPlans(*f.state) = {active, completed, deleted, paused, abandoned};
        const LifeGoal wish(QStringLiteral("w1"), QStringLiteral("学会游泳"), LifeGoalCategory::health, 0xFF00AA00,
                            f.clock.now());
        AppStateTestAccess::lifeGoals(*f.state).append(wish);

        // The visible plans come back in list order with C left out, whatever their status:
        // completed, paused and abandoned plans remain visible.
        QCOMPARE(idsOf(f.state->wishPlans()), (QStringList{"A", "B", "D", "E"}));
        QCOMPARE(f.state->wishPlanById(QStringLiteral("D"))->status, WishPlanStatus::paused);
        QVERIFY(!f.state->wishPlanById(QStringLiteral("C")));
        // Of w1's plans only A is open, since B is completed, E is abandoned and C is deleted. A
        // paused plan still counts as open, which is why w2 yields D.
        QCOMPARE(f.state->openPlanForWish(QStringLiteral("w1"))->id, QStringLiteral("A"));
        QCOMPARE(f.state->openPlanForWish(QStringLiteral("w2"))->id, QStringLiteral("D"));
        QVERIFY(!f.state->openPlanForWish(QStringLiteral("w3")));
        // B and E were made at the same moment; the deleted C later.
        QCOMPARE(f.state->latestPlanForWish(QStringLiteral("w1"))->id, QStringLiteral("B"));
        // An entry without a link has no plan, and neither has one whose link names a deleted
        // plan, although C's record is still in the list.
        QVERIFY(!f.state->planOf(std::nullopt));
        QVERIFY(!f.state->planOf(PlanLink(QStringLiteral("C"), QStringLiteral("w1"), 0, QStringLiteral("t"))));
        QCOMPARE(f.state->wishOfPlan(active)->title, QStringLiteral("学会游泳"));
        // D points to w2, for which no life goal was added, so a visible plan can still lack a
        // wish and callers must expect an empty result.
        QVERIFY(!f.state->wishOfPlan(paused));

        // Entries: A's container, three task items (one done, one trashed) and two routines; B's and C's items.
        QList<Item>& items = AppStateTestAccess::items(*f.state);
        // The container carries a plan link like the tasks do. It shows up in planItems, but
        // isPlanTaskItem and openPlanTaskItems must leave it out.
        Item project = planItem(QStringLiteral("学会游泳"), active, QStringLiteral("_project"), f.at(3, 1));
        Item late = planItem(QStringLiteral("办卡"), active, QStringLiteral("card"), f.at(3, 1));
        late.deadline = f.at(3, 12, 18);
        Item undated = planItem(QStringLiteral("看视频"), active, QStringLiteral("video"), f.at(3, 1));
        Item early = planItem(QStringLiteral("买泳镜"), active, QStringLiteral("goggles"), f.at(3, 1));
        early.scheduledAt = f.at(3, 11, 9);
        early.deadline = f.at(3, 20, 9); // the schedule time counts first
        Item done = planItem(QStringLiteral("买泳衣"), active, QStringLiteral("suit"), f.at(3, 1));
        done.status = ItemStatus::done;
        Item trashed = planItem(QStringLiteral("买泳帽"), active, QStringLiteral("cap"), f.at(3, 1));
        trashed.deletedAt = f.at(3, 2);
        Item ofPaused = planItem(QStringLiteral("约教练"), paused, QStringLiteral("coach"), f.at(3, 1));
        ofPaused.scheduledAt = f.at(3, 12, 8);
        const Item ofCompleted = planItem(QStringLiteral("考证"), completed, QStringLiteral("exam"), f.at(3, 1));
        const Item ofDeleted = planItem(QStringLiteral("旧事"), deleted, QStringLiteral("old"), f.at(3, 1));
        // The undated item goes in before the dated ones, so list order differs from time order
        // and the two queries below cannot pass by returning the same sequence.
        items << project << undated << late << early << done << trashed << ofPaused << ofCompleted << ofDeleted;
        QList<Routine>& routines = AppStateTestAccess::mutableRoutines(*f.state);
        Routine trashedRoutine = planRoutine(QStringLiteral("r-trashed"), active, 1, f.at(3, 1));
        trashedRoutine.deletedAt = f.at(3, 2);
        routines << planRoutine(QStringLiteral("r-1"), active, 1, f.at(3, 1)) << trashedRoutine
                 << planRoutine(QStringLiteral("r-0"), active, 0, f.at(3, 1))
                 << planRoutine(QStringLiteral("r-old"), deleted, 0, f.at(3, 1));

        // planItems keeps the list order and includes the container and the finished item. The
        // trashed item and the items of other plans are dropped.
        QCOMPARE(titlesOf(f.state->planItems(QStringLiteral("A"))),
                 (QStringList{"学会游泳", "看视频", "办卡", "买泳镜", "买泳衣"}));
        QCOMPARE(idsOf(f.state->planRoutines(QStringLiteral("A"))), (QStringList{"r-1", "r-0"}));
        QVERIFY(!f.state->isPlanTaskItem(project));
        QVERIFY(f.state->isPlanTaskItem(late));
        // The link alone does not make a plan entry: this item's plan is deleted, so it is treated
        // like an ordinary item. The routine r-old, last in its list, is refused for the same
        // reason.
        QVERIFY(!f.state->isPlanTaskItem(ofDeleted));
        QVERIFY(f.state->isPlanRoutine(routines.first()));
        QVERIFY(!f.state->isPlanRoutine(routines.last()));
        // Sorted by key time: 11 March 09:00, 12 March 08:00, then 12 March 18:00, with the
        // undated item last. The paused plan's item is included, while the completed plan's item
        // is not.
        QCOMPARE(titlesOf(f.state->openPlanTaskItems()), (QStringList{"买泳镜", "约教练", "办卡", "看视频"}));
    }

    void phaseMarker_data()
    {
        // The column names must match the names given to QFETCH below, and the order of the
        // columns must match the order of the streamed values.
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("marker");
        QTest::addRow("before the first phase") << QDate(2025, 2, 28) << -1;
        QTest::addRow("in phase 0") << QDate(2025, 3, 5) << 0;
        QTest::addRow("phase 0's last day") << QDate(2025, 3, 14) << 0;
        // 16 March lies after phase 0 and before phase 1 and gives 1000; after phase 1 the marker
        // is 1001. Different gaps thus get different markers, and none can be mistaken for the
        // index of a running phase.
        QTest::addRow("between the phases") << QDate(2025, 3, 16) << 1000;
        QTest::addRow("in phase 1") << QDate(2025, 3, 20) << 1;
        QTest::addRow("past the last phase") << QDate(2025, 4, 2) << 1001;
    }
    void phaseMarker()
    {
        QFETCH(QDate, day);
        QFETCH(int, marker);
        WishPlan plan(QStringLiteral("p"), QStringLiteral("w"), FakeClock::at(2025, 2, 1));
        // These phases leave 15 to 19 March uncovered. makePlan's phases adjoin and could not
        // produce the row between the phases.
        plan.phases = {phaseAppStatePlanSteps(0, QDate(2025, 3, 1), QDate(2025, 3, 14)),
                       phaseAppStatePlanSteps(1, QDate(2025, 3, 20), QDate(2025, 3, 31))};
        QCOMPARE(AppStateTestAccess::phaseMarker(plan, day), marker);
    }

    void revisionHistoryKeepsThirtyWithOneUndoableStep()
    {
        AppStateFixture f;
        WishPlan plan = makePlan(QStringLiteral("p"), QStringLiteral("w"), f.at(1, 1));
        // Fills the history to its limit of thirty, with an undo entry in every revision, so that
        // one more push must both drop the oldest revision and clear the older undo data.
        for (int version = 1; version <= 30; ++version) {
            plan.history.append(PlanRevision{version,
                                             f.at(1, 1).addDays(version),
                                             QStringLiteral("manual"),
                                             QStringLiteral("第 %1 次").arg(version),
                                             {PlanUndoEntry::createdEntry(PlanUndoEntity::item, QStringLiteral("x"))}});
        }
        plan.version = 30;
        plan.summary = QStringLiteral("先学换气");
        // The copy is taken before the push. It supplies the undo snapshot and later the expected
        // values for the revisions that remain.
        const WishPlan before = plan;
        // The revision is stamped with the time passed in, 9 March, while updatedAt comes from the
        // clock. Keeping the two times different shows which one goes where.
        f.clock.advanceMinutes(5);

        AppStateTestAccess::pushRevision(plan, f.at(3, 9), QStringLiteral("auto"),
                                         QStringLiteral("「游泳」每次 45 分钟 → 30 分钟"),
                                         {AppStateTestAccess::planUndoEntry(before)});
        QCOMPARE(plan.version, 31);
        QCOMPARE(plan.history.size(), 30);
        // Thirty revisions plus one exceed the limit by one, so version 1 falls off and the
        // history now runs from 2 to 31.
        QCOMPARE(plan.history.first().version, 2);
        const PlanRevision& newest = plan.history.last();
        QCOMPARE(newest.version, 31);
        QCOMPARE(newest.at, f.at(3, 9));
        QCOMPARE(newest.reason, QStringLiteral("auto"));
        QCOMPARE(newest.summary, QStringLiteral("「游泳」每次 45 分钟 → 30 分钟"));
        // After the drop, index i holds what was at i + 1 before. The bound leaves out the newest
        // revision, the single one that may keep undo data; the older ones keep their summaries
        // for display.
        for (qsizetype i = 0; i + 1 < plan.history.size(); ++i) {
            QVERIFY(plan.history.at(i).undo.isEmpty());
            QCOMPARE(plan.history.at(i).summary, before.history.at(i + 1).summary);
        }
        QCOMPARE(newest.undo.size(), 1);
        // The stored undo entry is read back into a plan snapshot, and its phases, summary and
        // target date must match the state before the push.
        const auto undo = PlanUndoEntry::read(newest.undo.first());
        QCOMPARE(undo->entity, PlanUndoEntity::plan);
        QCOMPARE(undo->plan->phases, before.phases);
        QCOMPARE(*undo->plan->summary, QStringLiteral("先学换气"));
        QCOMPARE(*undo->plan->targetDate, before.targetDate);
        QCOMPARE(plan.updatedAt, f.clock.now());
        QVERIFY(plan.dirty);
    }

    void planRoutinesFollowTheirPlanAndRange()
    {
        AppStateFixture f; // Monday 10 March: phase 0 runs, phase 1 from the 15th
        f.loadWithoutSamples();
        WishPlan plan = makePlan(QStringLiteral("p"), QStringLiteral("w"), f.at(3, 1));
        const WishPlan other = makePlan(QStringLiteral("q"), QStringLiteral("w2"), f.at(3, 1));
        AppStateTestAccess::wishPlans(*f.state) = {plan, other};
        QList<Routine>& routines = AppStateTestAccess::mutableRoutines(*f.state);
        // Both live routines of the plan start out wrong: this one is off although phase 0 is
        // running, and the next belongs to phase 1, which has not begun. One switch has to correct
        // both.
        Routine current = planRoutine(QStringLiteral("now"), plan, 0, f.at(3, 1));
        current.enabled = false;
        Routine later = planRoutine(QStringLiteral("later"), plan, 1, f.at(3, 1));
        // In range and disabled, so it would be switched on if the deleted mark were overlooked.
        Routine trashed = planRoutine(QStringLiteral("trashed"), plan, 0, f.at(3, 1));
        trashed.enabled = false;
        trashed.deletedAt = f.at(3, 2);
        // Belongs to another plan and lies outside its range today, so it would be switched off if
        // routines were not filtered by plan.
        Routine foreign = planRoutine(QStringLiteral("foreign"), other, 1, f.at(3, 1));
        routines << current << later << trashed << foreign;
        f.clock.advanceMinutes(1);

        QVERIFY(AppStateTestAccess::switchPlanRoutines(*f.state, plan, f.clock.now().date()));
        QCOMPARE(routines.at(0).enabled, true);
        QCOMPARE(routines.at(1).enabled, false);
        QCOMPARE(routines.at(0).updatedAt, f.clock.now());
        QVERIFY(routines.at(0).dirty && routines.at(1).dirty);
        // Compares the three fields that a switch writes, so a routine that was stamped or marked
        // dirty without changing its enabled flag is caught too.
        const auto untouched = [](const Routine& now, const Routine& before) {
            return now.enabled == before.enabled && now.updatedAt == before.updatedAt && now.dirty == before.dirty;
        };
        QVERIFY(untouched(routines.at(2), trashed));
        QVERIFY(untouched(routines.at(3), foreign));
        // The return value tells whether anything changed. A second run on the same day finds both
        // routines right already and reports false.
        QVERIFY(!AppStateTestAccess::switchPlanRoutines(*f.state, plan, f.clock.now().date()));

        // The status is set on the local plan, not on the copy in the state's list:
        // switchPlanRoutines goes by the plan it is given. Pausing turns off even the routine
        // whose phase is running.
        plan.status = WishPlanStatus::paused;
        QVERIFY(AppStateTestAccess::switchPlanRoutines(*f.state, plan, f.clock.now().date()));
        QVERIFY(!routines.at(0).enabled && !routines.at(1).enabled);
        QVERIFY(untouched(routines.at(3), foreign));
    }

    void reviewAndAutoNoticeNotifications()
    {
        AppStateFixture f;
        f.clock.set(f.at(3, 16, 19)); // Sunday 19:00
        f.loadWithoutSamples();
        const SwimPlan swim(f);
        const QString reviewKey = u"planreview:" + swim.planId;
        const QString noticeKey = u"planauto:" + swim.planId;
        // Saving the plan change also brings its reminders up to date. At 19:00 this Sunday's
        // 20:00 review is still ahead, so it is the one scheduled.
        await(AppStateTestAccess::savePlanChange(*f.state));
        auto review = f.notifications.reminderFor(reviewKey);
        QVERIFY(review);
        QCOMPARE(review->id, NotificationService::idFor(reviewKey));
        QCOMPARE(review->kind, FakeNotificationService::Kind::Weekly);
        QCOMPARE(review->time, f.at(3, 16, 20));
        QCOMPARE(review->title, QStringLiteral("计划体检 · 学会游泳"));
        QCOMPARE(review->body, QStringLiteral("这周的进度出来了，点开看看要不要调整"));
        QCOMPARE(review->payload, QStringLiteral("plan:plan-1"));

        // An hour past the review time, the next one is a week later: 23 March at 20:00.
        f.clock.set(f.at(3, 16, 21));
        await(AppStateTestAccess::savePlanChange(*f.state));
        QCOMPARE(f.notifications.reminderFor(reviewKey)->time, f.at(3, 23, 20));
        QVERIFY(!f.notifications.reminderFor(noticeKey));

        // The plan lightened itself: the notice comes 5 s later, once.
        WishPlan& plan = SwimPlan::in(f);
        AppStateTestAccess::pushRevision(plan, f.clock.now(), QStringLiteral("auto"),
                                         QStringLiteral("「游泳」每周 3 次 → 2 次（去掉周五）"),
                                         {AppStateTestAccess::planUndoEntry(plan)});
        // The revision and this stamp both carry 21:00:00, so the notice is expected at 21:00:05.
        // Its body is the revision's summary followed by a fixed sentence.
        plan.autoNoticeAt = f.clock.now();
        await(AppStateTestAccess::savePlanChange(*f.state));
        const auto notice = f.notifications.reminderFor(noticeKey);
        QVERIFY(notice);
        QCOMPARE(notice->id, NotificationService::idFor(noticeKey));
        QCOMPARE(notice->kind, FakeNotificationService::Kind::Once);
        QCOMPARE(notice->time, f.at(3, 16, 21, 0, 5));
        QCOMPARE(notice->title, QStringLiteral("学会游泳 · 计划自己调轻了一点"));
        QCOMPARE(notice->body, QStringLiteral("「游泳」每周 3 次 → 2 次（去掉周五）。不合适可以在计划里撤销。"));
        QCOMPARE(notice->payload, QStringLiteral("plan:plan-1"));
        QVERIFY(f.notifications.reminderFor(reviewKey));

        f.clock.advanceMinutes(3);
        // The log is emptied so that it holds just what the next save schedules. Three minutes on,
        // the notice's time has passed, and that save must not schedule it again.
        f.notifications.clearLog();
        await(AppStateTestAccess::savePlanChange(*f.state));
        QVERIFY(!f.notifications.log().contains(u"schedule:" + QString::number(notice->id)));

        // Saved on the way: a later start reads the revision.
        f.restart();
        QCOMPARE(f.state->wishPlanById(swim.planId)->history.last().reason, QStringLiteral("auto"));
    }

    void pausedPlanHasNoReviewAndItsRoutinesStop()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const SwimPlan swim(f);
        const WishPlan plan = SwimPlan::in(f);
        Routine running = planRoutine(QStringLiteral("swim"), plan, 0, f.at(3, 1));
        AppStateTestAccess::mutableRoutines(*f.state).append(running);
        await(AppStateTestAccess::savePlanChange(*f.state));
        // Both reminders must exist before the pause; otherwise their absence afterwards would
        // prove nothing.
        QVERIFY(f.notifications.reminderFor(QString(u"planreview:" + swim.planId)));
        QVERIFY(f.notifications.reminderFor(QStringLiteral("rt:swim:o0")));

        // The spy is attached after the setup save, so the single signal it counts comes from the
        // pause.
        QSignalSpy changed(f.state.get(), &AppState::changed);
        await(f.state->pauseWishPlan(swim.planId));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!f.notifications.reminderFor(QString(u"planreview:" + swim.planId)));
        QVERIFY(!f.notifications.reminderFor(QStringLiteral("rt:swim:o0")));
        f.restart();
        QCOMPARE(f.state->wishPlanById(swim.planId)->status, WishPlanStatus::paused);
        // The pause opens on the clock's date, 10 March, and has no end date while the plan stays
        // paused.
        QCOMPARE(f.state->wishPlanById(swim.planId)->pauses,
                 (QList<PlanPause>{PlanPause{QDate(2025, 3, 10), std::nullopt}}));
        QVERIFY(!f.state->planRoutines(swim.planId).first().enabled);
    }

    // A plan operation suspended in its save while another operation changes the lists: after the wait it
    // works on the lists as they are then, and both changes are stored.
    void saveInterleavedWithAnotherOperation()
    {
        // A real database file is needed, because the held writer and the state must meet on the
        // same path. The directory is declared before the fixture and so outlives it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        AppStateFixture f(path);
        f.loadWithoutSamples();
        const SwimPlan swim(f);
        QList<Routine>& routines = AppStateTestAccess::mutableRoutines(*f.state);
        // Lists this long are written from a worker thread, held below until the others have run.
        for (int i = 0; i < 250; ++i) {
            AppStateTestAccess::items(*f.state).append(
                Item(QStringLiteral("filler-%1").arg(i), QStringLiteral("喝水"), f.clock.now(), f.clock.now()));
        }
        routines.append(planRoutine(QStringLiteral("swim"), SwimPlan::in(f), 0, f.at(3, 1)));
        Item goggles = planItem(QStringLiteral("买泳镜"), SwimPlan::in(f), QStringLiteral("goggles"), f.at(3, 1));
        goggles.scheduledAt = f.at(3, 12, 9);
        AppStateTestAccess::items(*f.state).append(goggles);
        // A second wish whose plan the user marks achieved meanwhile.
        const LifeGoal cooking(QStringLiteral("wish-2"), QStringLiteral("学会做饭"), LifeGoalCategory::learning,
                               0xFF0000AA, f.clock.now());
        AppStateTestAccess::lifeGoals(*f.state).append(cooking);
        // Appended after the swim plan, so SwimPlan::in() still finds the swim plan first and
        // last() in the next statement is plan-2.
        AppStateTestAccess::wishPlans(*f.state).append(makePlan(QStringLiteral("plan-2"), cooking.id, f.at(3, 1)));
        routines.append(
            planRoutine(QStringLiteral("cook"), AppStateTestAccess::wishPlans(*f.state).last(), 0, f.at(3, 1)));

        QSignalSpy changed(f.state.get(), &AppState::changed);
        HeldSqliteWriter held(path, HeldSqliteWriter::Point::Opening);
        // The task starts running at once and suspends in its save. It is kept here rather than
        // awaited, since awaiting it now would block on the held write.
        QCoro::Task<void> pausing = f.state->pauseWishPlan(swim.planId);
        QVERIFY(held.waitUntilHeld());
        QCOMPARE(changed.count(), 0); // still saving
        // These three operations run while the pause is suspended: one grows the routine list, one
        // deletes an item of the paused plan and one completes another plan. A position or
        // reference that the pause kept from before its wait could then point at the wrong record.
        QCoro::Task<Routine> adding = f.state->addRoutine(Routine(QStringLiteral("stretch"), QStringLiteral("拉伸"),
                                                                  RecurrenceType::daily, {}, 22, 0, f.clock.now()));
        QCoro::Task<QList<Item>> deleting = f.state->deleteItem(goggles.id);
        QCoro::Task<void> achieving = f.state->toggleLifeGoalAchieved(cooking.id);
        // The writer must be released before the first await, or the awaits would wait for a write
        // that cannot go on.
        held.release();
        await(std::move(pausing));
        const Routine stretch = await(std::move(adding));
        await(std::move(deleting));
        await(std::move(achieving));

        QCOMPARE(f.state->wishPlanById(swim.planId)->status, WishPlanStatus::paused);
        QVERIFY(!f.state->planRoutines(swim.planId).first().enabled);
        QVERIFY(f.state->planItems(swim.planId).isEmpty());
        QVERIFY(!f.notifications.reminderFor(QString(u"planreview:" + swim.planId)));
        QVERIFY(!f.notifications.reminderFor(QStringLiteral("rt:swim:o0")));
        // The routine without a plan has a reminder key ending in ":d", while the plan routine,
        // which has a date range, uses ":o0". Pausing the plan must leave the former in place.
        QVERIFY(f.notifications.reminderFor(QString(u"rt:" + stretch.id + u":d")));

        // Marking the wish achieved completes its open plan and also switches off that plan's
        // routines.
        QCOMPARE(f.state->wishPlanById(QStringLiteral("plan-2"))->status, WishPlanStatus::completed);
        QVERIFY(!f.state->planRoutines(QStringLiteral("plan-2")).first().enabled);

        // The checks so far read memory. After the restart the same facts must come from the file,
        // which shows that no overlapping save overwrote another's change.
        f.restart();
        QCOMPARE(f.state->wishPlanById(swim.planId)->status, WishPlanStatus::paused);
        QCOMPARE(f.state->wishPlanById(QStringLiteral("plan-2"))->status, WishPlanStatus::completed);
        QVERIFY(f.state->lifeGoalById(cooking.id)->achievedAt);
        QVERIFY(!f.state->planRoutines(QStringLiteral("plan-2")).first().enabled);
        // The three are swim, cook and stretch: plan routines that were switched off are kept, not
        // removed.
        QCOMPARE(f.state->routines().size(), 3);
        QVERIFY(!f.state->planRoutines(swim.planId).first().enabled);
        QVERIFY(f.state->planItems(swim.planId).isEmpty());
        QVERIFY(!f.state->itemById(goggles.id));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output included below is needed for its
// slots to be found.
PLINDO_TEST(TstAppStatePlanSteps)
#include "tst_app_state_plan_steps.moc"
