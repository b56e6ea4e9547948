/*
 * Checks the value types behind a wish plan: which phase or pause covers a day, what a status
 * allows, how plans and undo entries survive JSON, how weekly minutes add up, and how a pending
 * draft moves to a later start. Tests build their values in memory or from literal JSON and
 * compare query results with fixed expectations. Where a method has a twin ending in _data, Qt
 * Test runs the twin first and then the method once per row, so QFETCH names and types must match
 * the added columns. The helpers at the top supply dates, phases, tasks and one pending plan.
 */
#include "fake_clock.h"
#include "json_test_util.h"
#include "models/plan_draft.h"
#include "models/wish_plan_undo.h"
#include "test_registry.h"

namespace {

QDate march(int day)
{
    return QDate(2025, 3, day);
}

// The index goes into the title as well, so two phases built here differ even with equal dates.
// The third field stays empty.
PlanPhase phase(int index, QDate start, QDate end)
{
    return PlanPhase{index, QStringLiteral("阶段%1").arg(index), QString(), start, end};
}

// Leaves the fields not given here at their defaults, among them the date. The weekdays only
// matter for a weekly recurrence.
PlanDraftTask routineTask(const QString& key, int phaseIndex, int minutes, RecurrenceType recurrence,
                          QList<int> weekdays = {})
{
    PlanDraftTask task;
    task.key = key;
    task.kind = PlanTaskKind::routine;
    task.phase = phaseIndex;
    task.minutes = minutes;
    task.recurrence = recurrence;
    task.weekdays = std::move(weekdays);
    return task;
}

// Shared by the two shifting tests, whose expected dates are counted from these: phases 10 to 31
// March and 1 to 30 April, one task on 29 March and one without a date. Changing a date here means
// working those expectations out again.
PendingPlan pendingFrom10March()
{
    PendingPlan pending;
    pending.wishId = QStringLiteral("w1");
    pending.draft.summary = QStringLiteral("两阶段");
    pending.draft.phases = {phase(0, march(10), march(31)), phase(1, QDate(2025, 4, 1), QDate(2025, 4, 30))};
    PlanDraftTask dated;
    dated.key = QStringLiteral("shoes");
    dated.date = march(29);
    PlanDraftTask undated;
    undated.key = QStringLiteral("read");
    pending.draft.tasks = {dated, undated};
    pending.startDate = march(10);
    pending.targetDate = QDate(2025, 4, 30);
    pending.savedAt = FakeClock::at(2025, 3, 9, 20);
    return pending;
}

} // namespace

class TstWishPlanQueries : public QObject {
    Q_OBJECT
private slots:
    // A day outside the phases still gets one: the first phase before the start, the next phase in
    // a gap and the last phase after the end. 12 March lies between 10 and 15 March, so it belongs
    // to phase 1.
    void phaseOn_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("expected"); // phase index, -1 for none
        QTest::addRow("before the first phase") << QDate(2025, 2, 28) << 0;
        QTest::addRow("first day of the first phase") << march(1) << 0;
        QTest::addRow("last day of the first phase") << march(10) << 0;
        QTest::addRow("in the gap") << march(12) << 1;
        QTest::addRow("first day of the second phase") << march(15) << 1;
        QTest::addRow("after the last phase") << QDate(2025, 4, 5) << 1;
    }
    void phaseOn()
    {
        QFETCH(QDate, day);
        QFETCH(int, expected);
        WishPlan plan(QStringLiteral("p"), QStringLiteral("w"), FakeClock::at(2025, 3, 1));
        plan.phases = {phase(0, march(1), march(10)), phase(1, march(15), march(31))};
        // Reading through the result without a check relies on phaseOn finding a phase for any day
        // once the plan has one.
        QCOMPARE(plan.phaseOn(day)->index, expected);
        // No target date is set yet, so 31 March can only come from the phases.
        QCOMPARE(plan.endDate(), march(31));

        // Overlapping phases: the first in list order wins.
        plan.phases.append(phase(2, march(5), march(20)));
        QCOMPARE(plan.phaseOn(march(6))->index, 0);

        // Without phases there is nothing to fall back on: phaseOn gives nothing, and endDate
        // turns to the target date.
        plan.phases.clear();
        plan.targetDate = QDate(2025, 6, 1);
        QVERIFY(!plan.phaseOn(day));
        QCOMPARE(plan.endDate(), QDate(2025, 6, 1));
    }

    // Both ends of a range count as inside. A pause without an end has no upper limit, which the
    // row in 2031 shows, while the closed pause and the phase stop after 5 March.
    void pauseAndPhaseContain_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("inOpenPause");   // from 3 March on
        QTest::addColumn<bool>("inClosedPause"); // 3 to 5 March
        QTest::addColumn<bool>("inPhase");       // 3 to 5 March
        QTest::addRow("day before") << march(2) << false << false << false;
        QTest::addRow("first day") << march(3) << true << true << true;
        QTest::addRow("last day") << march(5) << true << true << true;
        QTest::addRow("day after") << march(6) << true << false << false;
        QTest::addRow("years later") << QDate(2031, 1, 1) << true << false << false;
    }
    void pauseAndPhaseContain()
    {
        QFETCH(QDate, day);
        QFETCH(bool, inOpenPause);
        QFETCH(bool, inClosedPause);
        QFETCH(bool, inPhase);
        // The extra parentheses are needed: the preprocessor would otherwise split the braced list
        // at its comma and hand QCOMPARE too many arguments.
        QCOMPARE((PlanPause{march(3), std::nullopt}.contains(day)), inOpenPause);
        QCOMPARE((PlanPause{march(3), march(5)}.contains(day)), inClosedPause);
        QCOMPARE(phase(0, march(3), march(5)).contains(day), inPhase);

        WishPlan plan(QStringLiteral("p"), QStringLiteral("w"), FakeClock::at(2025, 3, 1));
        QVERIFY(!plan.pausedOn(day));
        // The January pause comes first and covers none of the tested days, so pausedOn has to
        // look past the first entry to find 3 to 5 March.
        plan.pauses = {PlanPause{QDate(2025, 1, 1), QDate(2025, 1, 9)}, PlanPause{march(3), march(5)}};
        QCOMPARE(plan.pausedOn(day), inClosedPause);
    }

    // Open is the wider state: active and paused plans are open, but only an active one is active.
    // A deletion time overrides the status and makes both answers false.
    void statusQueries_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("open");
        QTest::addRow("active") << int(WishPlanStatus::active) << false << true << true;
        QTest::addRow("paused") << int(WishPlanStatus::paused) << false << false << true;
        QTest::addRow("completed") << int(WishPlanStatus::completed) << false << false << false;
        QTest::addRow("abandoned") << int(WishPlanStatus::abandoned) << false << false << false;
        QTest::addRow("active but deleted") << int(WishPlanStatus::active) << true << false << false;
        QTest::addRow("paused but deleted") << int(WishPlanStatus::paused) << true << false << false;
    }
    void statusQueries()
    {
        // The status travels through the table as an int and is cast back to the enum before it is
        // set on the plan.
        QFETCH(int, status);
        QFETCH(bool, deleted);
        QFETCH(bool, active);
        QFETCH(bool, open);
        WishPlan plan(QStringLiteral("p"), QStringLiteral("w"), FakeClock::at(2025, 3, 1));
        plan.status = WishPlanStatus(status);
        if (deleted)
            plan.deletedAt = FakeClock::at(2025, 3, 2);
        QCOMPARE(plan.isActive(), active);
        QCOMPARE(plan.isOpen(), open);
    }

    void tasksRevisionsAndWeeks()
    {
        WishPlan plan(QStringLiteral("p"), QStringLiteral("w"), FakeClock::at(2025, 3, 1));
        // Two tasks share the key on purpose: taskByKey gives the first in list order, and an
        // unknown key gives nothing.
        plan.tasks = {PlanTask{QStringLiteral("a"), PlanTaskKind::routine, 0, QStringLiteral("first"), {}, 30, false},
                      PlanTask{QStringLiteral("a"), PlanTaskKind::item, 1, QStringLiteral("second"), {}, 0, false}};
        QCOMPARE(plan.taskByKey(u"a")->title, QStringLiteral("first"));
        QVERIFY(!plan.taskByKey(u"b"));

        const PlanRevision revision{4,
                                    FakeClock::at(2025, 3, 2, 8),
                                    QStringLiteral("auto"),
                                    QStringLiteral("减量"),
                                    {PlanUndoEntry::createdEntry(PlanUndoEntity::item, QStringLiteral("i1"))}};
        // withoutUndo returns a stripped copy. Its JSON has no undo key at all, not an empty list,
        // since the comparison below would fail on an extra key.
        const PlanRevision bare = revision.withoutUndo();
        QVERIFY(bare.undo.isEmpty());
        QCOMPARE(bare.toJson(), jsonObject(uR"({"version": 4, "at": "2025-03-02T08:00:00.000", "reason": "auto",
                                                "summary": "减量"})"_s));
        QCOMPARE(revision.undo.size(), 1); // the original keeps its entries

        // The totals sum the counts over all keys: 3 + 2 = 5 due. Key b has no entry among the
        // done counts and so adds nothing, which leaves 1.
        const PlanWeek week{march(3), {{u"a"_s, 3}, {u"b"_s, 2}}, {{u"a"_s, 1}}};
        QCOMPARE(week.dueTotal(), 5);
        QCOMPARE(week.doneTotal(), 1);
    }

    // The input carries a key the plan does not know. Such keys are kept in extra, written back by
    // toJson and included in equality, so data under them survives reading and saving.
    void plansCompareEqualAfterARoundTrip()
    {
        const QJsonObject input = jsonObject(uR"({"id": "p", "wishId": "w", "futureKey": {"x": [1, 2]},
            "phases": [{"index": 0, "start": "2025-03-01", "end": "2025-03-31"}],
            "tasks": [{"key": "a", "kind": "routine", "refId": "r1", "minutes": 20}],
            "pauses": [{"from": "2025-03-05"}], "createdAt": "2025-03-01T08:00:00.000"})"_s);
        const auto plan = WishPlan::fromJson(input);
        QVERIFY(plan);
        const auto again = WishPlan::fromJson(plan->toJson());
        QVERIFY(again);
        QCOMPARE(*again == *plan, true);
        WishPlan changed = *again;
        // Replaces the kept object with a plain number. Nothing else differs, so the inequality
        // below can only come from extra.
        changed.extra.insert(u"futureKey"_s, 2);
        QCOMPARE(changed == *plan, false);
    }

    // Sets out how far a wrong type reaches. A bad task or revision is dropped alone and a list of
    // another type reads as empty, but a bad top-level integer makes the whole plan unreadable.
    void elementsDroppedPlansRefused_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<int>("revisionSteps");
        QTest::addRow("task refId of a wrong type drops the task")
            << R"({"id": "p", "tasks": [{"key": "a", "kind": "item", "refId": 5}, {"key": "b", "kind": "item"}]})"
            << true << 1 << 0;
        QTest::addRow("task key number drops the task")
            << R"({"id": "p", "tasks": [{"key": 1, "kind": "item"}]})" << true << 0 << 0;
        // Of the three undo steps only the object in the middle is kept; the number and the text
        // go, which leaves 1.
        QTest::addRow("undo steps that are no maps are dropped")
            << R"({"id": "p", "history": [{"at": "2025-03-02", "undo": [1, {"entity": "plan", "data": {}}, "x"]}]})"
            << true << 0 << 1;
        // The -1 stands for a history that must be empty, as opposed to a revision kept with 0
        // steps.
        QTest::addRow("revision version text drops the revision only")
            << R"({"id": "p", "history": [{"at": "2025-03-02", "version": "2"}]})" << true << 0 << -1;
        QTest::addRow("top-level list of another type reads empty")
            << R"({"id": "p", "tasks": {"key": "a"}, "pauses": "x", "feedback": 3})" << true << 0 << 0;
        QTest::addRow("autoAdjust text is false") << R"({"id": "p", "autoAdjust": "yes"})" << true << 0 << 0;
        QTest::addRow("top-level integer of another type refuses the plan")
            << R"({"id": "p", "activatedPhase": "1"})" << false << 0 << 0;
        // Unlike the number 5 in the first row, null counts as no refId, so the task stays.
        QTest::addRow("refId null keeps the task")
            << R"({"id": "p", "tasks": [{"key": "a", "kind": "item", "refId": null}]})" << true << 1 << 0;
    }
    void elementsDroppedPlansRefused()
    {
        QFETCH(QString, input);
        QFETCH(bool, readable);
        QFETCH(int, tasks);
        QFETCH(int, revisionSteps);
        const auto plan = WishPlan::fromJson(jsonObject(input));
        QCOMPARE(plan.has_value(), readable);
        // A refused plan has nothing left to compare, so the remaining columns of its row have no
        // effect.
        if (!plan)
            return;
        QCOMPARE(plan->tasks.size(), tasks);
        // A step count of 0 or more is compared only when a revision was kept; rows whose input
        // has no history skip it.
        if (revisionSteps < 0)
            QVERIFY(plan->history.isEmpty());
        else if (!plan->history.isEmpty())
            QCOMPARE(plan->history.first().undo.size(), revisionSteps);
    }

    // Each kind of entry goes through read and back: a plan's shape, a full item or routine, and a
    // bare note that something was created. An entry fills only the member that matches its
    // entity.
    void undoEntriesRoundTrip()
    {
        WishPlan plan(QStringLiteral("p"), QStringLiteral("w"), FakeClock::at(2025, 3, 1, 9));
        plan.phases = {phase(0, march(1), march(31))};
        plan.tasks = {
            PlanTask{QStringLiteral("a"), PlanTaskKind::routine, 0, QStringLiteral("跑步"), u"r1"_s, 20, true}};
        plan.summary = QStringLiteral("先动起来");
        plan.targetDate = QDate(2025, 6, 30);
        plan.weeklyBudgetMinutes = 150;

        const QJsonObject shapeJson = PlanUndoEntry::planSnapshot(plan);
        QCOMPARE(shapeJson.value(u"entity").toString(), u"plan"_s);
        const QJsonObject data = shapeJson.value(u"data").toObject();
        // A plain date is stored as a date-time at midnight with milliseconds, so 30 June 2025
        // gains T00:00:00.000.
        QCOMPARE(data.value(u"targetDate").toString(), u"2025-06-30T00:00:00.000"_s);
        QCOMPARE(data.value(u"weeklyBudgetMinutes").toInt(), 150);
        const auto shape = PlanUndoEntry::read(shapeJson);
        QVERIFY(shape && shape->plan);
        QCOMPARE(shape->plan->phases, plan.phases);
        QCOMPARE(shape->plan->tasks, plan.tasks);
        QCOMPARE(shape->plan->summary, plan.summary);
        QCOMPARE(shape->plan->targetDate, plan.targetDate);
        QCOMPARE(shape->plan->weeklyBudgetMinutes, 150);

        // An older entry without summary and budget leaves those as they are on replay.
        const auto sparse = PlanUndoEntry::read(jsonObject(uR"({"entity": "plan", "data": {"phases": [],
            "targetDate": "soon", "weeklyBudgetMinutes": 90.8}})"_s));
        QVERIFY(sparse && sparse->plan);
        // The summary is absent and "soon" is no date. Both end up unset and neither makes the
        // entry unreadable.
        QVERIFY(!sparse->plan->summary && !sparse->plan->targetDate);
        // The fraction is cut off, not rounded: 90.8 becomes 90, not 91.
        QCOMPARE(sparse->plan->weeklyBudgetMinutes, 90);

        Item item(QStringLiteral("i1"), QStringLiteral("买鞋"), FakeClock::at(2025, 3, 1), FakeClock::at(2025, 3, 2));
        // The link is set so that the JSON comparison below also covers it.
        item.planLink = PlanLink(plan.id, plan.wishId, 0, QStringLiteral("shoes"));
        const auto itemEntry = PlanUndoEntry::read(PlanUndoEntry::entrySnapshot(item));
        // An entry made from a snapshot must not be marked as created; that flag tells the two
        // forms apart.
        QVERIFY(itemEntry && itemEntry->item && !itemEntry->created);
        QCOMPARE(itemEntry->entity, PlanUndoEntity::item);
        QCOMPARE(itemEntry->item->toJson(), item.toJson());

        const Routine routine(QStringLiteral("r1"), QStringLiteral("跑步"), RecurrenceType::weekly, {1, 3}, 7, 0,
                              FakeClock::at(2025, 3, 1));
        const auto routineEntry = PlanUndoEntry::read(PlanUndoEntry::entrySnapshot(routine));
        QVERIFY(routineEntry && routineEntry->routine);
        QCOMPARE(routineEntry->id, u"r1"_s);
        QCOMPARE(routineEntry->routine->toJson(), routine.toJson());

        // A created entry holds just the entity, the id and the flag. With no snapshot inside, the
        // routine member stays unset after reading.
        const QJsonObject createdJson = PlanUndoEntry::createdEntry(PlanUndoEntity::routine, QStringLiteral("r9"));
        QCOMPARE(createdJson, jsonObject(uR"({"entity": "routine", "id": "r9", "created": true})"_s));
        const auto created = PlanUndoEntry::read(createdJson);
        QVERIFY(created && created->created && !created->routine);
        QCOMPARE(created->entity, PlanUndoEntity::routine);
        QCOMPARE(created->id, u"r9"_s);
    }

    // Each row breaks one requirement, and read then gives nothing, not a half-filled entry. A
    // valid id and flag do not help when the entity is unknown, and a snapshot is only as readable
    // as the item inside it.
    void unreadableUndoEntries_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addRow("unknown entity") << R"({"entity": "specialDay", "id": "s", "created": true})";
        QTest::addRow("no entity") << R"({"id": "s", "created": true})";
        QTest::addRow("plan without data") << R"({"entity": "plan"})";
        QTest::addRow("created without id") << R"({"entity": "item", "created": true})";
        QTest::addRow("snapshot of an unreadable item") << R"({"entity": "item", "data": {"title": "no id"}})";
        QTest::addRow("snapshot data no map") << R"({"entity": "routine", "data": [1]})";
    }
    void unreadableUndoEntries()
    {
        QFETCH(QString, input);
        QVERIFY(!PlanUndoEntry::read(jsonObject(input)));
    }

    // Weekly tasks count their minutes once per listed weekday, so 30 on three days gives 90 and
    // none gives 0. Daily tasks count seven times: 20 gives 140.
    void weeklyMinutes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("recurrence");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<int>("expected");
        const int routine = int(PlanTaskKind::routine);
        QTest::addRow("weekly on three days")
            << routine << int(RecurrenceType::weekly) << 30 << QList<int>{1, 3, 5} << 90;
        QTest::addRow("weekly without days") << routine << int(RecurrenceType::weekly) << 30 << QList<int>{} << 0;
        // The weekday list is not reduced to distinct days: day 2 listed twice gives 2 × 10 = 20.
        QTest::addRow("weekly duplicates count")
            << routine << int(RecurrenceType::weekly) << 10 << QList<int>{2, 2} << 20;
        // A month counts as four weeks, rounded up to whole minutes: 45 / 4 = 11.25 becomes 12,
        // while 40 / 4 is exactly 10.
        QTest::addRow("monthly rounds up") << routine << int(RecurrenceType::monthly) << 45 << QList<int>{} << 12;
        QTest::addRow("monthly whole") << routine << int(RecurrenceType::monthly) << 40 << QList<int>{} << 10;
        QTest::addRow("daily") << routine << int(RecurrenceType::daily) << 20 << QList<int>{} << 140;
        // Items never add weekly minutes, even with a daily recurrence and a weekday set.
        QTest::addRow("item") << int(PlanTaskKind::item) << int(RecurrenceType::daily) << 60 << QList<int>{1} << 0;
    }
    void weeklyMinutes()
    {
        QFETCH(int, kind);
        QFETCH(int, recurrence);
        QFETCH(int, minutes);
        QFETCH(QList<int>, weekdays);
        QFETCH(int, expected);
        PlanDraftTask task = routineTask(u"t"_s, 0, minutes, RecurrenceType(recurrence), weekdays);
        task.kind = PlanTaskKind(kind);
        QCOMPARE(task.weeklyMinutes(), expected);
    }

    void weeklyPeakAndKeys()
    {
        PlanDraft draft;
        QCOMPARE(draft.weeklyMinutesPeak(), 0);
        draft.phases = {phase(0, march(1), march(31)), phase(1, QDate(2025, 4, 1), QDate(2025, 4, 30))};
        // Phase 0 sums to 20 × 7 + 30 × 3 = 230 and phase 1 to 60 × 2 = 120. The peak is the
        // larger phase, not the sum of both. The orphan would bring 3500 if it counted.
        draft.tasks = {routineTask(u"a"_s, 0, 20, RecurrenceType::daily),
                       routineTask(u"b"_s, 0, 30, RecurrenceType::weekly, {1, 3, 5}),
                       routineTask(u"c"_s, 1, 60, RecurrenceType::weekly, {2, 6}),
                       routineTask(u"orphan"_s, 7, 500, RecurrenceType::daily)};
        QCOMPARE(draft.weeklyMinutesPeak(), 230); // 140 + 90 against 120; phase 7 does not exist

        const PlanDraftTask renamed = draft.tasks.at(1).withKey(u"b2"_s);
        QCOMPARE(renamed.key, u"b2"_s);
        // Putting the old key back must give an equal task, which shows that withKey changes the
        // key and nothing else, and that the draft's own task was left alone.
        PlanDraftTask back = renamed;
        back.key = u"b"_s;
        QCOMPARE(back, draft.tasks.at(1));
    }

    // shifted returns a moved copy: phase starts, phase ends and task dates move by the same
    // number of days, while texts and keys stay.
    void draftShifted()
    {
        const PendingPlan pending = pendingFrom10March();
        QCOMPARE(pending.draft.shifted(0), pending.draft);
        const PlanDraft moved = pending.draft.shifted(4);
        QCOMPARE(moved.summary, pending.draft.summary);
        QCOMPARE(moved.phases.at(0).start, march(14));
        QCOMPARE(moved.phases.at(0).end, QDate(2025, 4, 4)); // carried across the month end
        QCOMPARE(moved.phases.at(1).end, QDate(2025, 5, 4));
        QCOMPARE(moved.phases.at(1).title, pending.draft.phases.at(1).title);
        QCOMPARE(moved.tasks.at(0).date, QDate(2025, 4, 2));
        // A task without a date stays without one; the shift must not invent a day for it.
        QVERIFY(!moved.tasks.at(1).date);
        QCOMPARE(moved.tasks.at(1).key, u"read"_s);
        // shifted itself accepts negative days: 10 March less 10 is 28 February. The limit to
        // later days belongs to startingOn.
        QCOMPARE(pending.draft.shifted(-10).phases.at(0).start, QDate(2025, 2, 28));
    }

    // The shift is the number of days from the planned start to the given day, but never below 0:
    // 9 March leaves the plan on 10 March.
    void pendingStartingOn_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("shift");
        QTest::addRow("four days later") << march(14) << 4;
        QTest::addRow("on the start day") << march(10) << 0;
        QTest::addRow("the day before") << march(9) << 0;
        // 296 days lead from 10 March to 31 December 2025, and two more to 2 January.
        QTest::addRow("across the end of the year") << QDate(2026, 1, 2) << 298;
    }
    void pendingStartingOn()
    {
        QFETCH(QDate, day);
        QFETCH(int, shift);
        const PendingPlan pending = pendingFrom10March();
        const PendingPlan moved = pending.startingOn(day);
        QCOMPARE(moved.shiftedDays, shift);
        // Start, target and draft must all move by the same shift, or the phases would no longer
        // fit the plan's span. The saved time records when the plan was stored and so stays.
        QCOMPARE(moved.startDate, march(10).addDays(shift));
        QCOMPARE(moved.targetDate, QDate(2025, 4, 30).addDays(shift));
        QCOMPARE(moved.draft, pending.draft.shifted(shift));
        QCOMPARE(moved.savedAt, pending.savedAt);
        QCOMPARE(moved.wishId, pending.wishId);
        if (shift == 0)
            QCOMPARE(moved, pending);
        // What is stored never carries the shift.
        QVERIFY(!moved.toJson().contains(u"shiftedDays"));
    }

private:
    FakeClock m_clock{FakeClock::at(2025, 3, 10, 9)};
};

// Because the class uses Q_OBJECT inside a .cpp file, the moc file has to be included here, after
// the class definition.
PLINDO_TEST(TstWishPlanQueries)
#include "tst_wish_plan_queries.moc"
