/*
 * Finds the longest miss streak, the largest milestone lag and the phase after the current one in
 * a snapshot's lists; with no entries the two maxima are 0.
 */
#include "plan_snapshot.h"

#include <algorithm>

int PlanSnapshot::maxMissStreak() const
{
    int most = 0;
    for (const PlanTaskStat& stat : taskStats)
        most = std::max(most, stat.missStreak);
    return most;
}

int PlanSnapshot::maxMilestoneLag() const
{
    int most = 0;
    for (const MilestoneLag& lag : milestoneLags)
        most = std::max(most, lag.days);
    return most;
}

std::optional<PlanPhase> PlanSnapshot::nextPhase() const
{
    if (!phase)
        return std::nullopt;
    // Matched by index, so the order of the list does not matter.
    for (const PlanPhase& candidate : plan.phases) {
        if (candidate.index == phase->index + 1)
            return candidate;
    }
    return std::nullopt;
}
