/*
 * Checks that a wish plan crosses a sync unchanged: one device pushes a fully filled plan, a
 * second pulls it a day later, and the copies are compared as objects, as JSON and after a reload
 * from storage. The plan starts as JSON with two extra keys and is read back into an object before
 * it enters the first device's state. The dirty flag is the only field expected to differ from the
 * plan as written, because the passes clear it.
 */
#include "models/wish_plan_undo.h"
#include "state_sync_fixture.h"
#include "test_registry.h"

namespace {

// A plan with every part filled and keys this build does not know, as a newer client would write it.
QJsonObject richPlanJson(const DateTime& now)
{
    WishPlan plan(QStringLiteral("4b1d2f1e-8c1a-4c55-9a44-0d1f8f6e2b10"), QStringLiteral("wish-1"), now.addDays(-9));
    plan.version = 3;
    plan.status = WishPlanStatus::paused;
    plan.startDate = QDate(2025, 3, 3);
    plan.targetDate = QDate(2025, 6, 1);
    plan.weeklyBudgetMinutes = 150;
    plan.preferredSlots = {QStringLiteral("morning"), QStringLiteral("weekend")};
    plan.answers = {PlanAnswer{QStringLiteral("为什么想学？"), QStringLiteral("夏天去海边")}};
    plan.summary = QStringLiteral("先适应水，再练换气，最后连续游");
    plan.phases = {
        PlanPhase{0, QStringLiteral("适应"), QStringLiteral("不怕水"), QDate(2025, 3, 3), QDate(2025, 3, 30)},
        PlanPhase{1, QStringLiteral("换气"), QString(), QDate(2025, 3, 31), QDate(2025, 6, 1)}};
    plan.tasks = {PlanTask{QStringLiteral("swim"), PlanTaskKind::routine, 0, QStringLiteral("游泳"),
                           QStringLiteral("r-1"), 45, false},
                  PlanTask{QStringLiteral("card"), PlanTaskKind::item, 0, QStringLiteral("办卡"), QStringLiteral("i-1"),
                           0, true}};
    plan.progress = {PlanWeek{QDate(2025, 3, 3), {{QStringLiteral("swim"), 3}}, {{QStringLiteral("swim"), 2}}}};
    plan.autoAdjust = true;
    plan.reviewWeekday = 5;
    plan.lastReviewAt = now.addDays(-3);
    plan.reviewSnoozedUntil = *DateTime::parse(u"2025-03-12T01:00:00.000Z");
    Item before(QStringLiteral("i-1"), QStringLiteral("办游泳卡"), now.addDays(-9), now.addDays(-9));
    // The last revision carries one undo entry of each kind used here, in this order: plan
    // snapshot, item snapshot, created entry. The test reads the middle one back by its index.
    // planSnapshot runs before the assignment to history, so it sees the plan as filled so far,
    // without the pauses and feedback set below.
    plan.history = {PlanRevision{2, now.addDays(-8), QStringLiteral("created"), QStringLiteral("建立计划"), {}},
                    PlanRevision{3,
                                 *DateTime::parse(u"2025-03-07T20:00:00.000123"),
                                 QStringLiteral("review"),
                                 QStringLiteral("减了一次游泳"),
                                 {PlanUndoEntry::planSnapshot(plan), PlanUndoEntry::entrySnapshot(before),
                                  PlanUndoEntry::createdEntry(PlanUndoEntity::routine, QStringLiteral("r-2"))}}};
    // One closed pause and one without an end, so both forms go through the JSON.
    plan.pauses = {PlanPause{QDate(2025, 3, 5), QDate(2025, 3, 6)}, PlanPause{QDate(2025, 3, 9), std::nullopt}};
    plan.activatedPhase = 0;
    plan.feedback = {PlanFeedback{QStringLiteral("swim"), PlanFeedbackKind::busy, now.addDays(-2)}};
    plan.autoNoticeAt = now.addDays(-1);
    plan.dirty = true;
    plan.updatedAt = now;
    QJsonObject json = plan.toJson();
    // Added after toJson because WishPlan has no fields for them. One is plain text and the other
    // a nested object with a list, and the test expects both back in the plan's extra.
    json.insert(QStringLiteral("coachNote"), QStringLiteral("来自新版本"));
    json.insert(QStringLiteral("shareSettings"),
                QJsonObject{{QStringLiteral("public"), false}, {QStringLiteral("viewers"), QJsonArray{1, 2}}});
    return json;
}

// The pointer leads into the state's own list, so use it only until that list changes. It is null
// when no plan has the id.
const WishPlan* planIn(AppState& state, const QString& id)
{
    for (const WishPlan& plan : AppStateTestAccess::wishPlans(state)) {
        if (plan.id == id)
            return &plan;
    }
    return nullptr;
}

} // namespace

class TstWishPlanSync : public QObject {
    Q_OBJECT
private slots:
    void planReadOnAnotherDeviceComparesEqual()
    {
        SyncWorld world;
        auto a = world.device();
        auto b = world.device();

        const QJsonObject written = richPlanJson(world.clock.now());
        const auto plan = WishPlan::fromJson(written);
        QVERIFY(plan);
        // Put straight into the list, so the plan enters the state exactly as it was read.
        // persistAll then saves it before the pass.
        AppStateTestAccess::wishPlans(a->state).append(*plan);
        await(AppStateTestAccess::persistAll(a->state));
        a->passOrFail();

        // The other device pulls it on the next day, which also refreshes its plans for that day.
        world.clock.advanceDays(1);
        b->passOrFail();
        // Shows that the daily refresh did run on this device, so the comparisons below also prove
        // that it left the plan alone.
        QCOMPARE(*b->state.lastWishPlanRefreshDay(), LogicalDay::today());

        const WishPlan* pulled = planIn(b->state, plan->id);
        QVERIFY(pulled);
        QVERIFY(!pulled->dirty);
        WishPlan expected = *plan;
        expected.dirty = false;
        QVERIFY(*pulled == expected);
        // Compared as JSON as well as with ==, so a field that one of the two checks leaves out
        // can still show in the other.
        QCOMPARE(pulled->toJson(), expected.toJson());
        QCOMPARE(pulled->extra.value(u"shareSettings"), written.value(u"shareSettings"));
        QCOMPARE(pulled->extra.value(u"coachNote").toString(), QStringLiteral("来自新版本"));
        QVERIFY(*planIn(a->state, plan->id) == expected); // the push cleared the sender's mark

        // What the second device stored reads back the same after a restart.
        AppState restarted(b->storage);
        await(restarted.load(true));
        QVERIFY(*planIn(restarted, plan->id) == expected);

        // The undo entries survived in a form that still reads.
        const auto undo = PlanUndoEntry::read(pulled->history.last().undo.at(1));
        // Index 1 is the item snapshot, so the entry must hold an item; the entries beside it are
        // of other kinds.
        QVERIFY(undo && undo->item);
        QCOMPARE(undo->item->title, QStringLiteral("办游泳卡"));
    }
};

PLINDO_TEST(TstWishPlanSync)
#include "tst_wish_plan_sync.moc"
