#pragma once

#include "models/item.h"
#include "models/life_goal.h"
#include "models/routine.h"

#include <QCoroTask>
#include <optional>

class AppState;
class QWidget;

enum class PlanTaskDeleteChoice { deleteOne, pausePlan };

// Asks whether to delete only this entry of a plan or to pause the whole plan; none when cancelled.
QCoro::Task<std::optional<PlanTaskDeleteChoice>> askDeletePlanTask(QWidget* context, QString entryTitle,
                                                                    QString wishTitle,
                                                                    std::optional<QString> note = std::nullopt);

// The delete flow of an item that a live plan created: delete only it (with its descendants, undoable for
// 10 s) or pause the plan instead. Nothing happens when its plan is gone. The bars go to the calling
// screen's window, taken before the first wait.
QCoro::Task<void> confirmDeletePlanItem(QWidget* context, AppState& state, Item item);

// The delete flow of a plan routine, as for an item without the note; the undo bar shows only while the
// calling view is still there.
QCoro::Task<void> confirmDeletePlanRoutine(QWidget* context, AppState& state, Routine routine);

// The entry leaves its plan and stays as an ordinary one; no question asked.
QCoro::Task<void> detachPlanItemWithCheck(QWidget* context, AppState& state, Item item);
QCoro::Task<void> detachPlanRoutineWithCheck(QWidget* context, AppState& state, Routine routine);

// Deletes a wish; with an open plan first asks whether its entries are kept as ordinary ones or deleted too.
// The undo bar brings back the wish and the plan (paused when three plans already run).
QCoro::Task<void> deleteLifeGoalWithPlan(QWidget* context, AppState& state, LifeGoal wish);

// Before a wish is marked achieved: true at once without an open plan, else only when the user confirms
// that the plan ends with it.
QCoro::Task<bool> confirmAchieveWish(QWidget* context, AppState& state, LifeGoal wish);
