#pragma once

#include "hct.h"

// All tones of one hue at one chroma.
struct TonalPalette {
    double hue = 0;
    double chroma = 0;

    quint32 tone(double t) const { return Hct::solve(hue, chroma, t); }
};
