/*
 * Exercises plan adoption and later draft changes through AppState, checking both the stored plan
 * and the items and routines made from it. The helpers build drafts with fixed defaults, adopt
 * them for a wish, and read entries back through the task key in their plan link. A test adopts a
 * draft first, then may apply a second one to the same plan id and reload the plan, since the
 * WishPlan returned by adoption is a copy that later calls don't update. Undo data is checked by
 * its shape and order, and dates are measured against the fixture's fake clock.
 */
#include "app_state_fixture.h"
#include "models/wish_plan_undo.h"
#include "test_registry.h"

#include <algorithm>

namespace {

// Phase indexes count from zero while the title counts from one, so index 0 gives 阶段1. Both days
// belong to the phase.
PlanPhase phaseAppStatePlanAdopt(int index, QDate start, QDate end)
{
    return PlanPhase{index, QStringLiteral("阶段%1").arg(index + 1), QString(), start, end};
}

// Builds a weekly routine task. Leaving weekdays empty hands the choice of day to adoption. The
// "30 分钟" in the title is fixed text that doesn't follow the minutes argument, so a test wanting
// another length sets title and minutes together, as the 40 minute run does further down.
PlanDraftTask routineTask(const QString& key, int phaseIndex, QList<int> weekdays = {}, QTime time = QTime(20, 0),
                          int minutes = 30)
{
    PlanDraftTask task;
    task.key = key;
    task.kind = PlanTaskKind::routine;
    task.phase = phaseIndex;
    task.title = key + QStringLiteral(" 30 分钟");
    task.minutes = minutes;
    task.recurrence = RecurrenceType::weekly;
    task.weekdays = std::move(weekdays);
    task.time = time;
    return task;
}

// Builds a one-off task whose title equals its key. Without a date, the phase decides the day: its
// end for a milestone, its start for an ordinary item. The time matters only for scheduled items,
// as a milestone's deadline falls at 23:59.
PlanDraftTask itemTask(const QString& key, int phaseIndex, std::optional<QDate> date = std::nullopt,
                       bool milestone = false, QTime time = QTime(20, 0))
{
    PlanDraftTask task;
    task.key = key;
    task.kind = PlanTaskKind::item;
    task.phase = phaseIndex;
    task.title = key;
    task.date = date;
    task.milestone = milestone;
    task.time = time;
    return task;
}

// The default title matters beyond the wish itself: the adoption test expects the plan's container
// item to carry the same text.
LifeGoal addWish(AppStateFixture& f, const QString& title = QStringLiteral("学会游泳"))
{
    return await(f.state->addLifeGoal(LifeGoalCategory::health, title));
}

// Adopts a draft with one fixed answer, one preferred time and a weekly budget of 120 minutes,
// which tests compare against later. The draft needs at least one phase, because the date range is
// seeded from the first.
WishPlan adopt(AppStateFixture& f, const LifeGoal& wish, const PlanDraft& draft)
{
    QDate start = draft.phases.first().start;
    QDate end = draft.phases.first().end;
    // Phases may be listed in any order, so the range spans them all. With 1 to 30 April listed
    // before 5 to 31 March, start moves back to 5 March and end stays 30 April. Inside the loop
    // the variable hides the function of the same name.
    for (const PlanPhase& phaseAppStatePlanAdopt : draft.phases) {
        start = std::min(start, phaseAppStatePlanAdopt.start);
        end = std::max(end, phaseAppStatePlanAdopt.end);
    }
    return await(f.state->adoptWishPlan({PlanAnswer{QStringLiteral("水平？"), QStringLiteral("零基础")}}, draft,
                                        {QStringLiteral("evening")}, start, end, 120, wish));
}

// Finds an item by its task key, not its title, so it still works after a title was trimmed or
// changed. The link is read without a check, which relies on planItems returning linked items
// only. The result is a copy and empty when no key matches.
std::optional<Item> entryItem(AppStateFixture& f, const WishPlan& plan, const QString& key)
{
    for (const Item& item : f.state->planItems(plan.id)) {
        if (item.planLink->taskKey == key)
            return item;
    }
    return std::nullopt;
}

// The same lookup for routines. A routine moved to the trash is no longer found here, which the
// tests use to prove a removal.
std::optional<Routine> entryRoutine(AppStateFixture& f, const WishPlan& plan, const QString& key)
{
    for (const Routine& routine : f.state->planRoutines(plan.id)) {
        if (routine.planLink->taskKey == key)
            return routine;
    }
    return std::nullopt;
}

// Keeps the plan's own order, so comparing the result checks the sequence of tasks as well as
// their presence.
QStringList keysOf(const WishPlan& plan)
{
    QStringList out;
    for (const PlanTask& task : plan.tasks)
        out.append(task.key);
    return out;
}

// How each undo entry reads back: "plan", "item"/"routine" snapshots by title, "+item"/"+routine" created.
QStringList undoShape(const PlanRevision& revision)
{
    QStringList out;
    for (const QJsonObject& json : revision.undo) {
        // Entries are stored as JSON and must be parsed first; one that can't be read shows as "?"
        // rather than being dropped, so positions still match the stored list. The created case is
        // decided before the last branch, which needs an item or routine snapshot to take a title
        // from.
        const auto entry = PlanUndoEntry::read(json);
        if (!entry)
            out.append(QStringLiteral("?"));
        else if (entry->entity == PlanUndoEntity::plan)
            out.append(QStringLiteral("plan"));
        else if (entry->created)
            out.append(u"+" + enumName(entry->entity));
        else
            out.append(enumName(entry->entity) + u":" + (entry->item ? entry->item->title : entry->routine->title));
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a separate test. Each builds its own fixture, so no plan,
// clock change or reminder carries over to the next.
class TstAppStatePlanAdopt : public QObject {
    Q_OBJECT
private slots:
    // Adopts one draft that mixes routines, a milestone, dated and undated items and an unknown
    // phase, then follows each task into the entry, reminder and stored form it produces.
    void adoptionCreatesEntriesForEveryTask()
    {
        AppStateFixture f; // Monday 10 March 2025
        f.loadWithoutSamples();
        const LifeGoal wish = addWish(f);
        PlanDraft draft;
        draft.summary = QStringLiteral("先适应水，再学换气");
        // Listed out of order: adoption sorts them by index.
        draft.phases = {phaseAppStatePlanAdopt(1, QDate(2025, 4, 1), QDate(2025, 4, 30)),
                        phaseAppStatePlanAdopt(0, QDate(2025, 3, 5), QDate(2025, 3, 31))};
        // Its own date and a time other than the 20:00 default show that both reach the scheduled
        // item. The padded title below must be trimmed in the plan and in the item alike.
        PlanDraftTask trimmed = itemTask(QStringLiteral("kit"), 0, QDate(2025, 3, 20), false, QTime(8, 15));
        trimmed.title = QStringLiteral("  买泳镜 ");
        // Each task covers one rule: no weekdays, unsorted and repeated weekdays, a milestone
        // without a date, a phase index that doesn't exist, and surrounding spaces in a title.
        draft.tasks = {routineTask(QStringLiteral("wed"), 0),
                       routineTask(QStringLiteral("later"), 1, {5, 1, 5}, QTime(7, 30)),
                       itemTask(QStringLiteral("goal"), 1, std::nullopt, true),
                       itemTask(QStringLiteral("lost"), 7, std::nullopt, false, QTime(19, 30)), trimmed};

        const WishPlan plan = adopt(f, wish, draft);

        QCOMPARE(plan.wishId, wish.id);
        QCOMPARE(plan.status, WishPlanStatus::active);
        QCOMPARE(plan.version, 1);
        QCOMPARE(plan.phases.first().index, 0);
        QCOMPARE(plan.summary, draft.summary);
        QCOMPARE(plan.startDate, QDate(2025, 3, 5));
        QCOMPARE(plan.targetDate, QDate(2025, 4, 30));
        QCOMPARE(plan.weeklyBudgetMinutes, 120);
        QCOMPARE(plan.answers.size(), 1);
        // Today, 10 March, lies within 5 to 31 March, so the phase with index 0 is already active.
        QCOMPARE(plan.activatedPhase, 0);
        QVERIFY(plan.dirty);
        QCOMPARE(plan.history.size(), 1);
        QCOMPARE(plan.history[0].reason, QStringLiteral("created"));
        // Counts the draft's tasks only; the container item created alongside them isn't one of
        // the 5.
        QCOMPARE(plan.history[0].summary, QStringLiteral("2 个阶段、5 件事"));
        QVERIFY(plan.history[0].undo.isEmpty());
        QCOMPARE(keysOf(plan), (QStringList{"wed", "later", "goal", "lost", "kit"}));
        QCOMPARE(plan.taskByKey(u"lost")->phase, 0); // no phase 7: the first phase
        QCOMPARE(plan.taskByKey(u"kit")->title, QStringLiteral("买泳镜"));
        QVERIFY(plan.taskByKey(u"goal")->milestone);

        // One container item titled like the wish, holding every plan item.
        const Item project = *entryItem(f, plan, QStringLiteral("_project"));
        QCOMPARE(project.title, QStringLiteral("学会游泳"));
        QVERIFY(!project.parentId);
        QCOMPARE(project.quadrant, Quadrant::importantNotUrgent);
        // The container plus goal, lost and kit. The two routines are counted separately.
        QCOMPARE(f.state->planItems(plan.id).size(), 4);
        const Item goal = *entryItem(f, plan, QStringLiteral("goal"));
        QCOMPARE(goal.parentId, project.id);
        // A milestone without a date is due at the end of its phase's last day and gets no
        // scheduled time.
        QCOMPARE(goal.deadline, FakeClock::at(2025, 4, 30, 23, 59));
        QVERIFY(!goal.scheduledAt);
        const Item lost = *entryItem(f, plan, QStringLiteral("lost"));
        // An undated ordinary item lands on the first day of its phase at the task's own time,
        // here 5 March at 19:30.
        QCOMPARE(lost.scheduledAt, FakeClock::at(2025, 3, 5, 19, 30));
        QVERIFY(!lost.deadline);
        QCOMPARE(entryItem(f, plan, QStringLiteral("kit"))->scheduledAt, FakeClock::at(2025, 3, 20, 8, 15));
        QCOMPARE(entryItem(f, plan, QStringLiteral("kit"))->title, QStringLiteral("买泳镜"));
        // The link runs both ways: the task holds the item's id, and the item holds the task's
        // key.
        QCOMPARE(plan.taskByKey(u"kit")->refId, entryItem(f, plan, QStringLiteral("kit"))->id);

        // Routines: the phase holding today runs; a weekly task without days falls on its phase's first weekday.
        const Routine wed = *entryRoutine(f, plan, QStringLiteral("wed"));
        QVERIFY(wed.enabled);
        // 5 March 2025, the phase's first day, is a Wednesday, hence weekday 3.
        QCOMPARE(wed.weekdays, (QList<int>{3}));
        QCOMPARE(wed.activeFrom, QDate(2025, 3, 5));
        QCOMPARE(wed.activeUntil, QDate(2025, 3, 31));
        const Routine later = *entryRoutine(f, plan, QStringLiteral("later"));
        QVERIFY(!later.enabled);
        // The draft's {5, 1, 5} comes out sorted and without the duplicate.
        QCOMPARE(later.weekdays, (QList<int>{1, 5}));
        QCOMPARE(later.hour, 7);
        QCOMPARE(later.planLink->phase, 1);

        // Reminders: the items' own, and the running routine's.
        QCOMPARE(f.remindersOf(goal.id), QStringList{"dl"});
        QVERIFY(f.remindersOf(lost.id).isEmpty()); // 5 March lies before now
        QVERIFY(f.notifications.reminderFor(QString(u"sc:" + entryItem(f, plan, QStringLiteral("kit"))->id)));
        QVERIFY(f.notifications.reminderFor(QString(u"rt:" + wed.id + u":o0")));

        // Stored: another start finds the plan and its entries.
        f.restart();
        QCOMPARE(f.state->wishPlanById(plan.id)->tasks, plan.tasks);
        QCOMPARE(f.state->planItems(plan.id).size(), 4);
        QCOMPARE(f.state->planRoutines(plan.id).size(), 2);
    }

    // With no item to hold, adoption must not create the container, so planItems stays empty.
    void routineOnlyDraftsMakeNoContainer()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        PlanDraft draft;
        // Adopted before the plan begins: nothing runs yet and the marker says so.
        draft.phases = {phaseAppStatePlanAdopt(0, QDate(2025, 3, 20), QDate(2025, 4, 20))};
        draft.tasks = {routineTask(QStringLiteral("a"), 0, {1})};
        const WishPlan plan = adopt(f, addWish(f), draft);
        QVERIFY(f.state->planItems(plan.id).isEmpty());
        // The phase starts on 20 March, ten days after the fixture's today, so no phase index
        // applies yet and -1 stands for none.
        QCOMPARE(plan.activatedPhase, -1);
        QVERIFY(!entryRoutine(f, plan, QStringLiteral("a"))->enabled);
        QCOMPARE(plan.history[0].summary, QStringLiteral("1 个阶段、1 件事"));
    }

    // Applies a second draft that drops swim, changes run, kit and m1, and adds yoga. Tasks are
    // matched by key, so a kept key updates the existing entry instead of making a new one.
    void applyingChangesRemovesAndAddsAsOneRevision()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const LifeGoal wish = addWish(f);
        PlanDraft first;
        first.phases = {phaseAppStatePlanAdopt(0, QDate(2025, 3, 1), QDate(2025, 3, 31)),
                        phaseAppStatePlanAdopt(1, QDate(2025, 4, 1), QDate(2025, 4, 30))};
        first.tasks = {routineTask(QStringLiteral("run"), 0, {1, 3}), routineTask(QStringLiteral("swim"), 1, {6}),
                       itemTask(QStringLiteral("kit"), 0, QDate(2025, 3, 15), false, QTime(18, 30)),
                       itemTask(QStringLiteral("m1"), 1, std::nullopt, true)};
        const WishPlan adopted = adopt(f, wish, first);
        const Routine swim = *entryRoutine(f, adopted, QStringLiteral("swim"));
        // Moves now away from the adoption time, so the lastReviewAt check below can only pass if
        // applying the draft set it.
        f.clock.advanceMinutes(60);

        PlanDraft second;
        second.summary = QStringLiteral("  放慢一点 ");
        second.phases = {phaseAppStatePlanAdopt(0, QDate(2025, 3, 1), QDate(2025, 3, 31)),
                         phaseAppStatePlanAdopt(1, QDate(2025, 4, 1), QDate(2025, 5, 15))};
        PlanDraftTask run = routineTask(QStringLiteral("run"), 0, {4, 2, 4});
        run.title = QStringLiteral("跑步 40 分钟");
        run.minutes = 40;
        // kit arrives with the default 20:00, unlike its adopted 18:30, to show that only the day
        // moves.
        second.tasks = {run, itemTask(QStringLiteral("kit"), 0, QDate(2025, 3, 18)),
                        itemTask(QStringLiteral("m1"), 1, QDate(2025, 5, 15), true),
                        routineTask(QStringLiteral("yoga"), 3)};

        // Returns one line of text per change; the revision's summary is these lines joined. The
        // last two arguments are the wished target date, earlier than the new last phase's end,
        // and the weekly budget.
        const QStringList lines =
            await(f.state->applyPlanDraft(adopted.id, second, QStringLiteral("manual"), QDate(2025, 4, 30), 0));
        QVERIFY(!lines.isEmpty());
        const WishPlan plan = *f.state->wishPlanById(adopted.id);
        QCOMPARE(plan.version, 2);
        QCOMPARE(plan.history.size(), 2);
        const PlanRevision& revision = plan.history.last();
        QCOMPARE(revision.reason, QStringLiteral("manual"));
        QCOMPARE(revision.summary, lines.join(QStringLiteral("；")));
        QVERIFY(plan.history.first().undo.isEmpty());
        // The plan's own snapshot comes first, then the removed routine, then changed entries in
        // draft order, then what was created. Snapshots carry the old titles, so run still shows
        // 30 分钟 although it is now 40.
        QCOMPARE(undoShape(revision), (QStringList{"plan", "routine:swim 30 分钟", "routine:run 30 分钟", "item:kit",
                                                   "item:m1", "+routine"}));
        QCOMPARE(plan.summary, QStringLiteral("放慢一点"));
        QCOMPARE(plan.targetDate, QDate(2025, 5, 15)); // never before the last phase's end
        QCOMPARE(plan.weeklyBudgetMinutes, 120);       // a budget of 0 is ignored
        QCOMPARE(plan.lastReviewAt, f.clock.now());
        QCOMPARE(plan.phases.last().end, QDate(2025, 5, 15));
        QCOMPARE(keysOf(plan), (QStringList{"run", "kit", "m1", "yoga"}));
        QCOMPARE(plan.taskByKey(u"run")->minutes, 40);
        // Applying differs from adoption here, where an unknown phase falls back to the first one.
        QCOMPARE(plan.taskByKey(u"yoga")->phase, 1); // no phase 3: the last phase

        const Routine changed = *entryRoutine(f, plan, QStringLiteral("run"));
        QCOMPARE(changed.title, QStringLiteral("跑步 40 分钟"));
        QCOMPARE(changed.weekdays, (QList<int>{2, 4}));
        // Removed: in the trash, its reminders gone.
        QVERIFY(!entryRoutine(f, plan, QStringLiteral("swim")));
        QVERIFY(f.state->trashEntries().size() >= 1);
        QVERIFY(!f.notifications.reminderFor(QString(u"rt:" + swim.id + u":o0")));
        // A scheduled item keeps its time of day; a milestone takes the day's end.
        QCOMPARE(entryItem(f, plan, QStringLiteral("kit"))->scheduledAt, FakeClock::at(2025, 3, 18, 18, 30));
        QCOMPARE(entryItem(f, plan, QStringLiteral("m1"))->deadline, FakeClock::at(2025, 5, 15, 23, 59));
        const Routine yoga = *entryRoutine(f, plan, QStringLiteral("yoga"));
        QCOMPARE(yoga.activeUntil, QDate(2025, 5, 15));
        QVERIFY(!yoga.enabled);
    }

    // A routine can be touched twice in one apply, by its own change and by its phase's new dates.
    // It must still leave a single undo snapshot, taken before either.
    void appliedRoutinesFollowTheirPhaseAndAreRecordedOnce()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        PlanDraft first;
        first.phases = {phaseAppStatePlanAdopt(0, QDate(2025, 3, 1), QDate(2025, 3, 31)),
                        phaseAppStatePlanAdopt(1, QDate(2025, 4, 1), QDate(2025, 4, 30))};
        first.tasks = {routineTask(QStringLiteral("a"), 1, {1}), routineTask(QStringLiteral("b"), 1, {2})};
        const WishPlan adopted = adopt(f, addWish(f), first);
        PlanDraft second = first;
        second.phases[1].end = QDate(2025, 5, 31);
        second.tasks[0].weekdays = {5}; // "a" changes and moves with its phase; "b" only moves
        await(f.state->applyPlanDraft(adopted.id, second, QStringLiteral("review"), QDate(2025, 5, 31), 150));
        const WishPlan plan = *f.state->wishPlanById(adopted.id);
        // One entry for each routine, though "a" had two reasons to change.
        QCOMPARE(undoShape(plan.history.last()), (QStringList{"plan", "routine:a 30 分钟", "routine:b 30 分钟"}));
        QCOMPARE(entryRoutine(f, plan, QStringLiteral("a"))->activeUntil, QDate(2025, 5, 31));
        QCOMPARE(entryRoutine(f, plan, QStringLiteral("b"))->activeUntil, QDate(2025, 5, 31));
        QCOMPARE(plan.weeklyBudgetMinutes, 150);
        QCOMPARE(plan.history.last().reason, QStringLiteral("review"));
    }

    // Starts with a routine-only plan and applies a new draft once its first phase is over. Ended
    // tasks stay in the plan, so new tasks reusing their keys are renamed, and the first item task
    // brings the missing container with it.
    void clashingKeysAndAFirstItemTask()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        PlanDraft first;
        first.phases = {phaseAppStatePlanAdopt(0, QDate(2025, 3, 1), QDate(2025, 3, 31)),
                        phaseAppStatePlanAdopt(1, QDate(2025, 4, 1), QDate(2025, 4, 30))};
        // "a_2" is taken on purpose, so the numbering for a new "a" has to look past it.
        first.tasks = {routineTask(QStringLiteral("a"), 0, {1}), routineTask(QStringLiteral("a_2"), 0, {2}),
                       routineTask(QStringLiteral("b"), 0, {3})};
        const WishPlan adopted = adopt(f, addWish(f), first);
        QVERIFY(f.state->planItems(adopted.id).isEmpty());

        // In April the first phase has ended: its keys stay taken.
        f.clock.set(FakeClock::at(2025, 4, 5, 9, 0));
        PlanDraft second;
        second.phases = first.phases;
        second.tasks = {routineTask(QStringLiteral("a"), 1, {4}), routineTask(QStringLiteral("b"), 1, {5}),
                        itemTask(QStringLiteral("c"), 1)};
        await(f.state->applyPlanDraft(adopted.id, second, QStringLiteral("manual"), QDate(2025, 4, 30), 0));
        const WishPlan plan = *f.state->wishPlanById(adopted.id);
        // The new "a" finds a and a_2 in use and becomes a_3; the new "b" finds only b in use and
        // becomes b_2; c is free and keeps its key.
        QCOMPARE(keysOf(plan), (QStringList{"a", "a_2", "b", "a_3", "b_2", "c"}));
        QVERIFY(entryRoutine(f, plan, QStringLiteral("a_3"))->enabled); // April runs now
        const Item project = *entryItem(f, plan, QStringLiteral("_project"));
        QCOMPARE(entryItem(f, plan, QStringLiteral("c"))->parentId, project.id);
        QCOMPARE(undoShape(plan.history.last()), (QStringList{"plan", "+routine", "+routine", "+item", "+item"}));
        // Entry 3, the first created item, is the container: it precedes c, which needs its id as
        // parent.
        const auto created = PlanUndoEntry::read(plan.history.last().undo.at(3));
        QCOMPARE(created->id, project.id);
    }

    // An unknown plan id and a draft without content both return no lines, and neither adds a
    // version to the existing plan.
    void nothingToApply()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        PlanDraft first;
        first.phases = {phaseAppStatePlanAdopt(0, QDate(2025, 3, 1), QDate(2025, 3, 31))};
        first.tasks = {routineTask(QStringLiteral("a"), 0, {1})};
        const WishPlan adopted = adopt(f, addWish(f), first);
        QVERIFY(await(f.state->applyPlanDraft(QStringLiteral("nope"), first, QStringLiteral("manual"), QDate(), 0))
                    .isEmpty());
        QVERIFY(
            await(f.state->applyPlanDraft(adopted.id, PlanDraft{}, QStringLiteral("manual"), QDate(), 0)).isEmpty());
        QCOMPARE(f.state->wishPlanById(adopted.id)->version, 1);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
PLINDO_TEST(TstAppStatePlanAdopt)
#include "tst_app_state_plan_adopt.moc"
