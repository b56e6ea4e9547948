/*
 * Turns a quadrant into what the UI draws for it: a long label, a short label and an ARGB colour.
 * Colours start from one light-theme table; for the dark theme the table's value is blended
 * towards white, so there is no second table to keep in step. The list accent goes through the
 * same path, but for one quadrant alone.
 */
#include "quadrant_info.h"

#include <cmath>

namespace {

quint32 lightColor(Quadrant quadrant)
{
    // The last two quadrants share the grey below the switch, as does a value outside the
    // enumerators, so a colour always comes back.
    switch (quadrant) {
    case Quadrant::importantUrgent:
        return 0xFFE5484D;
    case Quadrant::importantNotUrgent:
        return 0xFF3E63DD;
    case Quadrant::notImportantUrgent:
        return 0xFFF5A623;
    case Quadrant::notImportantNotUrgent:
    case Quadrant::unsorted:
        break;
    }
    return 0xFF8B8D98;
}

// The dark theme's colour: each of red, green and blue moved 34 % of the way towards white.
quint32 towardsWhite(quint32 argb)
{
    // The alpha byte is carried over untouched; only the three colour channels are lightened.
    quint32 result = argb & 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const quint32 channel = (argb >> shift) & 0xFFu;
        // For 0xFFE5484D, red 229 becomes 238, green 72 becomes 134 and blue 77 becomes 138,
        // giving 0xFFEE868A. A channel at 255 stays there, so no result spills into its
        // neighbour's bits.
        const auto moved = quint32(std::lround(channel + (255.0 - channel) * 0.34));
        result |= moved << shift;
    }
    return result;
}

} // namespace

QString QuadrantInfo::label(Quadrant quadrant)
{
    switch (quadrant) {
    case Quadrant::importantUrgent:
        return QStringLiteral("重要且紧急");
    case Quadrant::importantNotUrgent:
        return QStringLiteral("重要不紧急");
    case Quadrant::notImportantUrgent:
        return QStringLiteral("不重要但紧急");
    case Quadrant::notImportantNotUrgent:
        return QStringLiteral("不重要不紧急");
    case Quadrant::unsorted:
        break;
    }
    return QStringLiteral("未归类");
}

QString QuadrantInfo::shortLabel(Quadrant quadrant)
{
    switch (quadrant) {
    case Quadrant::importantUrgent:
        return QStringLiteral("重要·紧急");
    case Quadrant::importantNotUrgent:
        return QStringLiteral("重要·不急");
    case Quadrant::notImportantUrgent:
        return QStringLiteral("不重要·紧急");
    case Quadrant::notImportantNotUrgent:
        return QStringLiteral("不重要·不急");
    case Quadrant::unsorted:
        break;
    }
    return QStringLiteral("未归类");
}

quint32 QuadrantInfo::readableColor(Quadrant quadrant, ThemeBrightness brightness)
{
    const quint32 light = lightColor(quadrant);
    return brightness == ThemeBrightness::dark ? towardsWhite(light) : light;
}

quint32 QuadrantInfo::listColor(Quadrant quadrant, ThemeBrightness brightness, quint32 fallback)
{
    return quadrant == Quadrant::importantUrgent ? readableColor(quadrant, brightness) : fallback;
}
