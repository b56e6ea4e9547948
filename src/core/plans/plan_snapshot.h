#pragma once

#include "models/routine.h"
#include "models/wish_plan.h"

#include <QDate>
#include <QList>
#include <optional>

enum class PlanPace { onTrack, ahead, behind };

// One routine task's recent record: counted days of the 14 and 28 days ending today (today only once it
// is done) and how many of them were done, and the counted days missed in a row before today.
struct PlanTaskStat {
    PlanTask task;
    Routine routine;
    int due14 = 0;
    int done14 = 0;
    int due28 = 0;
    int done28 = 0;
    int missStreak = 0;
};

// An open milestone item whose deadline passed: whole days since that deadline, at least 1.
struct MilestoneLag {
    PlanTask task;
    int days = 0;
};

// A plan's progress figures on one day, made by WishPlanEngine::snapshot and thrown away after use.
struct PlanSnapshot {
    PlanSnapshot(WishPlan plan, QDate today) : plan(std::move(plan)), today(today) {}

    WishPlan plan;
    QDate today;
    std::optional<PlanPhase> phase;
    QDate weekStart;
    int weekDue = 0;
    int weekDone = 0;
    std::optional<PlanWeek> lastWeek;
    int due14 = 0;
    int done14 = 0;
    int due28 = 0;
    int done28 = 0;
    QList<PlanTaskStat> taskStats;
    QList<MilestoneLag> milestoneLags;
    int cumDue = 0;
    int cumDone = 0;
    double lagRatio = 0.0;  // missed occurrences as a share of the plan's whole workload
    double timeRatio = 0.0; // elapsed share of the plan's span
    PlanPace pace = PlanPace::onTrack;

    int maxMissStreak() const;
    int maxMilestoneLag() const;
    bool notStarted() const { return today < plan.startDate; }
    bool ended() const { return plan.endDate() < today; }
    std::optional<PlanPhase> nextPhase() const;
    // Days to the target date (not the end of the last phase); negative once it has passed.
    qint64 daysLeft() const { return today.daysTo(plan.targetDate); }
};
