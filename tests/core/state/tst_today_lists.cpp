/*
 * Tests how the lists of today's items hold still for a moment after an item is completed, then
 * catch up with the data. Each test builds its own state with a hand-moved clock, and those that
 * watch the lists change also drive a timer source by hand, so no real time passes. Such a test
 * first calls choose(), completes items through the lists, changes others directly on the state,
 * then calls choose() again to compare order and contents. A completed item lingers for 700 ms and
 * the order stays frozen while any linger runs. The last tests cover the split between plan and
 * own entries, and the counts.
 */
#include "app_state_fixture.h"
#include "fakes/manual_timer_source.h"
#include "state/today_lists.h"
#include "test_registry.h"

using namespace std::chrono_literals;

namespace {

// Monday 10 March 2025, 09:00: four open items of today in a fixed order, an overdue one first.
struct TodayRig : AppStateFixture {
    // Declared before the lists that hold a reference to it, so it is destroyed after them and
    // still exists when they cancel their timers.
    ManualTimerSource timers;
    std::unique_ptr<TodayLists> lists;
    // The comma expression loads the state before the first item is added. Members initialize in
    // declaration order, so this line has to stay ahead of the other items.
    Item late = (loadWithoutSamples(), addAt(QStringLiteral("逾期的"), at(3, 9, 15, 0)));
    Item a = addAt(QStringLiteral("甲"), at(3, 10, 10, 0));
    Item b = addAt(QStringLiteral("乙"), at(3, 10, 11, 0));
    Item c = addAt(QStringLiteral("丙"), at(3, 10, 12, 0));

    // Runs after every member initializer, so the lists are built on a state that already holds
    // the four items.
    TodayRig() { lists = std::make_unique<TodayLists>(*state, timers); }

    // With the same default quadrant, the rig's items differ only in their time. A test that needs
    // one to outrank the others gives it importantUrgent.
    Item addAt(const QString& title, const DateTime& scheduled, Quadrant quadrant = Quadrant::importantNotUrgent)
    {
        NewItemFields fields;
        fields.scheduledAt = scheduled;
        fields.quadrant = quadrant;
        return add(title, fields);
    }

    // Goes through the lists, which is what starts a linger; setting the status on the state
    // directly gives none.
    void complete(const Item& item) { await(lists->complete(item.id)); }
};

} // namespace

// Qt Test runs each private slot as a separate test, and each constructs its own fixture, so no
// items or timers carry over.
class TstTodayLists : public QObject {
    Q_OBJECT
private slots:
    void unfrozenListsFollowTheData()
    {
        TodayRig f;
        const TodayChoice choice = f.lists->choose();
        QCOMPARE(titlesOf(choice.overdue), QStringList{QStringLiteral("逾期的")});
        QCOMPARE(titlesOf(choice.todayList),
                 (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
        QVERIFY(!f.lists->frozen());
    }

    void oneCompletionLingersInItsPlace()
    {
        TodayRig f;
        f.lists->choose();
        // Attached before the completion, so the zero count at 699 ms also shows that completing
        // does not itself emit changed().
        QSignalSpy changed(f.lists.get(), &TodayLists::changed);
        f.complete(f.b);
        QVERIFY(f.lists->frozen());
        QVERIFY(f.lists->isLingering(f.b.id));
        QCOMPARE(f.item(f.b.id).status, ItemStatus::done);

        TodayChoice choice = f.lists->choose();
        QCOMPARE(titlesOf(choice.todayList),
                 (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
        // Only the place is frozen, not the content: the row already carries its new status.
        QCOMPARE(choice.todayList.at(1).status, ItemStatus::done);
        QVERIFY(choice.doneItems.isEmpty()); // not yet among the done ones
        // Four items counting the overdue one, one of them done. The count moves at once, although
        // the item is not yet in doneItems.
        QCOMPARE(choice.counts, (TodayCounts{4, 1}));

        // 699 ms and then 1 ms pin the end of the linger to exactly 700 ms.
        f.timers.advance(699ms);
        QCOMPARE(changed.count(), 0);
        f.timers.advance(1ms);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!f.lists->frozen());
        choice = f.lists->choose();
        QCOMPARE(titlesOf(choice.todayList), (QStringList{QStringLiteral("甲"), QStringLiteral("丙")}));
        QCOMPARE(titlesOf(choice.doneItems), QStringList{QStringLiteral("乙")});
    }

    void twoOverlappingCompletionsKeepTheOrderUntilTheLast()
    {
        TodayRig f;
        f.lists->choose();
        f.complete(f.a);
        f.timers.advance(300ms);
        // The timer source and the clock advance separately. This second gives 丙 a later
        // completion time than 甲, and the done list expected at the end has the later one first.
        f.clock.advanceSecs(1);
        f.complete(f.c);
        // Meanwhile the data would put 乙 first: the frozen order stands.
        await(f.state->setQuadrant(f.b.id, Quadrant::importantUrgent));
        const QStringList frozen{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
        QCOMPARE(titlesOf(f.lists->choose().todayList), frozen);

        // 300 + 400 = 700 ms for 甲, but only 400 ms for 丙, whose linger keeps the lists frozen.
        f.timers.advance(400ms); // 甲's linger ends at 700 ms
        QVERIFY(!f.lists->isLingering(f.a.id));
        QVERIFY(f.lists->frozen());
        QCOMPARE(titlesOf(f.lists->choose().todayList), (QStringList{QStringLiteral("乙"), QStringLiteral("丙")}));

        // Brings 丙 to 400 + 299 = 699 ms, one short of its end.
        f.timers.advance(299ms);
        QVERIFY(f.lists->frozen());
        f.timers.advance(1ms); // 丙's ends 700 ms after its own completion
        QVERIFY(!f.lists->frozen());
        QCOMPARE(f.lists->runningTimers(), 0);
        const TodayChoice choice = f.lists->choose();
        QCOMPARE(titlesOf(choice.todayList), QStringList{QStringLiteral("乙")});
        QCOMPARE(titlesOf(choice.doneItems), (QStringList{QStringLiteral("丙"), QStringLiteral("甲")}));
    }

    void itemAddedWhileFrozenComesLast()
    {
        TodayRig f;
        f.lists->choose();
        f.complete(f.a);
        // Urgent and early: unfrozen it would lead the list.
        f.addAt(QStringLiteral("新来的"), TodayRig::at(3, 10, 9, 30), Quadrant::importantUrgent);
        QCOMPARE(titlesOf(f.lists->choose().todayList), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"),
                                                                     QStringLiteral("丙"), QStringLiteral("新来的")}));
        // With the freeze over, the order follows the data again and the urgent newcomer moves
        // from last to first.
        f.timers.advance(700ms);
        QCOMPARE(f.lists->choose().todayList.first().title, QStringLiteral("新来的"));
    }

    void untickingALingeringItemKeepsItInPlace()
    {
        TodayRig f;
        f.lists->choose();
        f.complete(f.b);
        // Reopened through the state while its linger is still running; when that ends, the item
        // must stay in the list and not move to doneItems.
        await(f.state->toggleDone(f.b.id));
        TodayChoice choice = f.lists->choose();
        QCOMPARE(titlesOf(choice.todayList),
                 (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
        QCOMPARE(choice.todayList.at(1).status, ItemStatus::todo);
        f.timers.advance(700ms);
        choice = f.lists->choose();
        QCOMPARE(titlesOf(choice.todayList),
                 (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
        QVERIFY(choice.doneItems.isEmpty());
    }

    void frozenListsDropDoneAndDeletedItems()
    {
        TodayRig f;
        f.lists->choose();
        // The completed item is the overdue one, so this shows that the overdue list freezes too,
        // while the changes below hit the other list.
        f.complete(f.late);
        // Done elsewhere (not lingering) and deleted items leave the frozen lists at once.
        await(f.state->setStatus(f.a.id, ItemStatus::done));
        await(f.state->deleteItem(f.c.id));
        const TodayChoice choice = f.lists->choose();
        QCOMPARE(titlesOf(choice.overdue), QStringList{QStringLiteral("逾期的")});
        QCOMPARE(titlesOf(choice.todayList), QStringList{QStringLiteral("乙")});
    }

    void manyItemsLeavingWhileFrozen()
    {
        TodayRig f;
        QList<Item> more;
        for (int i = 0; i < 20; ++i)
            more.append(f.addAt(QStringLiteral("事%1").arg(i), TodayRig::at(3, 10, 13, i)));
        f.lists->choose();
        f.complete(f.a);
        // More of them leave the today items than are looked up one by one.
        for (int i = 0; i < 19; ++i)
            await(f.state->setStatus(more.at(i).id, ItemStatus::done));
        // 乙 moves to 12 March and is no longer an item of today, yet it keeps its frozen place
        // because it is neither done nor deleted. Of the twenty added items only 事19 is still
        // open.
        await(f.state->scheduleItem(f.b.id, TodayRig::at(3, 12, 9, 0)));
        QCOMPARE(titlesOf(f.lists->choose().todayList), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"),
                                                                     QStringLiteral("丙"), QStringLiteral("事19")}));
    }

    // Completing sets done: a second tap before the row redraws cannot reopen the item, and restarts its linger.
    void secondCompletionKeepsItDoneAndRestartsTheLinger()
    {
        TodayRig f;
        f.lists->choose();
        f.complete(f.b);
        f.timers.advance(500ms);
        // The first linger would have ended 200 ms from here. Being still lingering 699 ms later,
        // with one timer running, proves that the second completion replaced that timer.
        f.complete(f.b);
        QCOMPARE(f.item(f.b.id).status, ItemStatus::done);
        QCOMPARE(f.lists->runningTimers(), 1);
        f.timers.advance(699ms);
        QVERIFY(f.lists->isLingering(f.b.id));
        f.timers.advance(1ms);
        QVERIFY(!f.lists->frozen());
    }

    void endingCancelsTheLingers()
    {
        TodayRig f;
        f.lists->choose();
        f.complete(f.a);
        f.complete(f.b);
        QCOMPARE(f.timers.pendingCount(), 2);
        // Destroys the lists with two lingers pending. A timer left behind could fire for an
        // object that no longer exists.
        f.lists.reset();
        QCOMPARE(f.timers.pendingCount(), 0);
    }

    void planItemsAndRoutinesAreSplit()
    {
        TodayRig f;
        const LifeGoal wish = await(f.state->addLifeGoal(LifeGoalCategory::health, QStringLiteral("学会游泳")));
        WishPlan plan(QStringLiteral("plan-1"), wish.id, clockNow());
        // Put straight into the state's list, so that the links below name a plan the state holds.
        AppStateTestAccess::wishPlans(*f.state).append(plan);
        ItemChanges link;
        link.planLink = PlanLink(plan.id, wish.id, 0, QStringLiteral("t1"));
        // The rig's copies date from construction; nothing has changed these items since, so
        // writing them back alters only the link.
        await(f.state->updateItem(f.a.copyWith(link)));
        await(f.state->updateItem(f.late.copyWith(link)));
        Routine own(QStringLiteral("r-own"), QStringLiteral("读书"), RecurrenceType::daily, {}, 21, 0, clockNow());
        Routine planned(QStringLiteral("r-plan"), QStringLiteral("游泳"), RecurrenceType::daily, {}, 19, 0, clockNow());
        planned.planLink = PlanLink(plan.id, wish.id, 0, QStringLiteral("r1"));
        await(f.state->addRoutine(own));
        await(f.state->addRoutine(planned));
        await(f.state->toggleRoutineCheckin(QStringLiteral("r-plan")));

        const TodayChoice choice = f.lists->choose();
        // An overdue plan item stays with the overdue ones.
        QCOMPARE(titlesOf(choice.overdue), QStringList{QStringLiteral("逾期的")});
        QCOMPARE(titlesOf(choice.planItems), QStringList{QStringLiteral("甲")});
        QCOMPARE(titlesOf(choice.ownItems), (QStringList{QStringLiteral("乙"), QStringLiteral("丙")}));
        QCOMPARE(choice.planRoutines.size(), 1);
        QCOMPARE(choice.ownRoutines.first().title, QStringLiteral("读书"));
        // Four items plus two routines make six; the one done is the checked-in plan routine.
        QCOMPARE(choice.counts, (TodayCounts{6, 1}));
        QCOMPARE(TodayLists::counts(*f.state), choice.counts);
    }

    void countsAndAllDone()
    {
        // The plain fixture is enough, since counts() is static and works from the state alone.
        AppStateFixture f;
        f.loadWithoutSamples();
        QCOMPARE(TodayLists::counts(*f.state), (TodayCounts{0, 0}));
        // Nothing to do does not count as all done, and the ratio of zero out of zero is 0.0, not
        // a division by zero.
        QVERIFY(!TodayCounts{}.allDone());
        QCOMPARE(TodayCounts{}.ratio(), 0.0);

        NewItemFields fields;
        fields.scheduledAt = AppStateFixture::at(3, 10, 18, 0);
        const Item item = f.add(QStringLiteral("买菜"), fields);
        await(f.state->addRoutine(
            Routine(QStringLiteral("r"), QStringLiteral("散步"), RecurrenceType::daily, {}, 20, 0, clockNow())));
        // One item and one routine weigh the same in the total. Finishing both below gives 2 of 2,
        // a ratio of 1.0.
        QCOMPARE(TodayLists::counts(*f.state), (TodayCounts{2, 0}));
        await(f.state->setStatus(item.id, ItemStatus::done));
        await(f.state->toggleRoutineCheckin(QStringLiteral("r")));
        const TodayCounts counts = TodayLists::counts(*f.state);
        QCOMPARE(counts, (TodayCounts{2, 2}));
        QVERIFY(counts.allDone());
        QCOMPARE(counts.ratio(), 1.0);
    }
};

// Q_OBJECT is used in a .cpp here, so the generated .moc has to be included after the complete
// class.
PLINDO_TEST(TstTodayLists)
#include "tst_today_lists.moc"
