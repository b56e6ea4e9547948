#pragma once

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class QWidget;

// The body of a list page with a floating add button: an empty-state host and a scrolling column of rows,
// one shown at a time, with room at the foot of the list so the button never covers the last row.
struct ListPageBody {
    QWidget* body = nullptr;
    QStackedLayout* stack = nullptr;
    QWidget* emptyHost = nullptr;
    QVBoxLayout* emptyColumn = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* list = nullptr;
    QVBoxLayout* rows = nullptr;
};

ListPageBody makeListPageBody(QWidget* parent, int columnSpacing, int rowSpacing);
