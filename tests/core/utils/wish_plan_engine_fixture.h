#pragma once

#include "fake_clock.h"
#include "plans/wish_plan_engine.h"

#include <QSet>

// Plans, routines and items built by day of March 2025 unless a full date is given, and a check-in set the
// engine queries through its predicate, as the central state would.
namespace plan_fixture {

inline QDate march(int day)
{
    return QDate(2025, 3, 1).addDays(day - 1); // days past 31 run on into April
}

inline PlanPhase phase(int index, QDate start, QDate end)
{
    return PlanPhase{index, QStringLiteral("阶段%1").arg(index), QString(), start, end};
}

inline WishPlan plan(QDate start, QList<PlanPhase> phases, QDate target = {})
{
    WishPlan out(QStringLiteral("plan-1"), QStringLiteral("wish-1"), FakeClock::at(2025, 1, 1));
    out.startDate = start;
    out.phases = std::move(phases);
    out.targetDate = target.isValid() ? target : out.endDate();
    return out;
}

inline Routine routine(const QString& id, RecurrenceType recurrence, QList<int> weekdays = {}, int monthDay = 1)
{
    Routine out(id, id, recurrence, std::move(weekdays), 7, 30, FakeClock::at(2025, 1, 1));
    out.monthDay = monthDay;
    return out;
}

inline Item item(const QString& id, OptDateTime deadline = std::nullopt, bool done = false)
{
    Item out(id, id, FakeClock::at(2025, 1, 1), FakeClock::at(2025, 1, 1));
    out.deadline = std::move(deadline);
    if (done)
        out.status = ItemStatus::done;
    return out;
}

// A task whose key is its entry's id.
inline PlanTask task(const QString& refId, PlanTaskKind kind, int phaseIndex = 0, bool milestone = false)
{
    return PlanTask{refId, kind, phaseIndex, refId, refId, 20, milestone};
}

struct Checkins {
    QSet<QString> keys;

    void add(const QString& routineId, QDate day) { keys.insert(routineId + u'|' + day.toString(Qt::ISODate)); }
    void addRange(const QString& routineId, QDate from, QDate to)
    {
        for (QDate day = from; day <= to; day = day.addDays(1))
            add(routineId, day);
    }
    WishPlanEngine::DoneTest test() const
    {
        return [this](const QString& routineId, QDate day) {
            return keys.contains(routineId + u'|' + day.toString(Qt::ISODate));
        };
    }
};

} // namespace plan_fixture
