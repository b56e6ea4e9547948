/*
 * Checks how the app state handles wish plans: drafts waiting per wish, which move along with the
 * logical day and expire, links from items and routines to a deleted plan, the moments at which
 * plans are refreshed, and target dates of life goals. The tests drive the state through its
 * asynchronous calls, awaiting each one before the next step, and compare both what it returns and
 * what storage or preferences hold afterwards. Moving the clock or the day start between calls
 * stands in for time passing.
 */
#include "app_state_fixture.h"
#include "test_registry.h"
#include "utils/calendar_months.h"

namespace {

// The tests expect this key to be gone from the preferences, not left with an empty value, once
// the last draft is removed.
const QString kDraftsKey = QStringLiteral("wish_plan_drafts_v1");

// Builds a draft whose dates all hang on the start, so a shift must move each of them equally. For
// a start on 10 March the 28-day phase ends on 6 April, the task falls on 13 March and the target
// is 9 May.
PendingPlan pendingPlan(const QString& wishId, QDate start, const DateTime& savedAt)
{
    PendingPlan pending;
    pending.wishId = wishId;
    pending.draft.phases = {PlanPhase{0, QStringLiteral("起步"), QString(), start, start.addDays(27)}};
    PlanDraftTask task;
    task.key = QStringLiteral("shoes");
    task.date = start.addDays(3);
    pending.draft.tasks = {task};
    pending.startDate = start;
    pending.targetDate = start.addDays(60);
    pending.savedAt = savedAt;
    return pending;
}

} // namespace

class TstAppStateWishPlans : public QObject {
    Q_OBJECT
private slots:
    void pendingPlanMovesOntoTheLogicalToday()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const PendingPlan saved = pendingPlan(QStringLiteral("w1"), QDate(2025, 3, 10), f.clock.now());
        await(f.state->savePendingPlan(saved));
        // Read on the day it starts, the draft comes back unchanged, with no shift to apply.
        QCOMPARE(*await(f.state->pendingPlanFor(QStringLiteral("w1"))), saved);
        QVERIFY(!await(f.state->pendingPlanFor(QStringLiteral("w2"))));

        // 02:00 on the 14th is still the 13th for a day that starts at 04:00.
        LogicalDay::setDayStartMinute(240);
        f.clock.set(f.at(3, 14, 2));
        const auto moved = await(f.state->pendingPlanFor(QStringLiteral("w1")));
        QVERIFY(moved);
        // The shift is measured between logical days: from the 10th to the 13th, although the
        // clock already shows the 14th.
        QCOMPARE(moved->shiftedDays, 3);
        QCOMPARE(moved->startDate, QDate(2025, 3, 13));
        QCOMPARE(moved->targetDate, saved.targetDate.addDays(3));
        // 6 April plus the three days; the task below goes from the 13th to the 16th in the same
        // way.
        QCOMPARE(moved->draft.phases.first().end, QDate(2025, 4, 9));
        QCOMPARE(moved->draft.tasks.first().date, QDate(2025, 3, 16));
        // Reading never rewrites what is stored.
        QCOMPARE(f.storage->loadPendingPlan(QStringLiteral("w1"))->startDate, QDate(2025, 3, 10));

        // Past 7 days after it was made the plan is gone, from the store too.
        f.clock.set(f.at(3, 17, 9, 0, 1));
        // The read has to come before the check of the store, as it is the call that meets the
        // expired draft.
        QVERIFY(!await(f.state->pendingPlanFor(QStringLiteral("w1"))));
        QVERIFY(!f.prefs->contains(kDraftsKey));
    }

    void pendingPlansPerWish()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        await(f.state->savePendingPlan(pendingPlan(QStringLiteral("w1"), QDate(2025, 3, 10), f.clock.now())));
        await(f.state->savePendingPlan(pendingPlan(QStringLiteral("w2"), QDate(2025, 3, 12), f.clock.now())));
        // Same wish, other start and budget: saving is keyed by the wish id, so this must take the
        // place of the first draft.
        PendingPlan again = pendingPlan(QStringLiteral("w1"), QDate(2025, 3, 11), f.clock.now());
        again.weeklyBudgetMinutes = 90;
        await(f.state->savePendingPlan(again));
        QCOMPARE(*await(f.state->pendingPlanFor(QStringLiteral("w1"))), again); // replaced, not added

        await(f.state->clearPendingPlan(QStringLiteral("w1")));
        QVERIFY(!await(f.state->pendingPlanFor(QStringLiteral("w1"))));
        // The start on the 12th lies ahead of the clock's 10th, and a start still to come is not
        // moved. The draft also outlives the removal of the other wish's.
        QCOMPARE(await(f.state->pendingPlanFor(QStringLiteral("w2")))->startDate, QDate(2025, 3, 12));
        await(f.state->clearPendingPlan(QStringLiteral("w2")));
        QVERIFY(!f.prefs->contains(kDraftsKey));

        // Each account keeps its own.
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        await(f.state->savePendingPlan(pendingPlan(QStringLiteral("w3"), QDate(2025, 3, 10), f.clock.now())));
        await(f.state->bindDataOwner(QStringLiteral("u2")));
        QVERIFY(!await(f.state->pendingPlanFor(QStringLiteral("w3"))));
        // Going back to the first account brings its draft back, so a switch hides drafts without
        // erasing them.
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        QVERIFY(await(f.state->pendingPlanFor(QStringLiteral("w3"))));
    }

    void editsOfEntriesOfADeletedPlanLeaveItAlone()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        WishPlan plan(QStringLiteral("plan-1"), QStringLiteral("wish-1"), f.at(3, 1));
        // One task of each kind, because items and routines reach the plan through different
        // update calls.
        plan.tasks = {PlanTask{QStringLiteral("t1"), PlanTaskKind::item, 0, QStringLiteral("办游泳卡"), {}, 0, false},
                      PlanTask{QStringLiteral("r1"), PlanTaskKind::routine, 0, QStringLiteral("游泳"), {}, 30, false}};
        plan.deletedAt = f.at(3, 5);
        AppStateTestAccess::wishPlans(*f.state).append(plan);
        Item item = f.add(QStringLiteral("办游泳卡"));
        // The link names the task by its key, which is how an edit of the entry could find its way
        // back to the plan.
        item.planLink = PlanLink(plan.id, plan.wishId, 0, QStringLiteral("t1"));
        await(f.state->updateItem(item));
        Routine routine = await(f.state->addRoutine(
            Routine(QStringLiteral("r-1"), QStringLiteral("游泳"), RecurrenceType::daily, {}, 7, 0, f.clock.now())));
        routine.planLink = PlanLink(plan.id, plan.wishId, 0, QStringLiteral("r1"));
        await(f.state->updateRoutine(routine));

        // Starts from the stored item, so the new title is the only change this update carries.
        Item renamed = f.item(item.id);
        renamed.title = QStringLiteral("办一张游泳卡");
        await(f.state->updateItem(renamed));
        routine.title = QStringLiteral("自由泳");
        await(f.state->updateRoutine(routine));

        const WishPlan& stored = AppStateTestAccess::wishPlans(*f.state).first();
        QCOMPARE(stored.tasks.at(0).title, QStringLiteral("办游泳卡"));
        QCOMPARE(stored.tasks.at(1).title, QStringLiteral("游泳"));
        // A dirty mark would show that the edits had touched the deleted plan, even with both
        // titles intact.
        QVERIFY(!stored.dirty);
        QCOMPARE(f.item(item.id).title, QStringLiteral("办一张游泳卡")); // the entry itself changes
    }

    void refreshRunsAtItsCallPoints()
    {
        AppStateFixture f;
        await(f.state->onLogicalDayChanged()); // before the load: nothing to refresh
        QVERIFY(!f.state->lastWishPlanRefreshDay());
        f.loadWithoutSamples();
        QCOMPARE(*f.state->lastWishPlanRefreshDay(), QDate(2025, 3, 10));

        // 00:30 is past midnight, and no day start has been set yet, so the logical day is the
        // 11th.
        f.clock.set(f.at(3, 11, 0, 30));
        await(f.state->onLogicalDayChanged());
        QCOMPARE(*f.state->lastWishPlanRefreshDay(), QDate(2025, 3, 11));

        // A later day start puts the moment back on the 10th.
        LogicalDay::setDayStartMinute(60);
        // With a 01:00 day start, 00:30 belongs to the day before. The refresh must follow the day
        // backwards too, not only forwards.
        await(f.state->onLogicalDayChanged());
        QCOMPARE(*f.state->lastWishPlanRefreshDay(), QDate(2025, 3, 10));

        f.clock.set(f.at(3, 12, 9));
        // Binding an owner refreshes by itself; no day-change call is made after the clock moves
        // to the 12th.
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        QCOMPARE(*f.state->lastWishPlanRefreshDay(), QDate(2025, 3, 12));
    }

    void lifeGoalTargetDateAddsWholeMonths_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<int>("targetAge");
        QTest::addColumn<QDate>("expected");
        // 25 years are 300 months and lead to 29 February 2025, which does not exist; the date
        // rolls over to 1 March instead of stopping at the 28th.
        QTest::addRow("29 February to a common year") << QDate(2000, 2, 29) << 25 << QDate(2025, 3, 1);
        QTest::addRow("29 February to a leap year") << QDate(2000, 2, 29) << 28 << QDate(2028, 2, 29);
        QTest::addRow("ordinary day") << QDate(1990, 7, 31) << 40 << QDate(2030, 7, 31);
        // The year would be 10990; the expected result is an invalid date.
        QTest::addRow("past the calendar") << QDate(1990, 7, 31) << 9000 << QDate();
    }
    void lifeGoalTargetDateAddsWholeMonths()
    {
        QFETCH(QDate, birth);
        QFETCH(int, targetAge);
        QFETCH(QDate, expected);
        AppStateFixture f;
        f.loadWithoutSamples();
        f.state->setLifeSettings(birth, 80);
        LifeGoal goal(QStringLiteral("g"), QStringLiteral("看极光"), LifeGoalCategory::travel, 0xFF0088FF,
                      f.clock.now());
        goal.targetAge = targetAge;
        // A missing target date becomes an invalid QDate, so the row past the calendar can use the
        // same comparison as the others.
        QCOMPARE(f.state->lifeGoalTargetDate(goal).value_or(QDate()), expected);
        // The month helper must agree with the state. The age is widened before the
        // multiplication, so the product is formed in 64 bits.
        QCOMPARE(addCalendarMonths(birth, qint64(targetAge) * 12), expected);
    }
};

PLINDO_TEST(TstAppStateWishPlans)
#include "tst_app_state_wish_plans.moc"
