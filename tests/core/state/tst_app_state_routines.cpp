/*
 * Exercises the routine side of AppState: check-ins, today's list, editing, trash and restore,
 * links to wish plans, and a failing save. Each test builds its own AppStateFixture, loads it
 * without samples, moves the fake clock, and awaits each operation before checking results. Checks
 * read three places: the visible lists of the state, the raw lists through AppStateTestAccess,
 * which include trashed records, and the storage behind them. The plan tests depend on addPlan and
 * planRoutineAppStateRoutines using the same plan, wish and task ids.
 */
#include "app_state_fixture.h"
#include "test_registry.h"
#include "utils/ids.h"

#include <QSignalSpy>

namespace {

// Each call makes a fresh id, so a test must keep the routine or its returned copy to address it
// later.
Routine makeRoutineAppStateRoutines(const QString& title, RecurrenceType type, QList<int> weekdays, int hour, int minute)
{
    // Creation lies 30 days back, so createdAt can't be mistaken for the updatedAt stamped during
    // a test.
    return Routine(newUuidV4(), title, type, std::move(weekdays), hour, minute, clockNow().addDays(-30));
}

// Keeps the order of the list, so comparing titles also checks sorting.
QStringList titlesOfAppStateRoutines(const QList<Routine>& routines)
{
    QStringList out;
    for (const Routine& routine : routines)
        out.append(routine.title);
    return out;
}

// A wish with an active plan that owns the task "swim".
void addPlan(AppStateFixture& f, WishPlanStatus status = WishPlanStatus::active)
{
    WishPlan plan(QStringLiteral("plan-1"), QStringLiteral("wish-1"), f.at(3, 1));
    plan.status = status;
    PlanTask task;
    task.key = QStringLiteral("swim");
    task.kind = PlanTaskKind::routine;
    task.title = QStringLiteral("游泳");
    plan.tasks.append(task);
    // Appended straight to the list in memory, with no save. Plans found in storage later were
    // therefore written by the operation under test.
    AppStateTestAccess::wishPlans(*f.state).append(plan);
}

// The link names the plan, wish and task key that addPlan creates. The plan's date window, 1 March
// to 30 April, surrounds the test dates and is what a restore may strip along with the link.
Routine planRoutineAppStateRoutines()
{
    Routine routine = makeRoutineAppStateRoutines(QStringLiteral("游泳"), RecurrenceType::weekly, {2, 4}, 19, 0);
    routine.planLink = PlanLink(QStringLiteral("plan-1"), QStringLiteral("wish-1"), 0, QStringLiteral("swim"));
    routine.activeFrom = QDate(2025, 3, 1);
    routine.activeUntil = QDate(2025, 4, 30);
    return routine;
}

} // namespace

class TstAppStateRoutines : public QObject {
    Q_OBJECT
private slots:
    void storyCheckInAfterMidnight()
    {
        // Given a daily routine and a day that starts at 04:00,
        AppStateFixture f;
        f.loadWithoutSamples();
        // 240 minutes is 4 × 60, so a logical day runs from 04:00 to 04:00.
        LogicalDay::setDayStartMinute(240);
        const Routine routine =
            await(f.state->addRoutine(makeRoutineAppStateRoutines(QStringLiteral("写日记"), RecurrenceType::daily, {}, 23, 0)));

        // when the user checks it in at 01:00 on Tuesday,
        f.clock.set(f.at(3, 11, 1));
        // The spy and the epoch are taken after the routine was added, so the counts below belong
        // to the check-in alone.
        QSignalSpy changed(f.state.get(), &AppState::changed);
        const int epoch = f.state->localChangeEpoch();
        await(f.state->toggleRoutineCheckin(routine.id));

        // then it counts for Monday until 04:00, and the sync side has a dirty check-in to push.
        const QString key = u"2025-03-10|" + routine.id;
        // The key is the logical day, a bar and the routine id. 01:00 on 11 March is before 04:00,
        // so the day part is still 2025-03-10.
        QVERIFY(f.state->routineCheckins().contains(key));
        QVERIFY(f.state->isRoutineDoneToday(routine.id));
        QVERIFY(f.state->isRoutineDoneOn(routine.id, QDate(2025, 3, 10)));
        // The lookup goes by logical day, but the time returned is the real moment, on the 11th.
        QCOMPARE(f.state->routineDoneAt(routine.id, QDate(2025, 3, 10)), OptDateTime(f.at(3, 11, 1)));
        QVERIFY(f.state->routineCheckinSync().contains(key));
        QCOMPARE(f.state->routineCheckinSync().find(key).value().deleted, false);
        QVERIFY(f.state->routineCheckinSync().find(key).value().dirty);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.state->localChangeEpoch(), epoch + 1);
        // 04:00 itself already belongs to the new day: the check-in stays on the 10th and today
        // becomes the 11th.
        f.clock.set(f.at(3, 11, 4));
        QVERIFY(!f.state->isRoutineDoneToday(routine.id));

        // A later start reads the same check-in.
        f.restart();
        QVERIFY(f.state->isRoutineDoneOn(routine.id, QDate(2025, 3, 10)));
        QCOMPARE(f.state->routineDoneAt(routine.id, QDate(2025, 3, 10)), OptDateTime(f.at(3, 11, 1)));
    }

    void togglingTwiceLeavesADirtyDeletion()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // Any id is accepted, even one no routine has.
        const QString id = QStringLiteral("no-such-routine");
        await(f.state->toggleRoutineCheckin(id));
        // Moves the clock so that the updatedAt checked below can only come from the second
        // toggle.
        f.clock.advanceMinutes(5);
        await(f.state->toggleRoutineCheckin(id));

        const QString key = u"2025-03-10|" + id;
        QVERIFY(!f.state->routineCheckins().contains(key));
        QVERIFY(!f.state->routineCheckinTimes().contains(key));
        // The check-in and its time are gone, yet the sync entry stays as a deletion. Without it
        // there would be nothing to tell the sync side that the check-in was undone.
        QVERIFY(f.state->routineCheckinSync().contains(key));
        const CheckinSync sync = f.state->routineCheckinSync().find(key).value();
        QVERIFY(sync.deleted);
        QVERIFY(sync.dirty);
        QCOMPARE(sync.updatedAt, f.clock.now());
        QVERIFY(!f.state->isRoutineDoneToday(id));
        QVERIFY(!f.state->routineDoneAt(id, QDate(2025, 3, 10)));
    }

    void todayRoutinesAndTheirDoneCount()
    {
        // Monday 10 March.
        AppStateFixture f;
        f.loadWithoutSamples();
        const Routine evening =
            await(f.state->addRoutine(makeRoutineAppStateRoutines(QStringLiteral("晚"), RecurrenceType::daily, {}, 21, 0)));
        const Routine morning =
            await(f.state->addRoutine(makeRoutineAppStateRoutines(QStringLiteral("早"), RecurrenceType::weekly, {1, 3}, 7, 0)));
        const Routine tuesday =
            await(f.state->addRoutine(makeRoutineAppStateRoutines(QStringLiteral("周二"), RecurrenceType::weekly, {2}, 8, 0)));
        Routine monthly = makeRoutineAppStateRoutines(QStringLiteral("每月十号"), RecurrenceType::monthly, {}, 12, 0);
        monthly.monthDay = 10;
        await(f.state->addRoutine(monthly));
        const Routine off =
            await(f.state->addRoutine(makeRoutineAppStateRoutines(QStringLiteral("停用"), RecurrenceType::daily, {}, 9, 0)));
        // Checked in before it is switched off, so the last line of this test can show that the
        // check-in survives.
        await(f.state->toggleRoutineCheckin(off.id));
        await(f.state->toggleRoutine(off.id));
        Routine ended = makeRoutineAppStateRoutines(QStringLiteral("结束了"), RecurrenceType::daily, {}, 10, 0);
        // The last active day is yesterday, so the routine is still stored but no longer falls on
        // today.
        ended.activeUntil = QDate(2025, 3, 9);
        await(f.state->addRoutine(ended));

        // Sorted by time of day, 07:00, 12:00, 21:00, although the evening one was added first.
        // Left out are the Tuesday routine, the disabled one and the ended one.
        QCOMPARE(titlesOfAppStateRoutines(f.state->todayRoutines()), (QStringList{"早", "每月十号", "晚"}));
        // routines() does not filter by day, so the disabled and ended routines count here too.
        QCOMPARE(f.state->routines().size(), 6);

        await(f.state->toggleRoutineCheckin(evening.id));
        await(f.state->toggleRoutineCheckin(tuesday.id)); // does not fall on today
        // Three check-ins exist for today by now, but those of the disabled and the Tuesday
        // routine don't count, as neither is in today's list.
        QCOMPARE(f.state->todayRoutineDoneCount(), 1);
        await(f.state->toggleRoutineCheckin(morning.id));
        QCOMPARE(f.state->todayRoutineDoneCount(), 2);
        // Switching a routine off keeps its check-ins.
        QVERIFY(f.state->isRoutineDoneToday(off.id));
    }

    void addUpdateToggleDeleteRestore()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        QSignalSpy changed(f.state.get(), &AppState::changed);
        Routine given = makeRoutineAppStateRoutines(QStringLiteral("冥想"), RecurrenceType::daily, {}, 7, 0);
        const DateTime createdAt = given.createdAt;

        // The clock moves before each change, so updatedAt equals now only if that very step
        // stamped it.
        f.clock.advanceMinutes(1);
        const Routine added = await(f.state->addRoutine(given));
        QCOMPARE(added.id, given.id);
        QCOMPARE(added.createdAt, createdAt);
        QCOMPARE(added.updatedAt, f.clock.now());
        QVERIFY(added.dirty);
        QCOMPARE(await(f.storage->loadRoutines()).size(), 1);
        QCOMPARE(changed.count(), 1);

        f.clock.advanceMinutes(1);
        Routine edited = added;
        edited.title = QStringLiteral("冥想十分钟");
        // Cleared on purpose: updateRoutine must set dirty itself and not take the caller's value.
        edited.dirty = false;
        await(f.state->updateRoutine(edited));
        QCOMPARE(f.state->routines().first().title, QStringLiteral("冥想十分钟"));
        QCOMPARE(f.state->routines().first().updatedAt, f.clock.now());
        QVERIFY(f.state->routines().first().dirty);

        f.clock.advanceMinutes(1);
        await(f.state->toggleRoutine(added.id));
        QVERIFY(!f.state->routines().first().enabled);
        QCOMPARE(f.state->routines().first().updatedAt, f.clock.now());

        f.clock.advanceMinutes(1);
        const auto deleted = await(f.state->deleteRoutine(added.id));
        QVERIFY(deleted);
        QCOMPARE(deleted->deletedAt, OptDateTime(f.clock.now()));
        QCOMPARE(deleted->updatedAt, f.clock.now());
        // Deleting only sets deletedAt. The record leaves the visible list but stays in storage,
        // which is what makes a restore possible.
        QVERIFY(f.state->routines().isEmpty());
        QVERIFY(await(f.storage->loadRoutines()).first().deletedAt);
        // Operations by id see only visible routines; the update still reaches the trashed one.
        QVERIFY(!await(f.state->deleteRoutine(added.id)));
        await(f.state->toggleRoutine(added.id));
        // The routine was switched off before it was deleted. Had the toggle reached the trash,
        // enabled would be true again.
        QVERIFY(!AppStateTestAccess::routines(*f.state).first().enabled);
        Routine inTrash = AppStateTestAccess::routines(*f.state).first();
        inTrash.title = QStringLiteral("在回收站里改名");
        await(f.state->updateRoutine(inTrash));
        QCOMPARE(AppStateTestAccess::routines(*f.state).first().title, QStringLiteral("在回收站里改名"));
        QVERIFY(AppStateTestAccess::routines(*f.state).first().deletedAt);

        f.clock.advanceMinutes(1);
        // The copy passed in still has the title from before the rename in the trash, so the
        // result shows which of the two wins.
        await(f.state->restoreRoutine(*deleted));
        QCOMPARE(f.state->routines().size(), 1);
        // The stored record comes back, not the copy the undo bar held.
        QCOMPARE(f.state->routines().first().title, QStringLiteral("在回收站里改名"));
        QCOMPARE(f.state->routines().first().updatedAt, f.clock.now());

        // Restoring what is visible does nothing at all.
        const int epoch = f.state->localChangeEpoch();
        const int signals_ = int(changed.count());
        await(f.state->restoreRoutine(*deleted));
        QCOMPARE(f.state->localChangeEpoch(), epoch);
        QCOMPARE(changed.count(), signals_);

        // Unknown ids change nothing.
        await(f.state->updateRoutine(makeRoutineAppStateRoutines(QStringLiteral("陌生"), RecurrenceType::daily, {}, 7, 0)));
        await(f.state->toggleRoutine(QStringLiteral("nope")));
        QCOMPARE(f.state->localChangeEpoch(), epoch);
        // The raw list includes trashed records, so this also shows that updating an unknown
        // routine doesn't insert it.
        QCOMPARE(AppStateTestAccess::routines(*f.state).size(), 1);
    }

    void restoreOfARoutineNoLongerStoredAppendsIt()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Routine trashed = makeRoutineAppStateRoutines(QStringLiteral("来自回收站"), RecurrenceType::daily, {}, 7, 0);
        trashed.deletedAt = f.at(3, 1);
        // No stored record has this id, so the given copy itself is added, with deletedAt cleared,
        // dirty set and updatedAt stamped now.
        await(f.state->restoreRoutine(trashed));
        const QList<Routine> routines = f.state->routines();
        QCOMPARE(routines.size(), 1);
        QVERIFY(!routines.first().deletedAt);
        QVERIFY(routines.first().dirty);
        QCOMPARE(routines.first().updatedAt, f.clock.now());
    }

    void restoredPlanRoutineKeepsItsPlanOnlyWhileThePlanOwnsIt_data()
    {
        // The status travels as an int so that -1 can stand beside the enum values. The test adds
        // a plan only for values from 0 up.
        QTest::addColumn<int>("status"); // -1: no plan at all
        QTest::addColumn<bool>("keepsLink");
        QTest::addRow("active plan") << int(WishPlanStatus::active) << true;
        QTest::addRow("paused plan") << int(WishPlanStatus::paused) << true;
        QTest::addRow("abandoned plan") << int(WishPlanStatus::abandoned) << false;
        QTest::addRow("completed plan") << int(WishPlanStatus::completed) << false;
        QTest::addRow("plan gone") << -1 << false;
    }
    void restoredPlanRoutineKeepsItsPlanOnlyWhileThePlanOwnsIt()
    {
        QFETCH(int, status);
        QFETCH(bool, keepsLink);
        AppStateFixture f;
        f.loadWithoutSamples();
        if (status >= 0)
            addPlan(f, WishPlanStatus(status));
        const Routine added = await(f.state->addRoutine(planRoutineAppStateRoutines()));
        const auto deleted = await(f.state->deleteRoutine(added.id));
        await(f.state->restoreRoutine(*deleted));
        const Routine restored = f.state->routines().first();
        // The link and both dates stay or go together. When the plan no longer owns the routine,
        // it comes back as an ordinary one without a date window.
        QCOMPARE(restored.planLink.has_value(), keepsLink);
        QCOMPARE(restored.activeFrom.has_value(), keepsLink);
        QCOMPARE(restored.activeUntil.has_value(), keepsLink);
    }

    void editingAPlanRoutine()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        addPlan(f);
        const Routine added = await(f.state->addRoutine(planRoutineAppStateRoutines()));

        // A new title renames the plan's task and saves the plans; the timing is untouched, so not edited.
        Routine renamed = added;
        renamed.title = QStringLiteral("自由泳");
        await(f.state->updateRoutine(renamed));
        QVERIFY(!f.state->routines().first().planLink->edited);
        QCOMPARE(await(f.storage->loadWishPlans()).first().tasks.first().title, QStringLiteral("自由泳"));
        QVERIFY(AppStateTestAccess::wishPlans(*f.state).first().dirty);

        // A new weekday list marks the routine as edited by the user.
        Routine retimed = f.state->routines().first();
        retimed.weekdays = {2, 5};
        await(f.state->updateRoutine(retimed));
        QVERIFY(f.state->routines().first().planLink->edited);
    }

    void failedSaveReachesTheCallerBeforeTheNotification()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const Routine added =
            await(f.state->addRoutine(makeRoutineAppStateRoutines(QStringLiteral("早睡"), RecurrenceType::daily, {}, 22, 0)));
        QSignalSpy changed(f.state.get(), &AppState::changed);
        // Set after the routine was stored, so only the save made by the toggle fails.
        f.failing.failingKeys.insert(QStringLiteral("routines_v1"));
        // runTask hands back the error as a result, where the other tests use await for operations
        // expected to succeed.
        QVERIFY(!runTask(f.state->toggleRoutine(added.id)).ok());
        // A failed save isn't rolled back: memory holds the switched-off routine while storage,
        // read below, still has it enabled. The changed signal is not sent, so the caller learns
        // of the failure first.
        QVERIFY(!f.state->routines().first().enabled);
        QCOMPARE(changed.count(), 0);
        QVERIFY(await(f.storage->loadRoutines()).first().enabled);
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
PLINDO_TEST(TstAppStateRoutines)
#include "tst_app_state_routines.moc"
