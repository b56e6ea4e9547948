#pragma once

#include <QtGlobal>

// Colour science behind the generated colour schemes: sRGB <-> CIE L* and the CAM16 appearance model under
// fixed viewing conditions, combined into HCT (CAM16 hue and chroma, L* as tone).
namespace colorMath {
double linearized(int component);         // 0..255 -> 0..100
int delinearized(double linearComponent); // 0..100 -> 0..255, rounded and clamped
double yFromLstar(double lstar);          // 0..100 -> 0..100
double lstarFromY(double y);
double lstarFromArgb(quint32 argb);
quint32 argbFromLstar(double lstar); // the grey of that tone
double sanitizeDegrees(double degrees);
} // namespace colorMath

struct Hct {
    double hue = 0;    // 0..360
    double chroma = 0; // 0..~150
    double tone = 0;   // 0..100

    static Hct fromArgb(quint32 argb);
    // The sRGB colour of this hue and tone with the chroma asked for, or the highest chroma sRGB can show
    // at that hue and tone when the chroma asked for is out of gamut.
    static quint32 solve(double hue, double chroma, double tone);
};
