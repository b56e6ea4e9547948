#pragma once

// The kit's page structure: page bars, scrolling pages, lists that grow as they are read, feedback bars and
// snackbars, timers that stop with their page.

class QWidget;

// Where the pages of `widget`'s window are laid out: the outermost navigator holding it, else its window.
// The main window keeps a strip at its right edge for itself, so a page that picks its layout by the room it
// has asks this widget's width, not the window's.
QWidget* pageArea(const QWidget* widget);
