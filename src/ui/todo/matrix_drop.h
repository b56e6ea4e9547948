#pragma once

#include "models/enums.h"
#include "models/item.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class AppState;
class QWidget;

// Places a dragged (or menu-moved) item into a quadrant, before or after the anchor item when one is
// given. A move into another quadrant shows "已移到「…」" / "已放回未归类" with "撤销", which puts back the
// item's former quadrant and its former place among the top-level items.
QCoro::Task<void> matrixDropItem(QWidget* screen, AppState& state, Item item, Quadrant target, bool after = false,
                                 std::optional<QString> anchorId = std::nullopt);
