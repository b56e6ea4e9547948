#include "test_registry.h"
#include "wish_plan_engine_fixture.h"

#include <QJsonObject>
#include <QTest>

using namespace plan_fixture;

namespace {

const QString kRunWishPlanSnapshot = QStringLiteral("run");

// One daily routine "run" in a plan whose one phase runs 28 days from its start.
struct DailyPlan {
    WishPlan plan;
    QList<Routine> routines{routine(kRunWishPlanSnapshot, RecurrenceType::daily)};
    QList<Item> items;
    Checkins checkins;

    explicit DailyPlan(QDate start, int phaseDays = 28)
        : plan(plan_fixture::plan(start, {phase(0, start, start.addDays(phaseDays - 1))}))
    {
        plan.tasks.append(task(kRunWishPlanSnapshot, PlanTaskKind::routine));
    }

    void addItem(const Item& entry, int phaseIndex = 0, bool milestone = false)
    {
        items.append(entry);
        plan.tasks.append(task(entry.id, PlanTaskKind::item, phaseIndex, milestone));
    }

    PlanSnapshot on(QDate today) const
    {
        return WishPlanEngine::snapshot(plan, routines, items, today, checkins.test());
    }
};

} // namespace

class TstWishPlanSnapshot : public QObject {
    Q_OBJECT
private slots:
    void openTodayAndDoneToday()
    {
        DailyPlan p(march(3));
        p.checkins.addRange(kRunWishPlanSnapshot, march(3), march(15)); // then missed the 16th to the 18th
        const QDate today = march(19);                  // a Wednesday

        const PlanSnapshot open = p.on(today);
        QCOMPARE(open.phase->index, 0);
        QCOMPARE(open.weekStart, march(17));
        QCOMPARE(open.taskStats.size(), 1);
        const PlanTaskStat& stat = open.taskStats.first();
        QCOMPARE(stat.task.key, kRunWishPlanSnapshot);
        QCOMPARE(stat.due28, 16); // the 3rd to the 18th; an open today is left out
        QCOMPARE(stat.done28, 13);
        QCOMPARE(stat.due14, 13); // the 6th to the 18th
        QCOMPARE(stat.done14, 10);
        QCOMPARE(stat.missStreak, 3);
        QCOMPARE(open.due14, 13);
        QCOMPARE(open.weekDue, 7); // the whole week counts for the week's due
        QCOMPARE(open.weekDone, 0);
        QCOMPARE(open.cumDue, 2); // Monday and Tuesday so far
        QCOMPARE(open.cumDone, 0);

        p.checkins.add(kRunWishPlanSnapshot, today);
        const PlanSnapshot done = p.on(today);
        const PlanTaskStat& after = done.taskStats.first();
        QCOMPARE(after.due28, 17);
        QCOMPARE(after.done28, 14);
        QCOMPARE(after.due14, 14);
        QCOMPARE(after.done14, 11);
        QCOMPARE(after.missStreak, 0); // a check-in today ends the streak, however long
        QCOMPARE(done.weekDone, 1);
        QCOMPARE(done.cumDue, 3);
        QCOMPARE(done.cumDone, 1);

        // A check-in on a later day of the week never counts before its day comes.
        p.checkins.add(kRunWishPlanSnapshot, march(21));
        QCOMPARE(p.on(today).weekDone, 1);
    }

    void missStreakSkipsPausesAndStopsAtTheStart()
    {
        Routine weekly = routine(kRunWishPlanSnapshot, RecurrenceType::weekly, {1, 3, 5});
        DailyPlan p(march(3));
        p.routines = {weekly};
        p.plan.pauses = {PlanPause{march(10), march(12)}};
        p.checkins.add(kRunWishPlanSnapshot, march(5));
        // Missed: Fri 7th, (paused Mon 10th, Wed 12th), Fri 14th, Mon 17th. Today Wed 19th is open.
        QCOMPARE(p.on(march(19)).taskStats.first().missStreak, 3);
        // Nothing ever done: the walk stops at the plan's start (Mon 3rd, Wed 5th, Fri 7th, Fri 14th, Mon 17th).
        p.checkins.keys.clear();
        QCOMPARE(p.on(march(19)).taskStats.first().missStreak, 5);
        // Paused days are not due in the windows: Fri 7th, Fri 14th, Mon 17th.
        QCOMPARE(p.on(march(19)).taskStats.first().due14, 3);
    }

    void missStreakLooksBackSixtyDaysAtMost()
    {
        DailyPlan p(QDate(2024, 12, 1), 200);
        QCOMPARE(p.on(march(19)).taskStats.first().missStreak, 60);
    }

    void planThatStartsNextWeek()
    {
        DailyPlan p(march(24));
        const PlanSnapshot snap = p.on(march(19));
        QVERIFY(snap.notStarted());
        QVERIFY(!snap.ended());
        QCOMPARE(snap.phase->index, 0); // before the first phase: the first phase
        QCOMPARE(snap.due28, 0);
        QCOMPARE(snap.weekDue, 0);
        QCOMPARE(snap.taskStats.first().missStreak, 0);
        QCOMPARE(snap.timeRatio, 0.0);
        QCOMPARE(snap.pace, PlanPace::onTrack);
        QCOMPARE(snap.daysLeft(), 32);

        // Only a milestone a week or more overdue makes it behind.
        p.addItem(item(QStringLiteral("enrol"), FakeClock::at(2025, 3, 13, 18)), 0, true);
        QCOMPARE(p.on(march(19)).maxMilestoneLag(), 6);
        QCOMPARE(p.on(march(19)).pace, PlanPace::onTrack);
        QCOMPARE(p.on(march(20)).pace, PlanPace::behind);
    }

    void planWithoutPhases()
    {
        DailyPlan p(march(3));
        p.plan.phases.clear();
        p.plan.targetDate = march(30);
        p.checkins.addRange(kRunWishPlanSnapshot, march(3), march(19));
        const PlanSnapshot snap = p.on(march(19));
        QVERIFY(!snap.phase && !snap.nextPhase());
        QCOMPARE(snap.due14, 14);
        QCOMPARE(snap.done14, 14);
        QCOMPARE(snap.pace, PlanPace::onTrack); // every day done, still never ahead
        QCOMPARE(p.on(march(31)).ended(), true);
        QCOMPARE(p.on(march(30)).ended(), false);
        QCOMPARE(snap.timeRatio, 16.0 / 28.0);
    }

    void phasesAndRatios()
    {
        DailyPlan p(march(3));
        p.plan.phases = {phase(0, march(3), march(16)), phase(1, march(17), march(30)), phase(3, march(31), march(40))};
        p.plan.targetDate = march(35);
        QCOMPARE(p.on(march(10)).nextPhase()->index, 1);
        QCOMPARE(p.on(march(20)).phase->index, 1);
        QVERIFY(!p.on(march(20)).nextPhase());    // there is no phase 2
        QCOMPARE(p.on(march(40)).daysLeft(), -5); // the target day, not the end of the last phase
        QVERIFY(!p.on(march(40)).ended());
        QCOMPARE(p.on(march(40)).timeRatio, 37.0 / 38.0);
        QCOMPARE(p.on(march(60)).timeRatio, 1.0);

        p.plan.startDate = march(41); // ends before it starts
        QCOMPARE(p.on(march(10)).timeRatio, 1.0);
    }

    void switchedOffRoutineLeavesTheCounts()
    {
        DailyPlan p(march(3));
        Routine other = routine(QStringLiteral("read"), RecurrenceType::daily);
        p.routines.append(other);
        p.plan.tasks.append(task(other.id, PlanTaskKind::routine));
        p.routines[0].enabled = false; // the user switched "run" off in the running phase
        const PlanSnapshot snap = p.on(march(19));
        QCOMPARE(snap.taskStats.size(), 1);
        QCOMPARE(snap.taskStats.first().task.key, other.id);
        QCOMPARE(snap.weekDue, 7);
        QCOMPARE(snap.cumDue, 2);
        QCOMPARE(snap.lagRatio, 2.0 / 56.0); // both routines' planned days stay in the workload

        // A routine switched off because its phase is over still counts.
        p.routines[0].activeUntil = march(16);
        QCOMPARE(p.on(march(19)).taskStats.size(), 2);
        // And so does any routine of a paused plan.
        p.routines[0].activeUntil.reset();
        p.plan.status = WishPlanStatus::paused;
        QCOMPARE(p.on(march(19)).taskStats.size(), 2);
    }

    void tasksWithoutTheirEntriesAreIgnored()
    {
        DailyPlan p(march(3));
        p.plan.tasks.append(task(QStringLiteral("gone"), PlanTaskKind::routine));
        p.plan.tasks.append(task(QStringLiteral("lost"), PlanTaskKind::item, 0, true));
        PlanTask noRef = task(QStringLiteral("noref"), PlanTaskKind::routine);
        noRef.refId.reset();
        p.plan.tasks.append(noRef);
        // An item's id given for a routine task finds nothing either.
        p.addItem(item(QStringLiteral("shoes")));
        p.plan.tasks.append(task(QStringLiteral("shoes"), PlanTaskKind::routine));
        const PlanSnapshot snap = p.on(march(19));
        QCOMPARE(snap.taskStats.size(), 1);
        QVERIFY(snap.milestoneLags.isEmpty());
        QCOMPARE(snap.lagRatio, 2.0 / 29.0); // 28 planned days and one item
    }

    void milestoneLags_data()
    {
        QTest::addColumn<QDate>("deadline");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("lag"); // 0: none
        QTest::addRow("deadline today") << march(19) << false << 0;
        QTest::addRow("deadline yesterday") << march(18) << false << 1;
        QTest::addRow("done milestone never lags") << march(1) << true << 0;
        QTest::addRow("ten days") << march(9) << false << 10;
    }
    void milestoneLags()
    {
        QFETCH(QDate, deadline);
        QFETCH(bool, done);
        QFETCH(int, lag);
        DailyPlan p(march(3));
        p.addItem(item(QStringLiteral("m"), DateTime::local(deadline, QTime(23, 30)), done), 0, true);
        p.addItem(item(QStringLiteral("plain"), FakeClock::at(2025, 3, 1)), 0, false); // not a milestone
        const PlanSnapshot snap = p.on(march(19));
        QCOMPARE(snap.milestoneLags.size(), lag > 0 ? 1 : 0);
        QCOMPARE(snap.maxMilestoneLag(), lag);
        if (lag > 0)
            QCOMPARE(snap.milestoneLags.first().task.key, QStringLiteral("m"));
    }

    void itemsInTheWeekAndSoFar()
    {
        DailyPlan p(march(3));
        p.routines.clear();                                                     // items only
        Item scheduled = item(QStringLiteral("a"), FakeClock::at(2025, 3, 30)); // the schedule wins
        scheduled.scheduledAt = FakeClock::at(2025, 3, 18, 9);
        p.addItem(scheduled);
        p.addItem(item(QStringLiteral("b"), FakeClock::at(2025, 3, 23, 20), true)); // Sunday, done
        p.addItem(item(QStringLiteral("c"), FakeClock::at(2025, 3, 5), true));      // earlier week, done
        p.addItem(item(QStringLiteral("d"), FakeClock::at(2025, 3, 11)));           // paused that day
        p.addItem(item(QStringLiteral("e"), FakeClock::at(2025, 3, 19, 8)));        // today: not yet so far
        p.addItem(item(QStringLiteral("f"), FakeClock::at(2025, 3, 1)));            // before the plan
        p.addItem(item(QStringLiteral("g")));                                       // no date at all
        p.plan.pauses = {PlanPause{march(10), march(12)}};
        const PlanSnapshot snap = p.on(march(19));
        QCOMPARE(snap.weekDue, 3); // a, b, e
        QCOMPARE(snap.weekDone, 1);
        QCOMPARE(snap.cumDue, 2); // a and c
        QCOMPARE(snap.cumDone, 1);
        QCOMPARE(snap.lagRatio, 1.0 / 7.0); // workload: the seven items
        QVERIFY(snap.taskStats.isEmpty());
    }

    void storedWeeks()
    {
        DailyPlan p(march(3));
        p.plan.progress = {PlanWeek{march(3), {{kRunWishPlanSnapshot, 7}}, {{kRunWishPlanSnapshot, 5}}}, PlanWeek{march(10), {{kRunWishPlanSnapshot, 7}}, {{kRunWishPlanSnapshot, 2}}},
                           PlanWeek{march(10), {{kRunWishPlanSnapshot, 7}}, {{kRunWishPlanSnapshot, 6}}},  // a later duplicate wins as last week
                           PlanWeek{march(17), {{kRunWishPlanSnapshot, 9}}, {{kRunWishPlanSnapshot, 9}}}}; // this week: not yet counted
        const PlanSnapshot snap = p.on(march(19));
        QCOMPARE(snap.lastWeek->doneTotal(), 6);
        QCOMPARE(snap.cumDue, 21 + 2);
        QCOMPARE(snap.cumDone, 13);
        QCOMPARE(p.on(march(26)).lastWeek->weekStart, march(17));
        p.plan.progress.removeLast();
        QVERIFY(!p.on(march(26)).lastWeek);
    }

    void pace_data()
    {
        QTest::addColumn<int>("start");         // day of March the plan and its phase begin
        QTest::addColumn<int>("today");         // day of March
        QTest::addColumn<QList<int>>("missed"); // days of March not checked in, from the start to today
        QTest::addColumn<bool>("missedWeek");   // a stored week of the plan's first week with nothing done
        QTest::addColumn<int>("expected");
        const int onTrack = int(PlanPace::onTrack);
        const int behind = int(PlanPace::behind);
        const int ahead = int(PlanPace::ahead);
        QTest::addRow("two due, none done: too few for the rate")
            << 15 << 17 << QList<int>{15, 16, 17} << false << onTrack;
        QTest::addRow("three due, one done") << 14 << 17 << QList<int>{14, 16, 17} << false << behind;
        QTest::addRow("three due, two done") << 14 << 17 << QList<int>{16, 17} << false << onTrack;
        QTest::addRow("every day done on the phase's 14th day") << 3 << 16 << QList<int>{} << false << ahead;
        QTest::addRow("every day done on the 13th day") << 3 << 15 << QList<int>{} << false << onTrack;
        QTest::addRow("one miss in 14 still ahead") << 3 << 16 << QList<int>{5} << false << ahead;
        QTest::addRow("two misses in 14 on track") << 3 << 16 << QList<int>{5, 6} << false << onTrack;
        QTest::addRow("today still open on the 14th day") << 3 << 16 << QList<int>{16} << false << ahead;
        QTest::addRow("stored misses raise the lag ratio") << 3 << 12 << QList<int>{} << true << behind;
        QTest::addRow("after the phase: never ahead") << 3 << 33 << QList<int>{} << false << onTrack;
    }
    void pace()
    {
        QFETCH(int, start);
        QFETCH(int, today);
        QFETCH(QList<int>, missed);
        QFETCH(bool, missedWeek);
        QFETCH(int, expected);
        DailyPlan p(march(start));
        for (int day = start; day <= today; ++day) {
            if (!missed.contains(day))
                p.checkins.add(kRunWishPlanSnapshot, march(day));
        }
        if (missedWeek)
            p.plan.progress = {PlanWeek{march(start), {{kRunWishPlanSnapshot, 7}}, {}}};
        QCOMPARE(int(p.on(march(today)).pace), expected);
    }

    void openItemOfThePhaseBlocksAhead()
    {
        DailyPlan p(march(3));
        p.checkins.addRange(kRunWishPlanSnapshot, march(3), march(16));
        p.addItem(item(QStringLiteral("later"), std::nullopt), 1); // next phase's item: no matter
        p.addItem(item(QStringLiteral("done"), std::nullopt, true));
        QCOMPARE(p.on(march(16)).pace, PlanPace::ahead);
        p.addItem(item(QStringLiteral("open"), std::nullopt)); // undated, open, this phase
        const PlanSnapshot snap = p.on(march(16));
        QCOMPARE(snap.pace, PlanPace::onTrack);
        QCOMPARE(snap.weekDue, 7); // the undated item is only workload
    }

    void emptyPlan()
    {
        const WishPlan empty = plan(march(3), {phase(0, march(3), march(30))});
        const PlanSnapshot snap = WishPlanEngine::snapshot(empty, {}, {}, march(10), Checkins().test());
        QCOMPARE(snap.pace, PlanPace::onTrack);
        QCOMPARE(snap.lagRatio, 0.0);
        QCOMPARE(snap.timeRatio, 7.0 / 28.0);
        QCOMPARE(snap.maxMissStreak(), 0);
        QCOMPARE(WishPlanEngine::statsPayload(snap), QJsonArray());
    }

    void payloads()
    {
        DailyPlan p(march(3));
        Routine weekly = routine(QStringLiteral("swim"), RecurrenceType::weekly, {6});
        p.routines.append(weekly);
        p.plan.tasks.append(task(weekly.id, PlanTaskKind::routine));
        p.checkins.addRange(kRunWishPlanSnapshot, march(3), march(10));
        p.addItem(item(QStringLiteral("enrol"), FakeClock::at(2025, 3, 15)), 0, true);
        const PlanSnapshot snap = p.on(march(19));
        QCOMPARE(snap.maxMissStreak(), 8);
        QCOMPARE(WishPlanEngine::statsPayload(snap),
                 (QJsonArray{QJsonObject{{QStringLiteral("key"), kRunWishPlanSnapshot},
                                         {QStringLiteral("due14"), 13},
                                         {QStringLiteral("done14"), 5},
                                         {QStringLiteral("due28"), 16},
                                         {QStringLiteral("done28"), 8},
                                         {QStringLiteral("missStreak"), 8}},
                             QJsonObject{{QStringLiteral("key"), QStringLiteral("swim")},
                                         {QStringLiteral("due14"), 2},
                                         {QStringLiteral("done14"), 0},
                                         {QStringLiteral("due28"), 2},
                                         {QStringLiteral("done28"), 0},
                                         {QStringLiteral("missStreak"), 2}}}));
        QCOMPARE(
            WishPlanEngine::milestonesPayload(snap),
            (QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("enrol")}, {QStringLiteral("days"), 4}}}));
    }

    void rollupOfAPlanStartedThisWeek()
    {
        DailyPlan p(march(17));
        p.checkins.addRange(kRunWishPlanSnapshot, march(17), march(19));
        QVERIFY(!WishPlanEngine::rollup(p.plan, p.routines, march(19), p.checkins.test()));
    }

    void rollupAfterTheFirstFullWeek()
    {
        DailyPlan p(march(12)); // a Wednesday: its week counts from that day
        p.checkins.addRange(kRunWishPlanSnapshot, march(12), march(14));
        const auto weeks = WishPlanEngine::rollup(p.plan, p.routines, march(19), p.checkins.test());
        QVERIFY(weeks);
        QCOMPARE(*weeks, (QList<PlanWeek>{PlanWeek{march(10), {{kRunWishPlanSnapshot, 5}}, {{kRunWishPlanSnapshot, 3}}}}));

        // Stored again, nothing changes until a later check-in for that week.
        p.plan.progress = *weeks;
        QVERIFY(!WishPlanEngine::rollup(p.plan, p.routines, march(19), p.checkins.test()));
    }

    void rollupOfAWeekWithoutCountedDays()
    {
        DailyPlan p(march(16)); // a Sunday
        p.routines = {routine(kRunWishPlanSnapshot, RecurrenceType::weekly, {6})};
        QVERIFY(!WishPlanEngine::rollup(p.plan, p.routines, march(19), p.checkins.test()));
        // Nor does a week wholly paused count.
        DailyPlan paused(march(3));
        paused.plan.pauses = {PlanPause{march(3), march(9)}};
        QVERIFY(!WishPlanEngine::rollup(paused.plan, paused.routines, march(12), paused.checkins.test()));
    }

    void rollupLeavesSwitchedOffRoutinesOut()
    {
        DailyPlan p(march(3));
        Routine off = routine(QStringLiteral("read"), RecurrenceType::daily);
        off.enabled = false;
        p.routines.append(off);
        p.plan.tasks.append(task(off.id, PlanTaskKind::routine));
        const auto weeks = WishPlanEngine::rollup(p.plan, p.routines, march(12), p.checkins.test());
        QVERIFY(weeks);
        QCOMPARE(weeks->first().due, (QMap<QString, int>{{kRunWishPlanSnapshot, 7}}));
        QVERIFY(weeks->first().done.isEmpty());
    }

    void lateCheckinsRaiseStoredWeeks_data()
    {
        QTest::addColumn<QList<int>>("late"); // days of March checked in late
        QTest::addColumn<int>("storedDone");  // the stored week's done count for "run"
        QTest::addColumn<int>("expected");    // the new done count; -1: no change
        QTest::addRow("ten days ago") << QList<int>{5} << 1 << 3;
        QTest::addRow("capped at the week's due count") << QList<int>{4, 5, 6} << 1 << 3;
        QTest::addRow("nothing new") << QList<int>{} << 2 << -1;
        QTest::addRow("never lowered") << QList<int>{5} << 5 << -1;
    }
    void lateCheckinsRaiseStoredWeeks()
    {
        QFETCH(QList<int>, late);
        QFETCH(int, storedDone);
        QFETCH(int, expected);
        DailyPlan p(march(3));
        p.routines = {routine(kRunWishPlanSnapshot, RecurrenceType::weekly, {1, 3, 5})};
        p.checkins.add(kRunWishPlanSnapshot, march(3));
        p.checkins.add(kRunWishPlanSnapshot, march(8)); // a Saturday: checked days count without a schedule test
        for (int day : late)
            p.checkins.add(kRunWishPlanSnapshot, march(day));
        p.plan.progress = {PlanWeek{march(3), {{kRunWishPlanSnapshot, 3}, {QStringLiteral("gone"), 2}}, {{kRunWishPlanSnapshot, storedDone}}},
                           PlanWeek{march(10), {{kRunWishPlanSnapshot, 3}}, {}}};
        const auto weeks = WishPlanEngine::rollup(p.plan, p.routines, march(15), p.checkins.test());
        if (expected < 0) {
            QVERIFY(!weeks);
            return;
        }
        QVERIFY(weeks);
        QCOMPARE(weeks->size(), 2);
        QCOMPARE(weeks->first().due, p.plan.progress.first().due); // due counts never change
        QCOMPARE(weeks->first().done, (QMap<QString, int>{{kRunWishPlanSnapshot, expected}}));
        QCOMPARE(weeks->last(), p.plan.progress.last());
    }

    void rollupLooksBack85Days()
    {
        // A plan from 2 December: the weeks whose Monday lies within 85 days of 19 March are all stored, the
        // older ones too; a late check-in in the first week (over 100 days ago) changes nothing.
        DailyPlan p(QDate(2024, 12, 2), 140);
        for (QDate monday(2024, 12, 2); monday < march(17); monday = monday.addDays(7))
            p.plan.progress.append(PlanWeek{monday, {{kRunWishPlanSnapshot, 7}}, {}});
        p.checkins.add(kRunWishPlanSnapshot, QDate(2024, 12, 4));
        QVERIFY(!WishPlanEngine::rollup(p.plan, p.routines, march(19), p.checkins.test()));

        // The first week inside the horizon (Monday 30 December) takes a late check-in; the week of Monday
        // 23 December, 86 days back, does not.
        p.checkins.add(kRunWishPlanSnapshot, QDate(2024, 12, 31));
        p.checkins.add(kRunWishPlanSnapshot, QDate(2024, 12, 24));
        const auto weeks = WishPlanEngine::rollup(p.plan, p.routines, march(19), p.checkins.test());
        QVERIFY(weeks);
        for (const PlanWeek& week : *weeks)
            QCOMPARE(week.doneTotal(), week.weekStart == QDate(2024, 12, 30) ? 1 : 0);

        // Weeks within the horizon that were never stored are counted now.
        p.plan.progress.removeIf([](const PlanWeek& week) { return week.weekStart == march(3); });
        const auto filled = WishPlanEngine::rollup(p.plan, p.routines, march(19), p.checkins.test());
        QVERIFY(filled);
        QCOMPARE(filled->size(), p.plan.progress.size() + 1);
    }

    void rollupKeepsTheNewest104WeeksInOrder()
    {
        const QDate start = QDate(2023, 1, 2);
        DailyPlan p(start, 900);
        for (QDate monday = start; monday < march(10); monday = monday.addDays(7))
            p.plan.progress.prepend(PlanWeek{monday, {{kRunWishPlanSnapshot, 7}}, {}}); // stored newest first
        const auto weeks = WishPlanEngine::rollup(p.plan, p.routines, march(19), p.checkins.test());
        QVERIFY(weeks);
        QCOMPARE(weeks->size(), 104);
        QCOMPARE(weeks->last().weekStart, march(10));
        for (qsizetype i = 1; i < weeks->size(); ++i)
            QCOMPARE(weeks->at(i - 1).weekStart.addDays(7), weeks->at(i).weekStart);
    }
};

PLINDO_TEST(TstWishPlanSnapshot)
#include "tst_wish_plan_snapshot.moc"
