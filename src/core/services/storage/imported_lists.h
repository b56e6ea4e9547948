#pragma once

#include "models/focus_session.h"
#include "models/inspiration.h"
#include "models/item.h"
#include "models/life_goal.h"
#include "models/routine.h"
#include "models/special_day.h"
#include "models/wish_plan.h"

#include <QList>
#include <optional>

// What an import wrote, as a load reads it back: each record list the backup held (none: the stored list
// stayed as it was), and which of the single values it wrote.
struct ImportedLists {
    std::optional<QList<Item>> items;
    std::optional<QList<Routine>> routines;
    std::optional<QList<FocusSession>> focusSessions;
    std::optional<QList<SpecialDay>> specialDays;
    std::optional<QList<LifeGoal>> lifeGoals;
    std::optional<QList<WishPlan>> wishPlans;
    std::optional<QList<Inspiration>> inspirations;
    bool checkins = false;      // the check-ins, their times and their sync states
    bool pendingPurges = false; // the queued purges, without those of the records it brought back
    // The sync cursor and the last sync's time are always removed.
};
