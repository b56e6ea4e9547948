#pragma once

#include "models/item.h"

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
