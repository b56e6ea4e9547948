#pragma once

#include "fake_clock.h"
#include "models/routine.h"
#include "models/wish_plan.h"

#include <QDate>
#include <optional>

// A weekly routine on Monday and Wednesday at 09:00 (weekdays stored as chosen: Wednesday first).
inline Routine routine(const QString& id, const QString& title, std::optional<QDate> from = {},
                       std::optional<QDate> until = {})
{
    Routine r(id, title, RecurrenceType::weekly, {3, 1}, 9, 0, FakeClock::at(2025, 1, 1));
    r.activeFrom = from;
    r.activeUntil = until;
    return r;
}

// Phases: 1 March to 31 March "打基础", 1 April to 30 June "提速".
inline WishPlan plan(const QString& id, const QString& wishId, WishPlanStatus status = WishPlanStatus::active)
{
    WishPlan p(id, wishId, FakeClock::at(2025, 3, 1));
    p.status = status;
    p.startDate = QDate(2025, 3, 1);
    p.targetDate = QDate(2025, 6, 30);
    PlanPhase first;
    first.index = 0;
    first.title = QStringLiteral("打基础");
    first.start = QDate(2025, 3, 1);
    first.end = QDate(2025, 3, 31);
    PlanPhase second = first;
    second.index = 1;
    second.title = QStringLiteral("提速");
    second.start = QDate(2025, 4, 1);
    second.end = QDate(2025, 6, 30);
    p.phases = {first, second};
    return p;
}
