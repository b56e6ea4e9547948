#pragma once

#include "models/plan_draft.h"

#include <QList>
#include <QStringList>

// What applying an adjusted draft to a running plan changes. Phases and tasks below fromPhase have ended
// and stay as they are.
struct PlanDraftDiff {
    struct Change {
        PlanDraftTask after;
        PlanTask before;
    };

    int fromPhase = 0;
    QList<PlanPhase> phases; // the plan's ended phases, then the draft's from fromPhase on
    QList<PlanDraftTask> added;
    QList<Change> changed;
    QList<PlanTask> removed;
    QStringList lines; // one per phase or task change, in the order found
};
