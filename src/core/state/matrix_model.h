#pragma once

#include "item_view.h"
#include "models/enums.h"
#include "models/item.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>

class AppState;

// What a matrix chip says under its title: the first due rule that applies, and whether it is behind.
struct MatrixChipDue {
    QString text; // empty: no due line
    bool alert = false;
};

// The matrix's content: the tray of unsorted items and the four cells, open top-level items only, each in
// its order; views of the central state's list, not copies.
struct MatrixModel {
    static constexpr std::array<Quadrant, 4> kCells{Quadrant::importantUrgent, Quadrant::importantNotUrgent,
                                                    Quadrant::notImportantUrgent, Quadrant::notImportantNotUrgent};

    ItemView tray;
    std::array<ItemView, 4> cells;

    static MatrixModel build(const AppState& state);
    const ItemView& itemsOf(Quadrant quadrant) const;
    // `today` is the logical today.
    static MatrixChipDue chipDue(const Item& item, QDate today);
    // The line under a cell's title (its title is QuadrantInfo::label).
    static QString cellHint(Quadrant quadrant);
};
