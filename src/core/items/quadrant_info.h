#pragma once

// The rules of to-do items that hold no state: quadrants, quick time choices, tag suggestions, and the
// texts Today and the trash write.

#include "models/enums.h"

#include <QString>
#include <QtGlobal>

enum class ThemeBrightness { light, dark };

// The labels of the quadrants and their colours as ARGB values (the UI turns them into QColor).
class QuadrantInfo final {
public:
    QuadrantInfo() = delete;

    static QString label(Quadrant quadrant);
    // The short form of rows, menus and bars: 重要·紧急, 重要·不急, 不重要·紧急, 不重要·不急, 未归类.
    static QString shortLabel(Quadrant quadrant);

    // A colour readable on the theme's background.
    static quint32 readableColor(Quadrant quadrant, ThemeBrightness brightness);
    // List accents: only urgent-and-important items stand out, every other quadrant takes the fallback.
    static quint32 listColor(Quadrant quadrant, ThemeBrightness brightness, quint32 fallback);
};
