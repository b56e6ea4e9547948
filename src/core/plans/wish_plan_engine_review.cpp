/*
 * Decides when a plan should be reviewed and what the review says. review is the entry point: it
 * takes a snapshot, checks for a weekly or an event review, gathers the proposed changes and lets
 * advise choose one headline. Weekly reviews follow a set weekday and hour, event reviews follow
 * signs of trouble in the snapshot. Both depend on plan.lastReviewAt, which is only read here, so
 * a due review stays due until that value is updated.
 */
#include "wish_plan_engine.h"

#include <algorithm>

namespace {

const QTime kReviewTime(20, 0);
constexpr qint64 kReviewStopDays = 28;
constexpr qint64 kFirstReviewAfterDays = 3;
constexpr qint64 kEventSilenceMSecs = 72LL * 3600 * 1000;
constexpr int kMissStreakTrigger = 3;
constexpr int kMilestoneLagTrigger = 7;
constexpr int kAdvanceLeadDays = 3;

// Last week's figures are used only when that week is stored; otherwise the text falls back to
// this week.
QString weekText(const PlanSnapshot& snap, bool lastWeek)
{
    if (lastWeek && snap.lastWeek)
        return u"上周 " + QString::number(snap.lastWeek->doneTotal()) + u"/" +
               QString::number(snap.lastWeek->dueTotal());
    return u"本周 " + QString::number(snap.weekDone) + u"/" + QString::number(snap.weekDue);
}

// Both of the two stored weeks right before this one had at least two due and fewer than half done.
bool twoWeakWeeks(const PlanSnapshot& snap)
{
    QList<const PlanWeek*> earlier;
    for (const PlanWeek& week : snap.plan.progress) {
        if (week.weekStart < snap.weekStart)
            earlier.append(&week);
    }
    std::stable_sort(earlier.begin(), earlier.end(),
                     [](const PlanWeek* a, const PlanWeek* b) { return b->weekStart < a->weekStart; });
    // With one record per week, a second-newest week that began 14 days before this one means the
    // newest began 7 days before, so a gap in the stored weeks ends the check.
    if (earlier.size() < 2 || earlier.at(1)->weekStart != snap.weekStart.addDays(-14))
        return false;
    return std::all_of(earlier.cbegin(), earlier.cbegin() + 2, [](const PlanWeek* week) {
        // Asking for at least 2 due also keeps the division away from zero.
        return week->dueTotal() >= 2 && double(week->doneTotal()) / week->dueTotal() < 0.5;
    });
}

} // namespace

DateTime WishPlanEngine::reviewMoment(const WishPlan& plan, const DateTime& now)
{
    // The reader keeps the weekday in 1..7; a value set otherwise in memory takes the nearest one.
    const int weekday = std::clamp(plan.reviewWeekday, 1, 7);
    const QDate today = day(now);
    // Adding 7 keeps the remainder from going negative: on a Tuesday (2) with a Sunday review (7),
    // (2 - 7 + 7) % 7 steps back 2 days.
    const QDate reviewDay = today.addDays(-((today.dayOfWeek() - weekday + 7) % 7));
    const DateTime moment = DateTime::local(reviewDay, kReviewTime);
    // On the review day before 20:00 the moment is still ahead, so the one a week earlier applies.
    return now < moment ? DateTime::local(reviewDay.addDays(-7), kReviewTime) : moment;
}

DateTime WishPlanEngine::nextReviewMoment(const WishPlan& plan, const DateTime& now)
{
    return DateTime::local(reviewMoment(plan, now).date().addDays(7), kReviewTime);
}

bool WishPlanEngine::reviewsStopped(const WishPlan& plan, const DateTime& now)
{
    // Day 28 after the end still allows a review, day 29 doesn't.
    return daysBetween(plan.endDate(), day(now)) > kReviewStopDays;
}

bool WishPlanEngine::weeklyReviewDue(const WishPlan& plan, const DateTime& now)
{
    if (!plan.isActive() || reviewsStopped(plan, now))
        return false;
    const DateTime moment = reviewMoment(plan, now);
    if (plan.lastReviewAt && !(*plan.lastReviewAt < moment))
        return false;
    // A review time within the first 3 days is passed over: a plan started on Saturday with a
    // Sunday review waits for the Sunday after.
    return !(moment < DateTime::local(plan.startDate.addDays(kFirstReviewAfterDays)));
}

// Tells only whether the figures call for attention; eventReviewDue adds the snooze and the
// silence after a review. advise calls this directly, so a snooze doesn't alter its choice.
bool WishPlanEngine::eventTriggered(const PlanSnapshot& snapshot)
{
    const WishPlan& plan = snapshot.plan;
    if (!plan.isActive() || snapshot.notStarted() || plan.endDate() < snapshot.today)
        return false;
    if (snapshot.maxMissStreak() >= kMissStreakTrigger || snapshot.maxMilestoneLag() >= kMilestoneLagTrigger)
        return true;
    return twoWeakWeeks(snapshot);
}

bool WishPlanEngine::eventReviewDue(const PlanSnapshot& snapshot, const DateTime& now)
{
    const WishPlan& plan = snapshot.plan;
    if (!eventTriggered(snapshot))
        return false;
    if (plan.reviewSnoozedUntil && now < *plan.reviewSnoozedUntil)
        return false;
    return !plan.lastReviewAt || plan.lastReviewAt->msecsTo(now) >= kEventSilenceMSecs;
}

// With force the review is made even for an inactive plan or with nothing due. Otherwise an event
// review is dropped again when its advice calls for no action, while a weekly one is given
// regardless.
std::optional<PlanReview> WishPlanEngine::review(const WishPlan& plan, const QList<Routine>& routines,
                                                 const QList<Item>& items, const DateTime& now, QDate today,
                                                 const DoneTest& isDone, const DoneAtLookup& doneAt, bool force)
{
    if (!force && !plan.isActive())
        return std::nullopt;
    PlanSnapshot snap = snapshot(plan, routines, items, today, isDone);
    const bool weekly = weeklyReviewDue(plan, now);
    const bool event = !weekly && eventReviewDue(snap, now);
    if (!force && !weekly && !event)
        return std::nullopt;
    // Has to run before advise, which picks its headline partly by whether there are changes to
    // offer.
    QList<PlanChange> changes = microAdjust(snap, items, isDone, doneAt);
    // A Monday review of a Sunday review day looks back on last week.
    const bool lastWeek = weekly && weekStart(reviewMoment(plan, now).date()) < snap.weekStart;
    PlanAdvice advice = advise(snap, changes, lastWeek);
    if (!force && !weekly && !advice.callsForAction())
        return std::nullopt;
    return PlanReview{std::move(snap), std::move(advice), std::move(changes), weekly};
}

PlanAdvice WishPlanEngine::advise(const PlanSnapshot& snapshot, const QList<PlanChange>& changes, bool lastWeek)
{
    PlanAdvice advice;
    if (snapshot.due14 > 0)
        advice.reasons.append(u"近两周做到了 " + QString::number(snapshot.done14) + u"/" +
                              QString::number(snapshot.due14) + u" 次");
    for (const PlanTaskStat& stat : snapshot.taskStats) {
        if (stat.missStreak >= kMissStreakTrigger)
            advice.reasons.append(u"「" + stat.task.title + u"」连续 " + QString::number(stat.missStreak) + u" 次没做");
    }
    for (const MilestoneLag& lag : snapshot.milestoneLags)
        advice.reasons.append(u"里程碑「" + lag.task.title + u"」已经过了 " + QString::number(lag.days) + u" 天");

    const QString week = weekText(snapshot, lastWeek);
    const auto give = [&advice](PlanAdviceKind kind, QString headline) {
        advice.kind = kind;
        advice.headline = std::move(headline);
        return advice;
    };
    const bool behind = snapshot.pace == PlanPace::behind;
    const bool milestonesInTime = snapshot.maxMilestoneLag() < kMilestoneLagTrigger;

    // The first match wins, so the order of these checks is a ranking.
    if (snapshot.ended())
        return give(PlanAdviceKind::wrapUp, QStringLiteral("计划的日子走完了，圆梦了吗？"));
    if (snapshot.pace == PlanPace::ahead && snapshot.nextPhase() && snapshot.phase &&
        daysBetween(snapshot.today, snapshot.phase->end) >= kAdvanceLeadDays)
        return give(PlanAdviceKind::advance, QStringLiteral("这两周几乎全做到了，可以提前进入下一阶段"));
    // A large lag asks for a new plan even when changes are on offer: a lagRatio of 0.3 with 6 due
    // lands here, while 0.22 with changes falls to the next case.
    if (behind && milestonesInTime && snapshot.cumDue >= 6 && snapshot.lagRatio > 0.25)
        return give(PlanAdviceKind::replan, week + u"，有点跟不上了，重新排一下？");
    if (behind && milestonesInTime && !changes.isEmpty())
        return give(PlanAdviceKind::lighten, week + u"，要不要调轻一点？");
    // Reached when a milestone is 7 or more days late, or when there are no changes to offer.
    if (behind)
        return give(PlanAdviceKind::replan, week + u"，有点跟不上了，重新排一下？");
    if (!changes.isEmpty() && eventTriggered(snapshot))
        return give(PlanAdviceKind::lighten, week + u"，要不要调轻一点？");
    // 4 of 5 is just enough; a single due day is too little to praise.
    if (snapshot.due14 >= 2 && double(snapshot.done14) / snapshot.due14 >= 0.8)
        return give(PlanAdviceKind::cheer, week + u"，节奏不错，保持住");
    return give(PlanAdviceKind::steady, week + u"，按自己的节奏来");
}
