#pragma once

#include <QString>

class AppSheet;
class QWidget;

// Where an editor sheet's action lands in a window: empty when the sheet's panel lies inside the window and
// the button shows whole (nothing clipping it, no scrolling needed) inside that panel; else what is wrong,
// for the failure message.
QString sheetActionFault(const QWidget* window, const AppSheet* sheet, const QWidget* button);

// The two window sizes a sheet is tried in, a low one and a common one: rows of a test's data (column "size").
void addWindowSizeRows();
