/*
 * Keeps the goals whose status is active and stably sorts them by rank, lowest first.
 */
#include "focusable_goals.h"

#include <algorithm>

namespace {

int rankOf(const CheckinGoal& goal)
{
    // Tested first, so a goal not scheduled today ranks 2 even when checked.
    if (!goal.scheduledToday)
        return 2;
    return goal.checkedToday ? 1 : 0;
}

} // namespace

QList<CheckinGoal> focusableGoals(const QList<CheckinGoal>& goals)
{
    QList<CheckinGoal> out;
    for (const CheckinGoal& goal : goals) {
        if (goal.status == u"active")
            out.append(goal);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const CheckinGoal& a, const CheckinGoal& b) { return rankOf(a) < rankOf(b); });
    return out;
}
