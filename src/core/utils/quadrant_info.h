#pragma once

#include "models/enums.h"

#include <QtGlobal>

// The colours of the four quadrants, as ARGB values (the core knows no colour type).
struct QuadrantInfo {
    // A colour readable on the theme's background for the brightness.
    static quint32 readableColor(Quadrant quadrant, bool dark);
    // The list accent: only urgent-and-important stands out, every other quadrant gets the fallback.
    static quint32 listColor(Quadrant quadrant, bool dark, quint32 fallback);
};
