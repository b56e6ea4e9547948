#pragma once

// The rules of wish plans: the engine (progress, differences, reviews, adjustments), snapshots, drafts and
// the wizard's rules.

#include "models/item.h"
#include "plan_draft_diff.h"
#include "plan_review.h"
#include "plan_snapshot.h"

#include <QJsonArray>
#include <QString>
#include <functional>

// The plan engine: the date functions of every wish-plan screen and operation, planned routine occurrences,
// the weekly progress roll-up and a plan's snapshot on a day (wish_plan_engine_progress.cpp); review timing,
// advice and local adjustments (wish_plan_engine_review.cpp, wish_plan_engine_adjust.cpp); what an adjusted
// draft would change and the plan texts (wish_plan_engine_diff.cpp). Pure and stateless: now, today and the
// check-in lookups are always arguments, nothing here reads the clock.
class WishPlanEngine final {
public:
    WishPlanEngine() = delete;

    // Whether the routine with that id was checked in on that day.
    using DoneTest = std::function<bool(const QString& routineId, QDate day)>;
    // When the routine with that id was checked in on that day, if it was.
    using DoneAtLookup = std::function<OptDateTime(const QString& routineId, QDate day)>;

    // Days are local calendar dates; stepping whole dates never loses or gains one over a daylight-saving
    // change.
    static QDate day(const DateTime& moment);
    static QDate addDays(QDate date, qint64 days) { return date.addDays(days); }
    static qint64 daysBetween(QDate from, QDate to) { return from.daysTo(to); }
    // The Monday of the date's week.
    static QDate weekStart(QDate date);
    // "3月7日".
    static QString md(QDate date);
    // "07:05".
    static QString hm(int hour, int minute);
    // Sorted, each "周" and its digit name, joined by "、": 3 and 1 give "周一、周三".
    static QString weekdaysText(QList<int> weekdays);

    // Occurrences of the routine's schedule from one date to another, both included, within its active range.
    static int plannedCount(const Routine& routine, QDate from, QDate to);

    static PlanSnapshot snapshot(const WishPlan& plan, const QList<Routine>& routines, const QList<Item>& items,
                                 QDate today, const DoneTest& isDone);
    // The plan's progress with every completed week of the last 85 days counted or topped up with late
    // check-ins; none when no stored week would change.
    static std::optional<QList<PlanWeek>> rollup(const WishPlan& plan, const QList<Routine>& routines, QDate today,
                                                 const DoneTest& isDone);

    // One object per routine statistic / milestone lag, in the snapshot's order, for the adjustment request.
    static QJsonArray statsPayload(const PlanSnapshot& snapshot);
    static QJsonArray milestonesPayload(const PlanSnapshot& snapshot);

    // Review timing. now is a moment; reviews fall at 20:00 local time on the plan's review weekday.
    // The latest review moment not after now.
    static DateTime reviewMoment(const WishPlan& plan, const DateTime& now);
    // A week after reviewMoment: the snooze end.
    static DateTime nextReviewMoment(const WishPlan& plan, const DateTime& now);
    // More than 28 days past the plan's end date.
    static bool reviewsStopped(const WishPlan& plan, const DateTime& now);
    static bool weeklyReviewDue(const WishPlan& plan, const DateTime& now);
    // Trouble between two weekly reviews: a routine missed three times running, a milestone a week late,
    // or two weak weeks right before this one.
    static bool eventTriggered(const PlanSnapshot& snapshot);
    // The trigger, outside a snooze and at least 72 hours after the last review.
    static bool eventReviewDue(const PlanSnapshot& snapshot, const DateTime& now);
    // None when no review is due (without force), or for an event review with nothing to act on.
    static std::optional<PlanReview> review(const WishPlan& plan, const QList<Routine>& routines,
                                            const QList<Item>& items, const DateTime& now, QDate today,
                                            const DoneTest& isDone, const DoneAtLookup& doneAt, bool force = false);

    // Advice and local adjustments.
    static PlanAdvice advise(const PlanSnapshot& snapshot, const QList<PlanChange>& changes, bool lastWeek);
    // Routine changes first (at most one per routine), then postponed items.
    static QList<PlanChange> microAdjust(const PlanSnapshot& snapshot, const QList<Item>& items, const DoneTest& isDone,
                                         const DoneAtLookup& doneAt);
    static std::optional<PlanChange> _fewerDays(const WishPlan& plan, const PlanTaskStat& stat, const DoneTest& isDone,
                                                QDate today);
    static std::optional<PlanChange> _shorter(const PlanTaskStat& stat);
    static std::optional<PlanChange> _retime(const PlanTaskStat& stat, const DoneTest& isDone,
                                             const DoneAtLookup& doneAt, QDate today);
    // The first "<old>分钟" whose number no digit precedes (white space before 分钟 kept) gets the new minutes.
    static QString retitleMinutes(const QString& title, int oldMinutes, int newMinutes);
    // The current phase ends today and every later one moves as many days earlier; none on the phase's
    // last day, in the last phase or outside every phase.
    static std::optional<QList<PlanPhase>> advancedPhases(const WishPlan& plan, QDate today);

    // Draft difference and plan texts.
    static PlanDraftDiff diffDraft(const PlanDraft& draft, const QList<Item>& items, const WishPlan& plan,
                                   const QList<Routine>& routines, QDate today);
    // "每天 07:30 · 20 分钟".
    static QString routineSpec(int hour, int minute, int minutes, int monthDay, RecurrenceType recurrence,
                               const QList<int>& weekdays);
    static QString draftSpec(const PlanDraftTask& task);
    // The "tasks" of an adjustment request: one object per task whose routine or item exists.
    static QJsonArray taskSpecs(const QList<Item>& items, const WishPlan& plan, const QList<Routine>& routines);
    // The "feedback" of an adjustment request: the newest entry per task key of the last 14 days.
    static QJsonArray feedbackPayload(const WishPlan& plan, const DateTime& now);
};
