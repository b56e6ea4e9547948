/*
 * Checks how WishPlanEngine lightens a plan that is slipping: a shorter session, fewer weekdays,
 * another reminder time, or a new day for an overdue item. AdjustPlan holds a small plan that a
 * test edits directly; `stat()` and `adjust()` then build a fresh snapshot, so edits must come
 * before those calls. Some slots call a single engine step to check its arithmetic, others run
 * `microAdjust` to check which step is chosen and in what order changes are listed. The last slot
 * covers moving on to the next phase early.
 */
#include "test_registry.h"
#include "wish_plan_engine_fixture.h"

#include <QTest>

using namespace plan_fixture;

namespace {

// Serves as routine id, task key and first half of the check-in keys, which have the form
// "run|2025-03-12". Tests that remove a check-in by hand rely on that form.
const QString kRun = QStringLiteral("run");

// A plan from Monday 3 February with phase 0 to 30 March and phase 1 after it, one routine task "run"
// (titled 跑步, 30 minutes) of phase 0 carried out by the given routine; today is Thursday 20 March.
struct AdjustPlan {
    WishPlan plan;
    QList<Routine> routines;
    QList<Item> items;
    // Check-ins say on which days the routine was done; `times` holds the moment at which each was
    // ticked. They are separate so that a test can give a check-in a moment on another date.
    Checkins checkins;
    QHash<QString, DateTime> times;
    // Tests change this to move the plan in time, and the next snapshot picks it up.
    QDate today = march(20);

    // The plan is built in the initializer list because the link below needs its id and wish id.
    // The link carries the same key as the task, which ties the routine to it.
    // `plan_fixture::plan` is qualified since the member `plan` hides the function inside the
    // struct.
    explicit AdjustPlan(Routine run = routine(kRun, RecurrenceType::daily))
        : plan(plan_fixture::plan(QDate(2025, 2, 3),
                                  {phase(0, QDate(2025, 2, 3), march(30)), phase(1, march(31), QDate(2025, 4, 27))}))
    {
        run.planLink = PlanLink(plan.id, plan.wishId, 0, kRun);
        routines.append(run);
        PlanTask runTask = task(kRun, PlanTaskKind::routine);
        runTask.title = QStringLiteral("跑步");
        runTask.minutes = 30;
        plan.tasks.append(runTask);
    }

    const Routine& run() const { return routines.first(); }
    Routine& run() { return routines.first(); }

    // Records the day as done and stores a moment on that same day, which is what the retiming
    // samples need. The default is 07:30.
    void checkIn(QDate day, int hour = 7, int minute = 30)
    {
        checkins.add(kRun, day);
        times.insert(kRun + u'|' + day.toString(Qt::ISODate),
                     FakeClock::at(day.year(), day.month(), day.day(), hour, minute));
    }

    // Gives the engine a lookup into `times`, with no value for a day that has no stored moment.
    // The lambda captures `this`, so it must not outlive the AdjustPlan it came from.
    WishPlanEngine::DoneAtLookup doneAt() const
    {
        return [this](const QString& id, QDate day) -> OptDateTime {
            const auto found = times.constFind(id + u'|' + day.toString(Qt::ISODate));
            return found == times.cend() ? std::nullopt : OptDateTime(*found);
        };
    }

    PlanSnapshot snapshot() const { return WishPlanEngine::snapshot(plan, routines, items, today, checkins.test()); }
    // Returns a copy, so the result stays valid after the temporary snapshot is gone, but it does
    // not follow later edits.
    PlanTaskStat stat() const { return snapshot().taskStats.first(); }
    QList<PlanChange> adjust() const
    {
        return WishPlanEngine::microAdjust(snapshot(), items, checkins.test(), doneAt());
    }

    void feedback(PlanFeedbackKind kind, const DateTime& at) { plan.feedback.append(PlanFeedback{kRun, kind, at}); }

    // An item task of the phase, scheduled at that moment.
    Item& addItem(const QString& id, const DateTime& scheduledAt, int phaseIndex = 0, bool milestone = false)
    {
        // The id is used as title and task key too, so a test can recognise the item in a change
        // by one string. The returned reference points into `items` and is good only until that
        // list is changed.
        Item entry = item(id);
        entry.title = id;
        entry.scheduledAt = scheduledAt;
        entry.planLink = PlanLink(plan.id, plan.wishId, phaseIndex, id);
        items.append(entry);
        plan.tasks.append(task(id, PlanTaskKind::item, phaseIndex, milestone));
        return items.last();
    }
};

} // namespace

class TstWishPlanAdjust : public QObject {
    Q_OBJECT
private slots:
    void retitleMinutes_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::addRow("no space") << "跑步30分钟"
                                  << "跑步20分钟";
        QTest::addRow("spaces kept") << "跑步 30  分钟"
                                     << "跑步 20  分钟";
        QTest::addRow("ideographic space kept") << "跑步30　分钟"
                                                << "跑步20　分钟";
        QTest::addRow("only the first") << "跑步30分钟，拉伸30分钟"
                                        << "跑步20分钟，拉伸30分钟";
        // 130 contains the digits 30 followed by 分钟, but the number must match as a whole. The
        // next row checks the same with a digit after it.
        QTest::addRow("a digit before") << "跑步130分钟"
                                        << "跑步130分钟";
        QTest::addRow("a longer number") << "跑步300分钟"
                                         << "跑步300分钟";
        // The first 30 is followed by 组, so it is a count and is passed over. The first number
        // with 分钟 behind it is the one replaced.
        QTest::addRow("the number without 分钟 stays") << "30 组，每组30分钟"
                                                       << "30 组，每组20分钟";
        QTest::addRow("no minutes") << "跑步"
                                    << "跑步";
        QTest::addRow("other minutes") << "跑步 45 分钟"
                                       << "跑步 45 分钟";
    }
    void retitleMinutes()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(WishPlanEngine::retitleMinutes(title, 30, 20), expected);
    }

    void shorter_data()
    {
        // The new length is two thirds of the old one, rounded to a multiple of five. For 20
        // minutes that is 13.33, or 2.67 fives, which rounds to 3 fives and so 15.
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("shorter"); // 0: none
        QTest::addRow("15") << 15 << 10;
        QTest::addRow("20: 2.67 rounds to 3") << 20 << 15;
        QTest::addRow("30") << 30 << 20;
        QTest::addRow("45") << 45 << 30;
        QTest::addRow("60") << 60 << 40;
        QTest::addRow("37: 4.93 rounds to 5") << 37 << 25;
        // The same sum would give 10 minutes here, but below 15 no shorter session is proposed.
        QTest::addRow("14: too short") << 14 << 0;
    }
    void shorter()
    {
        QFETCH(int, minutes);
        QFETCH(int, shorter);
        AdjustPlan p;
        // The routine's title differs from the task's on purpose: the new routine title is made
        // from 慢跑, while the line shown to the user names the task, 跑步. The minutes in the title
        // match those of the task, so there is a number to replace.
        p.run().title = QStringLiteral("慢跑 %1 分钟").arg(minutes);
        p.plan.tasks.first().minutes = minutes;
        const auto change = WishPlanEngine::_shorter(p.stat());
        QCOMPARE(change.has_value(), shorter > 0);
        // Without a change there is nothing to look into, and the lines below would read an empty
        // optional.
        if (!change)
            return;
        QCOMPARE(change->kind, PlanChangeKind::shorter);
        QCOMPARE(change->taskKey, kRun);
        QCOMPARE(change->minutes, shorter);
        QCOMPARE(change->routine->title, QStringLiteral("慢跑 %1 分钟").arg(shorter));
        QCOMPARE(change->routine->hour, p.run().hour); // everything else as it was
        QCOMPARE(change->line, QStringLiteral("「跑步」每次 %1 分钟 → %2 分钟").arg(minutes).arg(shorter));
    }

    void fewerDaysOfAWeeklyRoutine()
    {
        // Monday, Wednesday, Friday: Fridays never done, the others sometimes.
        AdjustPlan p(routine(kRun, RecurrenceType::weekly, {5, 1, 3}));
        // The 17th and the 3rd are Mondays and the 12th is a Wednesday, so Friday is the only
        // planned day without a check-in.
        p.checkIn(march(17));
        p.checkIn(march(12));
        p.checkIn(march(3));
        auto change = WishPlanEngine::_fewerDays(p.plan, p.stat(), p.checkins.test(), p.today);
        QVERIFY(change);
        QCOMPARE(change->kind, PlanChangeKind::fewerDays);
        // The remaining weekdays come back sorted, although the routine was given them as 5, 1, 3.
        QCOMPARE(change->routine->weekdays, (QList<int>{1, 3}));
        QCOMPARE(change->routine->recurrenceType, RecurrenceType::weekly);
        QCOMPARE(change->line, QStringLiteral("「跑步」每周 3 次 → 2 次（去掉周五）"));

        // All equally done: more missed first (a pause spared one Sunday), then the later weekday.
        AdjustPlan tie(routine(kRun, RecurrenceType::weekly, {1, 7}));
        tie.plan.pauses = {PlanPause{march(9), march(9)}};
        change = WishPlanEngine::_fewerDays(tie.plan, tie.stat(), tie.checkins.test(), tie.today);
        QCOMPARE(change->routine->weekdays, QList<int>{7});
        QCOMPARE(change->line, QStringLiteral("「跑步」每周 2 次 → 1 次（去掉周一）"));
        // Without the pause neither day has more misses than the other, so the later weekday,
        // Sunday, goes instead of Monday.
        tie.plan.pauses.clear();
        change = WishPlanEngine::_fewerDays(tie.plan, tie.stat(), tie.checkins.test(), tie.today);
        QCOMPARE(change->routine->weekdays, QList<int>{1});

        // Today is never counted: a missed Thursday today changes nothing of the tally.
        AdjustPlan thursday(routine(kRun, RecurrenceType::weekly, {4, 5}));
        // Both weekdays are done up to yesterday. Today is a Thursday without a check-in, so
        // counting it would make Thursday the weaker day and drop it instead of Friday.
        for (QDate day = QDate(2025, 2, 3); day < thursday.today; day = day.addDays(1))
            thursday.checkIn(day);
        change = WishPlanEngine::_fewerDays(thursday.plan, thursday.stat(), thursday.checkins.test(), thursday.today);
        QCOMPARE(change->routine->weekdays, QList<int>{4}); // tie: Friday (5) goes first
    }

    void fewerDaysOfADailyRoutine()
    {
        AdjustPlan p;
        // Weekdays in March are done and weekends are not, which makes Saturday and Sunday the
        // weakest days.
        for (QDate day = march(1); day < p.today; day = day.addDays(1)) {
            if (day.dayOfWeek() <= 5)
                p.checkIn(day);
        }
        const auto change = WishPlanEngine::_fewerDays(p.plan, p.stat(), p.checkins.test(), p.today);
        QVERIFY(change);
        // A daily routine has no weekday list to shorten, so it turns into a weekly one that lists
        // the days kept. Here two days go in one step, where the weekly routine above lost one.
        QCOMPARE(change->routine->recurrenceType, RecurrenceType::weekly);
        QCOMPARE(change->routine->weekdays, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(change->line, QStringLiteral("「跑步」每天 → 每周 5 次（周六、周日不排）"));
    }

    void noFewerDaysForMonthlyOrSingleDayRoutines()
    {
        AdjustPlan monthly(routine(kRun, RecurrenceType::monthly, {}, 5));
        QVERIFY(!WishPlanEngine::_fewerDays(monthly.plan, monthly.stat(), monthly.checkins.test(), monthly.today));
        // Dropping the only weekday would leave a routine that never comes up, so there must be no
        // proposal.
        AdjustPlan single(routine(kRun, RecurrenceType::weekly, {3}));
        QVERIFY(!WishPlanEngine::_fewerDays(single.plan, single.stat(), single.checkins.test(), single.today));
        // The same weekday twice is still one day a week: dropping it would leave the routine no day at all.
        AdjustPlan twice(routine(kRun, RecurrenceType::weekly, {3, 3}));
        QVERIFY(!WishPlanEngine::_fewerDays(twice.plan, twice.stat(), twice.checkins.test(), twice.today));
    }

    void retime_data()
    {
        QTest::addColumn<QList<int>>("doneMinutes"); // minute of the day of each check-in, on days before today
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("line"); // empty: none
        // The middle of the three samples is 21:55, and the nearest half hour is 22:00.
        QTest::addRow("evening median rounds to the half hour")
            << QList<int>{21 * 60 + 40, 21 * 60 + 55, 22 * 60 + 10} << 7 * 60
            << "「跑步」提醒时间 07:00 → 22:00（你通常在这个点做）";
        // The median 00:30 lies outside the allowed hours and is raised to 06:00. The next row
        // shows the other end, where 23:50 comes down to 23:00.
        QTest::addRow("past midnight clamps to 06:00")
            << QList<int>{20, 30, 40} << 7 * 60 + 30 << "「跑步」提醒时间 07:30 → 06:00（你通常在这个点做）";
        QTest::addRow("late night clamps to 23:00") << QList<int>{23 * 60 + 40, 23 * 60 + 50, 23 * 60 + 55} << 20 * 60
                                                    << "「跑步」提醒时间 20:00 → 23:00（你通常在这个点做）";
        // Sorted, the samples are 09:00, 09:10, 10:00 and 10:20. The upper middle is 10:00, while
        // the lower one would have rounded to 09:00.
        QTest::addRow("median of four takes the upper middle")
            << QList<int>{9 * 60, 9 * 60 + 10, 10 * 60, 10 * 60 + 20} << 7 * 60
            << "「跑步」提醒时间 07:00 → 10:00（你通常在这个点做）";
        // The median 08:20 is 80 minutes from 07:00, which is too close for a change. Rounded
        // first, it would be 08:30 and 90 minutes away, so the distance must not be taken from the
        // rounded time.
        QTest::addRow("80 minutes away") << QList<int>{8 * 60 + 20, 8 * 60 + 20, 8 * 60 + 20} << 7 * 60 << "";
        // Two samples are too few, however far they are from the current time. The rows above show
        // that three are enough.
        QTest::addRow("two samples") << QList<int>{22 * 60, 22 * 60} << 7 * 60 << "";
        // The median 01:00 is five hours from 06:00, but clamping brings it to 06:00, which is
        // already the reminder time, so there is nothing to change.
        QTest::addRow("clamped onto the current time") << QList<int>{60, 60, 60} << 6 * 60 << "";
    }
    void retime()
    {
        QFETCH(QList<int>, doneMinutes);
        QFETCH(int, current);
        QFETCH(QString, line);
        Routine run = routine(kRun, RecurrenceType::daily);
        run.hour = current / 60;
        run.minute = current % 60;
        AdjustPlan p(run);
        // Sample number i goes on the day i + 1 days before today, so each has a date of its own
        // and none falls on today.
        for (qsizetype i = 0; i < doneMinutes.size(); ++i)
            p.checkIn(p.today.addDays(-1 - i), doneMinutes.at(i) / 60, doneMinutes.at(i) % 60);
        const auto change = WishPlanEngine::_retime(p.stat(), p.checkins.test(), p.doneAt(), p.today);
        // An empty line in the table stands for no change, so one comparison covers both outcomes.
        QCOMPARE(change ? change->line : QString(), line);
        if (change) {
            QCOMPARE(change->kind, PlanChangeKind::retime);
            QCOMPARE(change->routine->recurrenceType, RecurrenceType::daily);
        }
    }

    void retimeSamplesOnlyCheckinsOfTheirOwnDay()
    {
        AdjustPlan p;
        p.run().hour = 7;
        p.run().minute = 0;
        p.checkIn(march(17), 21, 0);
        p.checkIn(march(18), 21, 0);
        p.checkIn(march(19), 21, 0);
        // Made up a day later: the moment falls on another date and is not a sample.
        p.checkins.add(kRun, march(16));
        // Stored by hand because `checkIn` would put the moment on the same date as the check-in.
        p.times.insert(kRun + u"|2025-03-16", FakeClock::at(2025, 3, 17, 6, 0));
        // Today is not looked at.
        p.checkIn(march(20), 6, 0);
        p.checkIn(march(15), 6, 0);
        p.checkIn(march(14), 6, 0);
        // Samples 06:00 × 2, 21:00 × 3: the median is 21:00 (with either of the others it would be 06:00).
        const auto change = WishPlanEngine::_retime(p.stat(), p.checkins.test(), p.doneAt(), p.today);
        QVERIFY(change);
        QCOMPARE(change->routine->hour, 21);
    }

    void routinesThatNeedHelp_data()
    {
        // Flags joined by commas, read by the test below. An empty setup is a daily routine of 30
        // minutes without a single check-in.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("kind"); // empty: no change
        QTest::addRow("good record") << "good"
                                     << "";
        QTest::addRow("weak fortnight, daily") << ""
                                               << "fewerDays";
        // With a single weekday there is none to drop, so the next choice, a shorter session, is
        // taken: 30 minutes is long enough for it.
        QTest::addRow("weak fortnight, weekly on one day") << "single"
                                                           << "shorter";
        // One weekday rules out fewer days and ten minutes rules out a shorter session. Only the
        // reminder time is left, and check-ins at 21:00 against a reminder at 07:00 give it a
        // reason.
        QTest::addRow("weak fortnight, one day and ten minutes") << "single,short,late"
                                                                 << "retime";
        QTest::addRow("nothing helps") << "single,short"
                                       << "";
        // The record is good apart from the last three days, so a run of misses is enough by
        // itself to ask for help.
        QTest::addRow("three missed in a row") << "good,streak"
                                               << "fewerDays";
        // Hard feedback turns the order round: a shorter session is tried before fewer days. The
        // next row falls back to fewer days because ten minutes cannot be cut. Busy feedback keeps
        // the usual order.
        QTest::addRow("hard feedback prefers shorter") << "good,hard"
                                                       << "shorter";
        QTest::addRow("hard feedback, too short already") << "good,hard,short"
                                                          << "fewerDays";
        QTest::addRow("busy feedback") << "good,busy"
                                       << "fewerDays";
        QTest::addRow("easy feedback never asks") << "good,easy"
                                                  << "";
        // The feedback is from 5 March and today is the 20th. The time of 23:00 makes it less than
        // 15 full days old, yet it no longer counts.
        QTest::addRow("hard feedback 15 days old") << "good,hard,old"
                                                   << "";
        // The easy feedback comes one minute after the hard one and replaces it, so the two are
        // not added up.
        QTest::addRow("newest feedback counts") << "good,hard,easyLater"
                                                << "";
        // This row and the two after it leave out "good", so the record is as weak as in the
        // second row. Only the exclusion under test can explain the empty result.
        QTest::addRow("edited by the user") << "edited"
                                            << "";
        QTest::addRow("switched off") << "off"
                                      << "";
        QTest::addRow("task of another phase") << "phase1"
                                               << "";
    }
    void routinesThatNeedHelp()
    {
        QFETCH(QString, setup);
        QFETCH(QString, kind);
        const QStringList flags = setup.split(u',', Qt::SkipEmptyParts);
        AdjustPlan p(flags.contains(u"single") ? routine(kRun, RecurrenceType::weekly, {3})
                                               : routine(kRun, RecurrenceType::daily));
        p.run().hour = 7;
        p.run().minute = 0;
        const int hour = flags.contains(u"late") ? 21 : 7;
        // "late" fills in check-ins just as "good" does, but at 21:00, since retiming needs
        // samples to work with.
        if (flags.contains(u"good") || flags.contains(u"late")) {
            for (QDate day = QDate(2025, 2, 3); day < p.today; day = day.addDays(1))
                p.checkIn(day, hour);
        }
        if (flags.contains(u"single") && flags.contains(u"late")) {
            // The last two Wednesdays missed: 0 of 2 in the fortnight, still three samples before.
            p.checkins.keys.remove(kRun + u"|2025-03-12");
            p.checkins.keys.remove(kRun + u"|2025-03-19");
        }
        if (flags.contains(u"streak")) {
            // Takes out the 17th, 18th and 19th. Today is left alone, as it has no check-in in the
            // first place.
            for (int back = 1; back <= 3; ++back)
                p.checkins.keys.remove(kRun + u'|' + p.today.addDays(-back).toString(Qt::ISODate));
        }
        if (flags.contains(u"short"))
            p.plan.tasks.first().minutes = 10;
        const DateTime feedbackAt =
            flags.contains(u"old") ? FakeClock::at(2025, 3, 5, 23) : FakeClock::at(2025, 3, 18, 9);
        if (flags.contains(u"hard"))
            p.feedback(PlanFeedbackKind::hard, feedbackAt);
        if (flags.contains(u"busy"))
            p.feedback(PlanFeedbackKind::busy, feedbackAt);
        if (flags.contains(u"easy"))
            p.feedback(PlanFeedbackKind::easy, feedbackAt);
        if (flags.contains(u"easyLater"))
            p.feedback(PlanFeedbackKind::easy, feedbackAt.addSecs(60));
        if (flags.contains(u"edited"))
            p.run().planLink->edited = true;
        if (flags.contains(u"off"))
            p.run().enabled = false;
        // On 20 March the plan is still in phase 0, so a task of phase 1 is not due for help yet.
        if (flags.contains(u"phase1"))
            p.plan.tasks.first().phase = 1;

        const QList<PlanChange> changes = p.adjust();
        // Each setup has one routine, so more than one change would mean that several kinds of
        // help were proposed for it together.
        QCOMPARE(changes.size(), kind.isEmpty() ? 0 : 1);
        if (changes.isEmpty())
            return;
        const QHash<PlanChangeKind, QString> names{{PlanChangeKind::fewerDays, QStringLiteral("fewerDays")},
                                                   {PlanChangeKind::shorter, QStringLiteral("shorter")},
                                                   {PlanChangeKind::retime, QStringLiteral("retime")}};
        QCOMPARE(names.value(changes.first().kind), kind);
        QCOMPARE(changes.first().taskKey, kRun);
    }

    void postponeOverdueItems_data()
    {
        QTest::addColumn<int>("daysLate");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("moved");
        QTest::addRow("one day late") << 1 << "" << true;
        // Items one to six days late are moved; from the seventh day they are left where they are,
        // and an item due today is not late yet.
        QTest::addRow("six days late") << 6 << "" << true;
        QTest::addRow("seven days late") << 7 << "" << false;
        QTest::addRow("due today") << 0 << "" << false;
        QTest::addRow("done") << 3 << "done" << false;
        QTest::addRow("milestone") << 3 << "milestone" << false;
        QTest::addRow("edited") << 3 << "edited" << false;
        // Items move to tomorrow, 21 March. That would be past the end of a phase that ends today,
        // while one that ends tomorrow just has room for it.
        QTest::addRow("its phase ends today") << 3 << "phaseEndsToday" << false;
        QTest::addRow("its phase ends tomorrow") << 3 << "phaseEndsTomorrow" << true;
        // The task names a phase that the plan does not have, so there is no end date to hold the
        // item back.
        QTest::addRow("its phase is missing") << 3 << "noPhase" << true;
        // The task is still in the plan, but its item is not in the list handed to the engine, so
        // there is nothing to move.
        QTest::addRow("not among the items given") << 3 << "gone" << false;
    }
    void postponeOverdueItems()
    {
        QFETCH(int, daysLate);
        QFETCH(QString, setup);
        QFETCH(bool, moved);
        AdjustPlan p;
        // A full record keeps the routine out of the result, so that the number of changes speaks
        // for the item alone.
        for (QDate day = QDate(2025, 2, 3); day < p.today; day = day.addDays(1))
            p.checkIn(day);
        const QDate when = p.today.addDays(-daysLate);
        // The reference allows the edits below. It must not be used once `p.items.clear()` has
        // run, which is why that step comes last.
        Item& goggles =
            p.addItem(QStringLiteral("买泳镜"), FakeClock::at(when.year(), when.month(), when.day(), 19, 45, 30), 0,
                      setup == u"milestone");
        if (setup == u"done")
            goggles.status = ItemStatus::done;
        if (setup == u"edited")
            goggles.planLink = goggles.planLink->copyWith(std::nullopt, true);
        if (setup == u"phaseEndsToday")
            p.plan.phases.first().end = p.today;
        if (setup == u"phaseEndsTomorrow")
            p.plan.phases.first().end = p.today.addDays(1);
        // `addItem` has just appended the item's task, so the last task is the one to change; the
        // first belongs to the routine.
        if (setup == u"noPhase")
            p.plan.tasks.last().phase = 5;
        if (setup == u"gone")
            p.items.clear();

        const QList<PlanChange> changes = p.adjust();
        QCOMPARE(changes.size(), moved ? 1 : 0);
        if (!moved)
            return;
        const PlanChange& change = changes.first();
        QCOMPARE(change.kind, PlanChangeKind::postpone);
        QCOMPARE(change.taskKey, QStringLiteral("买泳镜"));
        // The new day is tomorrow, whatever the number of days late. Hour and minute are kept, but
        // the 30 seconds of the original moment are dropped.
        QCOMPARE(change.item->scheduledAt, FakeClock::at(2025, 3, 21, 19, 45));
        QCOMPARE(change.item->title, QStringLiteral("买泳镜"));
        QVERIFY(!change.routine);
        QCOMPARE(change.line, QStringLiteral("「买泳镜」顺延到 3月21日"));
    }

    void routineChangesComeBeforePostponements()
    {
        AdjustPlan p; // never checked in: every routine needs help
        // Added before the swimming routine, so the plan's task order is run, item, swim. The
        // expected order therefore shows that routine changes are grouped first and not merely
        // listed in task order.
        p.addItem(QStringLiteral("买泳镜"), FakeClock::at(2025, 3, 18, 9));
        PlanTask swim = task(QStringLiteral("swim"), PlanTaskKind::routine);
        Routine swimming = routine(QStringLiteral("swim"), RecurrenceType::weekly, {2, 6});
        swimming.planLink = PlanLink(p.plan.id, p.plan.wishId, 0, QStringLiteral("swim"));
        p.routines.append(swimming);
        p.plan.tasks.append(swim);
        const QList<PlanChange> changes = p.adjust();
        QStringList keys;
        for (const PlanChange& change : changes)
            keys.append(change.taskKey);
        QCOMPARE(keys, (QStringList{kRun, QStringLiteral("swim"), QStringLiteral("买泳镜")}));
    }

    void noAdjustmentsOutsideThePlan()
    {
        AdjustPlan p;
        p.addItem(QStringLiteral("买泳镜"), FakeClock::at(2025, 3, 18, 9));
        // Shows that the plan does yield changes inside its dates: one for the routine without
        // check-ins and one for the item two days late. Without this the empty results below would
        // prove little.
        QCOMPARE(p.adjust().size(), 2);
        p.today = QDate(2025, 4, 28); // after the end
        QVERIFY(p.adjust().isEmpty());
        p.today = QDate(2025, 2, 2); // before the start
        QVERIFY(p.adjust().isEmpty());
        p.today = march(20);
        p.plan.phases.clear();
        // Today is back inside the former dates, so it is the lack of phases that leaves nothing
        // to adjust, even with a target date set.
        p.plan.targetDate = QDate(2025, 5, 1);
        QVERIFY(p.adjust().isEmpty());
    }

    void advancedPhases()
    {
        WishPlan plan = plan_fixture::plan(march(3), {phase(0, march(3), march(16)), phase(1, march(17), march(30)),
                                                      phase(2, march(31), QDate(2025, 4, 13))});
        // Five days before phase 0 ends.
        const auto moved = WishPlanEngine::advancedPhases(plan, march(11));
        // A failing QVERIFY returns from the slot, so the optional is not dereferenced when it is
        // empty.
        QVERIFY(moved);
        // Today becomes the last day of the current phase, and the later phases move up by the
        // five days gained. They keep their length: phase 1 goes from 17–30 March to 12–25 March,
        // still 14 days.
        QCOMPARE(*moved, (QList<PlanPhase>{phase(0, march(3), march(11)), phase(1, march(12), march(25)),
                                           phase(2, march(26), QDate(2025, 4, 8))}));
        QCOMPARE(moved->at(1).title, plan.phases.at(1).title);

        QVERIFY(!WishPlanEngine::advancedPhases(plan, march(16)));         // the phase's last day
        QVERIFY(!WishPlanEngine::advancedPhases(plan, QDate(2025, 4, 1))); // the last phase
        QVERIFY(!WishPlanEngine::advancedPhases(plan, march(2)));          // before the plan
        plan.phases[1].start = march(20);                                  // a gap from the 17th to the 19th
        // 18 March now lies in no phase, so there is no current phase to end early.
        QVERIFY(!WishPlanEngine::advancedPhases(plan, march(18)));
        plan.phases.clear();
        QVERIFY(!WishPlanEngine::advancedPhases(plan, march(11)));
    }
};

PLINDO_TEST(TstWishPlanAdjust)
#include "tst_wish_plan_adjust.moc"
