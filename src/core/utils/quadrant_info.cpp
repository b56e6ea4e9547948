/*
 * Looks up a fixed ARGB colour for a quadrant and derives the dark-theme shade from it, so only
 * one set of colours needs upkeep. readableColor passes the light colour through towardWhite when
 * dark is set, and listColor goes through readableColor for the one quadrant it accents.
 */
#include "quadrant_info.h"

#include <cmath>

namespace {

quint32 lightColor(Quadrant quadrant)
{
    switch (quadrant) {
    case Quadrant::importantUrgent:
        return 0xFFE5484D;
    case Quadrant::importantNotUrgent:
        return 0xFF3E63DD;
    case Quadrant::notImportantUrgent:
        return 0xFFF5A623;
    case Quadrant::notImportantNotUrgent:
    case Quadrant::unsorted:
        return 0xFF8B8D98;
    }
    return 0xFF8B8D98;
}

// Each of red, green and blue moved 34 % of the way towards white; alpha unchanged.
quint32 towardWhite(quint32 argb)
{
    const auto lift = [](quint32 channel) {
        // For 0xFFE5484D red is 229: 229 + 26 * 0.34 = 237.84, rounded to 238. The whole colour
        // becomes 0xFFEE868A.
        return quint32(std::lround(double(channel) + (255.0 - double(channel)) * 0.34));
    };
    const quint32 r = lift((argb >> 16) & 0xFF);
    const quint32 g = lift((argb >> 8) & 0xFF);
    const quint32 b = lift(argb & 0xFF);
    return (argb & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

} // namespace

quint32 QuadrantInfo::readableColor(Quadrant quadrant, bool dark)
{
    const quint32 light = lightColor(quadrant);
    return dark ? towardWhite(light) : light;
}

quint32 QuadrantInfo::listColor(Quadrant quadrant, bool dark, quint32 fallback)
{
    return quadrant == Quadrant::importantUrgent ? readableColor(quadrant, dark) : fallback;
}
