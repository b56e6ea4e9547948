#pragma once

#include "models/item.h"
#include "plan_snapshot.h"

#include <QJsonArray>
#include <QString>
#include <functional>

// The plan engine's measuring half: the date functions of every wish-plan screen and operation, planned
// routine occurrences, the weekly progress roll-up and a plan's snapshot on a day. Pure and stateless:
// today and the routine check-in test are always arguments, nothing here reads the clock.
class WishPlanEngine final {
public:
    WishPlanEngine() = delete;

    // Whether the routine with that id was checked in on that day.
    using DoneTest = std::function<bool(const QString& routineId, QDate day)>;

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
};
