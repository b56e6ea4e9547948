/*
 * Checks how AppState finds the plan and wish behind an item's or routine's link, how it sorts
 * open plan tasks, what asking plans for their items costs, and what pausing a plan changes. Each
 * test builds its own PlanFixture with one wish in it. Plans go straight into the state's list
 * through AppStateTestAccess, while most items go through awaited calls of the state, so each step
 * sees the result of the one before.
 */
#include "app_state_fixture.h"
#include "test_registry.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <limits>

namespace {

// A state holding one wish with a plan of the given status, its container item, and a plan routine.
struct PlanFixture : AppStateFixture {
    QString wishId;

    // The wish comes first because addPlan and addLinked both write wishId into what they build.
    PlanFixture()
    {
        loadWithoutSamples();
        wishId = await(state->addLifeGoal(LifeGoalCategory::learning, QStringLiteral("学日语"))).id;
    }

    // Puts the plan directly into the state's list, without an awaited call. The returned
    // reference points into that list, so use it at once, as lookups() does to set deletedAt; the
    // next append may move the elements and leave it dangling.
    WishPlan& addPlan(const QString& id, WishPlanStatus status)
    {
        WishPlan plan(id, wishId, clock.now());
        plan.status = status;
        AppStateTestAccess::wishPlans(*state).append(plan);
        return AppStateTestAccess::wishPlans(*state).last();
    }

    // Works in two steps, since add takes just a title and NewItemFields: the item is created
    // first, then given its link and stored again with updateItem. The link's phase is 0 for each
    // item made here.
    Item addLinked(const QString& title, const QString& planId, const QString& taskKey, NewItemFields fields = {})
    {
        Item item = add(title, fields);
        item.planLink = PlanLink(planId, wishId, 0, taskKey);
        await(state->updateItem(item));
        // Reads the item back by id, so the caller gets what the state holds after the update and
        // not the local copy. The this-> is needed because the local variable hides the method of
        // the same name.
        return this->item(item.id);
    }
};

} // namespace

class TstAppStatePlanLookups : public QObject {
    Q_OBJECT
private slots:
    void lookups()
    {
        PlanFixture f;
        f.addPlan(QStringLiteral("live"), WishPlanStatus::active);
        // The plan stays in the list and is just marked as deleted, so a lookup that compared ids
        // alone would still find it.
        f.addPlan(QStringLiteral("gone"), WishPlanStatus::active).deletedAt = f.clock.now();
        // The container has the same plan and wish ids as the task below. The key "_project" alone
        // tells them apart, which is why isPlanTaskItem must look at the key as well as the plan.
        const Item container = f.addLinked(QStringLiteral("学日语"), QStringLiteral("live"), QStringLiteral("_project"));
        const Item task = f.addLinked(QStringLiteral("背五十音"), QStringLiteral("live"), QStringLiteral("t1"));
        const Item orphan = f.addLinked(QStringLiteral("旧任务"), QStringLiteral("gone"), QStringLiteral("t1"));
        const Item plain = f.add(QStringLiteral("普通事"));

        QCOMPARE(f.state->planOf(task.planLink)->id, QStringLiteral("live"));
        QVERIFY(!f.state->planOf(orphan.planLink));
        QVERIFY(!f.state->planOf(std::nullopt));
        QCOMPARE(f.state->wishOfPlan(*f.state->planOf(task.planLink))->title, QStringLiteral("学日语"));
        QVERIFY(f.state->isPlanTaskItem(task));
        QVERIFY(!f.state->isPlanTaskItem(container));
        QVERIFY(!f.state->isPlanTaskItem(orphan));
        QVERIFY(!f.state->isPlanTaskItem(plain));

        // This routine is never added to the state: isPlanRoutine judges the object it is given,
        // by its link. The same object is tried with no link, with a link to a live plan and with
        // one to a deleted plan.
        Routine routine(QStringLiteral("r1"), QStringLiteral("听力"), RecurrenceType::daily, {}, 8, 0, f.clock.now());
        QVERIFY(!f.state->isPlanRoutine(routine));
        routine.planLink = PlanLink(QStringLiteral("live"), f.wishId, 0, QStringLiteral("r1"));
        QVERIFY(f.state->isPlanRoutine(routine));
        routine.planLink = PlanLink(QStringLiteral("gone"), f.wishId, 0, QStringLiteral("r1"));
        QVERIFY(!f.state->isPlanRoutine(routine));

        // Deleting the wish leaves the plan itself findable, so planOf can still be dereferenced
        // below, but wishOfPlan no longer returns the deleted wish.
        await(f.state->deleteLifeGoal(f.wishId));
        QVERIFY(!f.state->wishOfPlan(*f.state->planOf(task.planLink)));
    }

    void openPlanTaskItemsByTime()
    {
        PlanFixture f;
        f.addPlan(QStringLiteral("active"), WishPlanStatus::active);
        f.addPlan(QStringLiteral("paused"), WishPlanStatus::paused);
        f.addPlan(QStringLiteral("done"), WishPlanStatus::completed);
        NewItemFields undated;
        NewItemFields late;
        late.scheduledAt = AppStateFixture::at(3, 20, 9, 0);
        NewItemFields early;
        early.deadline = AppStateFixture::at(3, 12, 18, 0);
        NewItemFields middle;
        middle.scheduledAt = AppStateFixture::at(3, 15, 9, 0);
        middle.deadline = AppStateFixture::at(3, 11, 18, 0); // the schedule counts first
        f.addLinked(QStringLiteral("无时间"), QStringLiteral("active"), QStringLiteral("a"), undated);
        f.addLinked(QStringLiteral("晚"), QStringLiteral("paused"), QStringLiteral("b"), late);
        f.addLinked(QStringLiteral("早"), QStringLiteral("active"), QStringLiteral("c"), early);
        f.addLinked(QStringLiteral("中"), QStringLiteral("active"), QStringLiteral("d"), middle);
        f.addLinked(QStringLiteral("已完成计划的"), QStringLiteral("done"), QStringLiteral("e"), early);
        f.addLinked(QStringLiteral("容器"), QStringLiteral("active"), QStringLiteral("_project"), early);
        // Has the same deadline as the first item in the expected list, so it would show up there
        // if finished items were not left out.
        const Item finished = f.addLinked(QStringLiteral("做完了"), QStringLiteral("active"), QStringLiteral("f"), early);
        await(f.state->toggleDone(finished.id));

        // Sorted by 12 March 18:00, 15 March 09:00, 20 March 09:00, then the item without a time.
        // Had the deadline of 11 March counted for the third of these to be added, it would have
        // come first. The paused plan's item is listed; the completed plan's item, the container
        // and the finished item are not.
        QCOMPARE(titlesOf(f.state->openPlanTaskItems()),
                 (QStringList{QStringLiteral("早"), QStringLiteral("中"), QStringLiteral("晚"), QStringLiteral("无时间")}));
    }

    // Asking every plan for its items, as Today's reviews and the wishes' cards do, reads the item list
    // once, not once per plan: two hundred plans over twenty thousand items answer in less time than ten
    // passes over the items take.
    void everyPlanAskedReadsTheItemsOnce()
    {
        PlanFixture f;
        constexpr int kPlans = 200;
        constexpr int kItems = 20'000;
        QStringList plans;
        for (int p = 0; p < kPlans; ++p) {
            plans.append(QStringLiteral("plan%1").arg(p));
            f.addPlan(plans.last(), WishPlanStatus::active);
        }
        // Items are appended to the list itself, which spares twenty thousand awaited add calls.
        QList<Item>& items = AppStateTestAccess::items(*f.state);
        const DateTime at = f.clock.now();
        for (int i = 0; i < kItems; ++i) {
            Item item(QStringLiteral("i%1").arg(i), QStringLiteral("事项 %1").arg(i), at, at);
            // Links every 50th item, 400 in all. i / 50 runs from 0 to 399, and the remainder by
            // 200 gives each plan two items: plan 1 gets items 50 (50 / 50 = 1) and 10050 (201 %
            // 200 = 1).
            if (i % 50 == 0)
                item.planLink = PlanLink(plans.at(i / 50 % kPlans), f.wishId, 0, QStringLiteral("t%1").arg(i));
            items.append(item);
        }
        const auto askEveryPlan = [&] {
            qsizetype found = 0;
            for (const QString& plan : std::as_const(plans))
                found += f.state->planItems(plan).size();
            return found;
        };
        // Asked once before any timing, so a cost paid just on the first call falls outside the
        // measured runs.
        QCOMPARE(askEveryPlan(), kItems / 50);
        // Returns the shortest of three runs in nanoseconds, since other load on the machine can
        // make a run slower but not faster. Starting from the largest double lets the first run
        // replace it.
        const auto fastest = [](const std::function<void()>& run) {
            double best = std::numeric_limits<double>::max();
            for (int k = 0; k < 3; ++k) {
                QElapsedTimer timer;
                timer.start();
                run();
                best = std::min(best, double(timer.nsecsElapsed()));
            }
            return best;
        };
        // What one pass over the items costs, reading what the plans' lookup reads of each.
        const double pass = fastest([&] {
            qsizetype linked = 0;
            for (const Item& item : AppStateTestAccess::itemList(*f.state))
                linked += !item.deletedAt && item.planLink ? 1 : 0;
            // Comparing the count also makes use of the loop's result, so the compiler can't drop
            // the loop that is being timed.
            QCOMPARE(linked, kItems / 50);
        });
        const double everyPlan = fastest([&] { QCOMPARE(askEveryPlan(), kItems / 50); });
        // The limit is relative to one pass on the same machine, so it doesn't depend on the
        // machine's speed. Scanning the list once per plan would take around 200 passes, far above
        // the limit of 10.
        QVERIFY2(everyPlan < 10 * pass, qPrintable(QStringLiteral("%1 passes").arg(everyPlan / pass)));
        QCOMPARE(titlesOf(f.state->planItems(plans.at(1))),
                 (QStringList{QStringLiteral("事项 50"), QStringLiteral("事项 10050")}));
    }

    void pauseOnlyAnActivePlan()
    {
        PlanFixture f;
        LogicalDay::setDayStartMinute(120);
        f.clock.set(AppStateFixture::at(3, 11, 1, 0)); // still the logical 10 March
        f.addPlan(QStringLiteral("p"), WishPlanStatus::active);
        Routine routine(QStringLiteral("r1"), QStringLiteral("听力"), RecurrenceType::daily, {}, 8, 0, f.clock.now());
        routine.planLink = PlanLink(QStringLiteral("p"), f.wishId, 0, QStringLiteral("r1"));
        routine.enabled = true;
        await(f.state->addRoutine(routine));
        // Has no plan link, so it shows that pausing switches off the plan's routine and leaves
        // the user's own one running.
        Routine own(QStringLiteral("r2"), QStringLiteral("跑步"), RecurrenceType::daily, {}, 7, 0, f.clock.now());
        own.enabled = true;
        await(f.state->addRoutine(own));
        // Created after the setup, so the signals from adding the routines are not counted. The
        // plan and its routine change together under a single signal.
        QSignalSpy changed(f.state.get(), &AppState::changed);

        await(f.state->pauseWishPlan(QStringLiteral("p")));
        QCOMPARE(changed.count(), 1);
        WishPlan plan = AppStateTestAccess::wishPlans(*f.state).first();
        QCOMPARE(plan.status, WishPlanStatus::paused);
        QCOMPARE(plan.pauses.size(), 1);
        // With the day starting 120 minutes after midnight, 01:00 on 11 March still belongs to 10
        // March. Taking the calendar date would give the 11th here.
        QCOMPARE(plan.pauses.first().from, QDate(2025, 3, 10));
        QVERIFY(plan.dirty);
        QCOMPARE(plan.updatedAt, f.clock.now());
        QVERIFY(!AppStateTestAccess::routines(*f.state).at(0).enabled);
        QVERIFY(AppStateTestAccess::routines(*f.state).at(0).dirty);
        QVERIFY(AppStateTestAccess::routines(*f.state).at(1).enabled);

        // Stored: a later start reads the paused plan and the switched-off routine.
        f.restart();
        QCOMPARE(AppStateTestAccess::wishPlans(*f.state).first().status, WishPlanStatus::paused);
        QVERIFY(!f.state->routines().first().enabled);

        // Neither a paused nor an unknown plan changes.
        QSignalSpy again(f.state.get(), &AppState::changed);
        await(f.state->pauseWishPlan(QStringLiteral("p")));
        await(f.state->pauseWishPlan(QStringLiteral("nope")));
        QCOMPARE(again.count(), 0);
        // A second pause must not add another entry, or the same days would be recorded as paused
        // twice.
        QCOMPARE(AppStateTestAccess::wishPlans(*f.state).first().pauses.size(), 1);
    }
};

PLINDO_TEST(TstAppStatePlanLookups)
#include "tst_app_state_plan_lookups.moc"
