/*
 * Checks when a wish plan asks for a review and what that review advises. RunPlan supplies a plan
 * with one daily routine; tests choose its check-ins, stored weeks and last review, then take a
 * snapshot or ask for a whole review. The early tests pin the weekly moment, the event trigger and
 * its silences one at a time, and the middle ones run them together through review(). The last two
 * fill a PlanSnapshot by hand and pass it to advise(), so that pace, lag and counts can be set
 * independently of check-ins.
 */
#include "date_time_meta_type.h"
#include "test_registry.h"
#include "wish_plan_engine_fixture.h"

#include <QTest>

using namespace plan_fixture;

namespace {

const QString kRunWishPlanReview = QStringLiteral("run");

// Gives a moment in the fixture's March. Without hour and minute it is midnight, the very start of
// that day.
DateTime atWishPlanReview(int day, int hour = 0, int minute = 0)
{
    const QDate date = march(day);
    return FakeClock::at(date.year(), date.month(), date.day(), hour, minute);
}

// A daily routine "run" in an eight-week plan from Monday 3 March, checked in on every day before today
// unless told otherwise, with Sunday reviews.
struct RunPlan {
    WishPlan plan;
    // Initialised before the constructor body runs, which is why the body can link
    // routines.first() to the plan.
    QList<Routine> routines{routine(kRunWishPlanReview, RecurrenceType::daily)};
    QList<Item> items;
    Checkins checkins;
    QHash<QString, DateTime> checkinTimes;

    explicit RunPlan(QDate start = march(3))
        : plan(plan_fixture::plan(start,
                                  {phase(0, start, start.addDays(27)), phase(1, start.addDays(28), start.addDays(55))}))
    {
        plan.tasks.append(task(kRunWishPlanReview, PlanTaskKind::routine));
        plan.tasks.last().title = QStringLiteral("跑步");
        routines.first().planLink = PlanLink(plan.id, plan.wishId, 0, kRunWishPlanReview);
    }

    // Adds to the check-ins already there. A test that wants fewer days has to clear checkins.keys
    // first.
    void doneEveryDay(QDate from, QDate to) { checkins.addRange(kRunWishPlanReview, from, to); }

    // The snapshot takes today as a plain date, so a test can look at the same plan on different
    // days.
    PlanSnapshot on(QDate today) const
    {
        return WishPlanEngine::snapshot(plan, routines, items, today, checkins.test());
    }

    // Looks up id, a bar and the ISO date, as in run|2025-03-10, and gives nullopt for a day
    // without an entry. The lambda holds this, so it must not outlive the RunPlan.
    WishPlanEngine::DoneAtLookup doneAt() const
    {
        return [this](const QString& id, QDate day) -> OptDateTime {
            const auto found = checkinTimes.constFind(id + u'|' + day.toString(Qt::ISODate));
            return found == checkinTimes.cend() ? std::nullopt : OptDateTime(*found);
        };
    }

    // Derives today from now, so the two cannot disagree. Gives nullopt when no review is to be
    // offered.
    std::optional<PlanReview> review(const DateTime& now, bool force = false) const
    {
        return WishPlanEngine::review(plan, routines, items, now, now.date(), checkins.test(), doneAt(), force);
    }
};

// A stored week for the one routine, with due and done counts kept under its key.
PlanWeek week(QDate monday, int due, int done)
{
    return PlanWeek{monday, {{kRunWishPlanReview, due}}, {{kRunWishPlanReview, done}}};
}

} // namespace

// Every test, and every row of a table, builds its own RunPlan, so nothing carries over.
class TstWishPlanReview : public QObject {
    Q_OBJECT
private slots:
    // The moment is 20:00 on the review weekday, the latest one not after now. It is due if no
    // review has happened at or after it and it lies at least three days after the plan's start.
    void reviewTiming_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<DateTime>("lastReview");
        QTest::addColumn<DateTime>("moment");
        QTest::addColumn<bool>("due");
        // An invalid DateTime stands for a plan that has not been reviewed, and the test then
        // leaves lastReviewAt unset.
        const DateTime never;
        // Sundays: 9, 16 and 23 March.
        QTest::addRow("Sunday 19:59: last week's moment")
            << march(3) << 7 << atWishPlanReview(16, 19, 59) << atWishPlanReview(10, 9) << atWishPlanReview(9, 20) << false;
        QTest::addRow("Sunday 20:00: today's moment") << march(3) << 7 << atWishPlanReview(16, 20) << atWishPlanReview(10, 9) << atWishPlanReview(16, 20) << true;
        QTest::addRow("reviewed after the moment") << march(3) << 7 << atWishPlanReview(16, 22) << atWishPlanReview(16, 21) << atWishPlanReview(16, 20) << false;
        QTest::addRow("reviewed exactly at the moment")
            << march(3) << 7 << atWishPlanReview(16, 22) << atWishPlanReview(16, 20) << atWishPlanReview(16, 20) << false;
        QTest::addRow("Monday morning, still due") << march(3) << 7 << atWishPlanReview(17, 8) << atWishPlanReview(10, 9) << atWishPlanReview(16, 20) << true;
        QTest::addRow("Wednesday reviews seen on a Sunday")
            << march(3) << 3 << atWishPlanReview(16, 21) << never << atWishPlanReview(12, 20) << true;
        // At 09:00 this Wednesday's moment is still ahead, so the one on 5 March applies, only two
        // days after the start on the 3rd.
        QTest::addRow("Wednesday reviews on Wednesday morning: too early in the plan")
            << march(3) << 3 << atWishPlanReview(12, 9) << never << atWishPlanReview(5, 20) << false;
        QTest::addRow("started on a Friday: Sunday two days later is too early")
            << march(7) << 7 << atWishPlanReview(9, 21) << never << atWishPlanReview(9, 20) << false;
        QTest::addRow("started on a Friday: the next Sunday")
            << march(7) << 7 << atWishPlanReview(16, 21) << never << atWishPlanReview(16, 20) << true;
        // From Thursday 6 to Sunday 9 March is exactly three days, the smallest distance that
        // counts; the Friday start above has two.
        QTest::addRow("started on a Thursday: Sunday is three days in")
            << march(6) << 7 << atWishPlanReview(9, 21) << never << atWishPlanReview(9, 20) << true;
        QTest::addRow("before the plan starts") << march(24) << 7 << atWishPlanReview(16, 21) << never << atWishPlanReview(16, 20) << false;
    }
    void reviewTiming()
    {
        QFETCH(QDate, start);
        QFETCH(int, weekday);
        QFETCH(DateTime, now);
        QFETCH(DateTime, lastReview);
        QFETCH(DateTime, moment);
        QFETCH(bool, due);
        RunPlan p(start);
        p.plan.reviewWeekday = weekday;
        if (lastReview.isValid())
            p.plan.lastReviewAt = lastReview;
        QCOMPARE(WishPlanEngine::reviewMoment(p.plan, now), moment);
        // The next moment is always a week after the current one, whether or not the current one
        // has been dealt with.
        QCOMPARE(WishPlanEngine::nextReviewMoment(p.plan, now), moment.addDays(7));
        QCOMPARE(WishPlanEngine::weeklyReviewDue(p.plan, now), due);
    }

    void weeklyReviewsOnlyForActivePlansUntil28DaysPastTheEnd()
    {
        RunPlan p;                                              // ends 27 April
        const DateTime sunday = FakeClock::at(2025, 5, 25, 21); // 28 days past the end
        QVERIFY(!WishPlanEngine::reviewsStopped(p.plan, sunday));
        QVERIFY(WishPlanEngine::weeklyReviewDue(p.plan, sunday));
        // The review of 25 May at 20:00 is still open on Monday, so only the limit of 28 days can
        // make it no longer due.
        const DateTime monday = sunday.addDays(1);
        QVERIFY(WishPlanEngine::reviewsStopped(p.plan, monday));
        QVERIFY(!WishPlanEngine::weeklyReviewDue(p.plan, monday));

        // 16 March 21:00 is a time at which this plan would be due if active, so the status alone
        // decides.
        for (WishPlanStatus status : {WishPlanStatus::paused, WishPlanStatus::completed, WishPlanStatus::abandoned}) {
            p.plan.status = status;
            QVERIFY(!WishPlanEngine::weeklyReviewDue(p.plan, atWishPlanReview(16, 21)));
        }
        // Back to active first, so that the refusal below can only come from the deletion.
        p.plan.status = WishPlanStatus::active;
        p.plan.deletedAt = atWishPlanReview(10);
        QVERIFY(!WishPlanEngine::weeklyReviewDue(p.plan, atWishPlanReview(16, 21)));
    }

    // Three things trigger an event review: three missed times in a row, a milestone seven days
    // late, or two weak weeks directly before the current one. Each has a row just short of it,
    // and the last rows show that the plan must be active and running.
    void eventTrigger_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("triggered");
        QTest::addRow("all done") << "" << false;
        QTest::addRow("missed three in a row") << "miss3" << true;
        QTest::addRow("missed two in a row") << "miss2" << false;
        QTest::addRow("milestone seven days late") << "lag7" << true;
        QTest::addRow("milestone six days late") << "lag6" << false;
        QTest::addRow("two weak weeks before this one") << "weak,weak" << true;
        QTest::addRow("one weak week, one good") << "weak,good" << false;
        QTest::addRow("weak week with a single due") << "weak,thin" << false;
        QTest::addRow("a gap week breaks the chain") << "gap" << false;
        QTest::addRow("paused plan") << "miss3,paused" << false;
        QTest::addRow("plan not started") << "miss3,later" << false;
        QTest::addRow("after the plan's end") << "miss3,ended" << false;
    }
    void eventTrigger()
    {
        QFETCH(QString, setup);
        QFETCH(bool, triggered);
        const QStringList flags = setup.split(u',', Qt::SkipEmptyParts);
        RunPlan p;
        QDate today = march(19); // Wednesday of the week from 17 March
        // Today is left without a check-in and does not count as missed, or the row with two
        // misses would reach three.
        p.doneEveryDay(march(3), march(18));
        if (flags.contains(u"miss3") || flags.contains(u"miss2")) {
            p.checkins.keys.clear();
            // Done up to the 15th leaves the 16th, 17th and 18th missed, three in a row. Done up
            // to the 16th leaves two.
            p.doneEveryDay(march(3), flags.contains(u"miss3") ? march(15) : march(16));
        }
        for (int days : {6, 7}) {
            if (flags.contains(QStringLiteral("lag%1").arg(days))) {
                // Seven days late means scheduled on 12 March, six means 13 March. The plan task
                // is marked as a milestone.
                p.items.append(item(QStringLiteral("报名"), FakeClock::at(2025, 3, 19 - days, 20)));
                p.plan.tasks.append(task(QStringLiteral("报名"), PlanTaskKind::item, 0, true));
            }
        }
        // Check-ins stay complete in these rows, so only the stored weeks can trigger. 3 of 7 is
        // weak and 5 of 7 is not, and a week with a single due time is too thin to judge.
        if (flags.contains(u"weak"))
            p.plan.progress = {week(march(3), 7, 3), flags.contains(u"good")   ? week(march(10), 7, 5)
                                                     : flags.contains(u"thin") ? week(march(10), 1, 0)
                                                                               : week(march(10), 7, 3)};
        // Both weeks are weak, but the week from 10 March is not stored, so they do not lead up to
        // the current one.
        if (flags.contains(u"gap"))
            p.plan.progress = {week(QDate(2025, 2, 24), 7, 1), week(march(3), 7, 1)};
        if (flags.contains(u"paused"))
            p.plan.status = WishPlanStatus::paused;
        if (flags.contains(u"later"))
            today = march(2);
        // The plan's last day is 27 April, so this is the first day after it.
        if (flags.contains(u"ended"))
            today = QDate(2025, 4, 28);
        QCOMPARE(WishPlanEngine::eventTriggered(p.on(today)), triggered);
    }

    // Both silences end exactly on their limit: 72 hours after a review and at the snooze time
    // itself an event review is allowed again.
    void eventReviewSilences_data()
    {
        QTest::addColumn<DateTime>("lastReview");
        QTest::addColumn<DateTime>("snoozedUntil");
        QTest::addColumn<bool>("due");
        const DateTime now = atWishPlanReview(19, 12);
        const DateTime none;
        QTest::addRow("never reviewed") << none << none << true;
        QTest::addRow("reviewed 72 hours ago") << now.addSecs(-72 * 3600) << none << true;
        QTest::addRow("reviewed 71:59 ago") << now.addSecs(-72 * 3600 + 60) << none << false;
        QTest::addRow("snoozed until later") << none << now.addSecs(60) << false;
        QTest::addRow("snooze ends now") << none << now << true;
    }
    void eventReviewSilences()
    {
        QFETCH(DateTime, lastReview);
        QFETCH(DateTime, snoozedUntil);
        QFETCH(bool, due);
        RunPlan p;
        p.doneEveryDay(march(3), march(15)); // three missed: triggered
        if (lastReview.isValid())
            p.plan.lastReviewAt = lastReview;
        if (snoozedUntil.isValid())
            p.plan.reviewSnoozedUntil = snoozedUntil;
        const PlanSnapshot snap = p.on(march(19));
        // Makes sure the trouble is there, so that a false result below comes from the silence and
        // not from a missing trigger.
        QVERIFY(WishPlanEngine::eventTriggered(snap));
        QCOMPARE(WishPlanEngine::eventReviewDue(snap, atWishPlanReview(19, 12)), due);
    }

    // Walks one plan through the ways review() can answer, changing a field or two per step. Steps
    // depend on the earlier ones, so a value changed for one check is put back before the next.
    void reviewWhenDueForcedOrTroubled()
    {
        // Thursday evening: the Sunday review was done on Monday morning, more than 72 hours ago.
        const DateTime now = atWishPlanReview(20, 21);
        RunPlan p;
        // Later than the weekly moment of 16 March 20:00, so no weekly review is due, and 85 hours
        // before now, so the 72 hours do not hold back an event review.
        p.plan.lastReviewAt = atWishPlanReview(17, 8);
        p.doneEveryDay(march(3), march(19));
        QVERIFY(!p.review(now));

        // Forced, also for a paused plan: a review that was not weekly.
        p.plan.status = WishPlanStatus::paused;
        const auto forced = p.review(now, true);
        QVERIFY(forced);
        QVERIFY(!forced->weekly);
        QCOMPARE(forced->snapshot.today, march(20));
        // The same paused plan without force gives nothing, so force is what made the review above
        // possible.
        QVERIFY(!p.review(now));
        p.plan.status = WishPlanStatus::active;

        // Three missed days: an event review that proposes fewer days and advises lightening.
        p.checkins.keys.clear();
        // Leaves the 17th, 18th and 19th missed. Today, the 20th, is still open and not counted.
        p.doneEveryDay(march(3), march(16));
        const auto event = p.review(now);
        QVERIFY(event);
        QVERIFY(!event->weekly);
        QCOMPARE(event->advice.kind, PlanAdviceKind::lighten);
        QCOMPARE(event->changes.size(), 1);
        QCOMPARE(event->changes.first().kind, PlanChangeKind::fewerDays);
        // Of the 14 days from 7 to 20 March, today is left out, which gives 13 due, and the 7th to
        // the 16th make 10 done.
        QCOMPARE(event->advice.reasons,
                 (QStringList{QStringLiteral("近两周做到了 10/13 次"), QStringLiteral("「跑步」连续 3 次没做")}));
        // Not again within 72 hours of a review.
        p.plan.lastReviewAt = now.addSecs(-3600);
        QVERIFY(!p.review(now));
        // Puts the older review back, or the 72 hours would hide what the next step checks.
        p.plan.lastReviewAt = atWishPlanReview(17, 8);

        // The same trouble with nothing to change and a fair fortnight is only steady: not offered.
        p.routines.first().planLink->edited = true;
        QVERIFY(!p.review(now));
        QCOMPARE(p.review(now, true)->advice.kind, PlanAdviceKind::steady);
    }

    // A weekly review seen on Monday concerns the week that ended on Sunday, and takes its figures
    // from the stored week if there is one.
    void mondayReviewLooksBackOnLastWeek()
    {
        RunPlan p;
        p.plan.lastReviewAt = atWishPlanReview(10, 9);
        p.doneEveryDay(march(3), march(10));
        p.doneEveryDay(march(13), march(16)); // the 11th and 12th missed
        const auto withoutStored = p.review(atWishPlanReview(17, 8));
        QVERIFY(withoutStored);
        QVERIFY(withoutStored->weekly);
        // No week is stored, so the headline falls back to the current week, which began today: 7
        // due and none done.
        QCOMPARE(withoutStored->advice.headline, QStringLiteral("本周 0/7，节奏不错，保持住"));

        // Matches the check-ins of that week: the 10th and the 13th to 16th are 5 of 7.
        p.plan.progress = {week(march(10), 7, 5)};
        QCOMPARE(p.review(atWishPlanReview(17, 8))->advice.headline, QStringLiteral("上周 5/7，节奏不错，保持住"));

        // On the review day itself the moment lies in this week.
        p.plan.lastReviewAt = atWishPlanReview(9, 21);
        p.plan.progress.clear();
        QCOMPARE(p.review(atWishPlanReview(16, 21))->advice.headline, QStringLiteral("本周 5/7，节奏不错，保持住"));
    }

    // Rows combine flags to show which advice wins: an ended plan beats being behind, and a late
    // milestone or a lag above 0.25 beats having changes to propose.
    void adviceKinds_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("headline");
        QTest::addRow("ended") << "ended,behind" << int(PlanAdviceKind::wrapUp) << "计划的日子走完了，圆梦了吗？";
        QTest::addRow("ahead with three days left in the phase")
            << "ahead" << int(PlanAdviceKind::advance) << "这两周几乎全做到了，可以提前进入下一阶段";
        QTest::addRow("ahead with two days left")
            << "ahead,phaseEndsSoon,good" << int(PlanAdviceKind::cheer) << "本周 5/6，节奏不错，保持住";
        QTest::addRow("ahead in the last phase")
            << "ahead,lastPhase,good" << int(PlanAdviceKind::cheer) << "本周 5/6，节奏不错，保持住";
        QTest::addRow("behind with a big lag")
            << "behind,lag" << int(PlanAdviceKind::replan) << "本周 5/6，有点跟不上了，重新排一下？";
        // With the lag at exactly 0.25 and a change at hand the advice is still to lighten; 0.26
        // in the row above asks for a new plan.
        QTest::addRow("behind, lag only 0.25")
            << "behind,lag25,changes" << int(PlanAdviceKind::lighten) << "本周 5/6，要不要调轻一点？";
        QTest::addRow("behind with changes")
            << "behind,changes" << int(PlanAdviceKind::lighten) << "本周 5/6，要不要调轻一点？";
        QTest::addRow("behind by a late milestone, with changes")
            << "behind,milestone,changes" << int(PlanAdviceKind::replan) << "本周 5/6，有点跟不上了，重新排一下？";
        QTest::addRow("behind without changes")
            << "behind" << int(PlanAdviceKind::replan) << "本周 5/6，有点跟不上了，重新排一下？";
        QTest::addRow("on track, changes and trouble")
            << "changes,streak" << int(PlanAdviceKind::lighten) << "本周 5/6，要不要调轻一点？";
        // A proposed change alone is not enough on track. It takes trouble as well, here a streak
        // of three, or the advice stays with cheer.
        QTest::addRow("changes without trouble")
            << "changes,good" << int(PlanAdviceKind::cheer) << "本周 5/6，节奏不错，保持住";
        QTest::addRow("eight in ten") << "good" << int(PlanAdviceKind::cheer) << "本周 5/6，节奏不错，保持住";
        QTest::addRow("below eight in ten") << "" << int(PlanAdviceKind::steady) << "本周 5/6，按自己的节奏来";
        QTest::addRow("last week stored") << "lastWeek" << int(PlanAdviceKind::steady) << "上周 4/9，按自己的节奏来";
    }
    void adviceKinds()
    {
        QFETCH(QString, setup);
        QFETCH(int, kind);
        QFETCH(QString, headline);
        const QStringList flags = setup.split(u',', Qt::SkipEmptyParts);
        RunPlan p; // phases 3-30 March and 31 March-27 April
        QDate today = march(20);
        if (flags.contains(u"ended"))
            today = QDate(2025, 4, 28);
        if (flags.contains(u"phaseEndsSoon"))
            today = march(28);
        if (flags.contains(u"lastPhase"))
            today = QDate(2025, 4, 10);
        PlanSnapshot snap(p.plan, today);
        snap.phase = p.plan.phaseOn(today);
        snap.weekStart = WishPlanEngine::weekStart(today);
        snap.weekDue = 6;
        snap.weekDone = 5;
        snap.due14 = 10;
        // 8 of 10 is just enough for cheer and 7 of 10 falls to steady. The same figures appear in
        // the first reason.
        snap.done14 = flags.contains(u"good") ? 8 : 7;
        if (flags.contains(u"ahead"))
            snap.pace = PlanPace::ahead;
        if (flags.contains(u"behind"))
            snap.pace = PlanPace::behind;
        snap.cumDue = 6;
        snap.lagRatio = flags.contains(u"lag") ? 0.26 : flags.contains(u"lag25") ? 0.25 : 0.1;
        if (flags.contains(u"milestone"))
            snap.milestoneLags.append(MilestoneLag{p.plan.tasks.first(), 7});
        PlanTaskStat stat{p.plan.tasks.first(), p.routines.first()};
        stat.missStreak = flags.contains(u"streak") ? 3 : 0;
        snap.taskStats.append(stat);
        if (flags.contains(u"lastWeek"))
            snap.lastWeek = week(march(10), 9, 4);
        QList<PlanChange> changes;
        if (flags.contains(u"changes"))
            changes.append(PlanChange{kRunWishPlanReview, PlanChangeKind::shorter, QStringLiteral("x"), {}, {}, 10});

        // The last argument tells advise() to word the headline for last week; the stored week is
        // set by the same flag.
        const PlanAdvice advice = WishPlanEngine::advise(snap, changes, flags.contains(u"lastWeek"));
        QCOMPARE(int(advice.kind), kind);
        QCOMPARE(advice.headline, headline);
        QCOMPARE(advice.reasons.first(), flags.contains(u"good") ? QStringLiteral("近两周做到了 8/10 次")
                                                                 : QStringLiteral("近两周做到了 7/10 次"));
    }

    void adviceReasonsInOrder()
    {
        RunPlan p;
        PlanSnapshot snap(p.plan, march(20));
        PlanTask swim = task(QStringLiteral("swim"), PlanTaskKind::routine);
        swim.title = QStringLiteral("游泳");
        PlanTask enrol = task(QStringLiteral("enrol"), PlanTaskKind::item, 0, true);
        enrol.title = QStringLiteral("报名");
        PlanTaskStat run{p.plan.tasks.first(), p.routines.first()};
        // Four misses earn a reason, while the two of 游泳 below stay under the limit of three and
        // must not appear.
        run.missStreak = 4;
        PlanTaskStat calm{swim, p.routines.first()};
        calm.missStreak = 2;
        snap.taskStats = {run, calm};
        // Reasons list missed streaks before late milestones, and the days late are quoted as
        // given.
        snap.milestoneLags = {MilestoneLag{enrol, 9}};
        const PlanAdvice advice = WishPlanEngine::advise(snap, {}, false);
        // No due in 14 days: no first line.
        QCOMPARE(advice.reasons,
                 (QStringList{QStringLiteral("「跑步」连续 4 次没做"), QStringLiteral("里程碑「报名」已经过了 9 天")}));
        // The counts are left unset, so the headline shows 0/0, and with no due times to rate the
        // advice is the steady one.
        QCOMPARE(advice.headline, QStringLiteral("本周 0/0，按自己的节奏来"));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included after
// it, as the last line does.
PLINDO_TEST(TstWishPlanReview)
#include "tst_wish_plan_review.moc"
