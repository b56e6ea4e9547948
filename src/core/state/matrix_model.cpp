/*
 * Fills the matrix from the app state and words the short lines shown in it. build stores each
 * cell at its quadrant's place in kCells, and itemsOf searches the same array, so the two must
 * keep to that one order.
 */
#include "matrix_model.h"

#include "app_state.h"
#include "utils/when_text.h"

MatrixModel MatrixModel::build(const AppState& state)
{
    MatrixModel model;
    model.tray = state.inboxItems();
    for (size_t i = 0; i < kCells.size(); ++i)
        model.cells[i] = state.itemsInQuadrant(kCells[i]);
    return model;
}

const ItemView& MatrixModel::itemsOf(Quadrant quadrant) const
{
    for (size_t i = 0; i < kCells.size(); ++i) {
        if (kCells[i] == quadrant)
            return cells[i];
    }
    // A quadrant without a cell, unsorted included, gives the tray.
    return tray;
}

MatrixChipDue MatrixModel::chipDue(const Item& item, QDate today)
{
    if (AppState::isPastScheduled(item))
        return {behindShort(*item.scheduledAt, today), true};
    // A schedule that counts as past has returned above; otherwise a deadline hides the schedule,
    // even an earlier one.
    if (item.deadline) {
        if (AppState::isOverdue(item))
            return {behindShort(*item.deadline, today), true};
        return {monthDay(*item.deadline, today), false};
    }
    if (item.scheduledAt)
        return {scheduleText(*item.scheduledAt, today), false};
    return {};
}

QString MatrixModel::cellHint(Quadrant quadrant)
{
    switch (quadrant) {
    case Quadrant::importantUrgent:
        return QStringLiteral("马上做");
    case Quadrant::importantNotUrgent:
        return QStringLiteral("计划做");
    case Quadrant::notImportantUrgent:
        return QStringLiteral("快速做或委托");
    case Quadrant::notImportantNotUrgent:
        return QStringLiteral("考虑删掉");
    case Quadrant::unsorted:
        break;
    }
    return {};
}
