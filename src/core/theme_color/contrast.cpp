#include "contrast.h"

#include "hct.h"

#include <algorithm>
#include <cmath>

namespace {
// A result that misses the ratio by less than this still rounds to the same tenth.
constexpr double kRatioEpsilon = 0.04;
// Moves a computed tone a little further so that rounding to an sRGB colour cannot lose the ratio.
constexpr double kGamutTolerance = 0.4;

double ratioOfYs(double y1, double y2)
{
    const double lighter = std::max(y1, y2);
    const double darker = lighter == y2 ? y1 : y2;
    return (lighter + 5.0) / (darker + 5.0);
}
} // namespace

namespace contrast {

double ratioOfTones(double toneA, double toneB)
{
    return ratioOfYs(colorMath::yFromLstar(std::clamp(toneA, 0.0, 100.0)),
                     colorMath::yFromLstar(std::clamp(toneB, 0.0, 100.0)));
}

double lighter(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = colorMath::yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double real = ratioOfYs(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > kRatioEpsilon)
        return -1.0;
    const double value = colorMath::lstarFromY(lightY) + kGamutTolerance;
    return (value < 0 || value > 100) ? -1.0 : value;
}

double darker(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = colorMath::yFromLstar(tone);
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    const double real = ratioOfYs(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > kRatioEpsilon)
        return -1.0;
    const double value = colorMath::lstarFromY(darkY) - kGamutTolerance;
    return (value < 0 || value > 100) ? -1.0 : value;
}

double lighterUnsafe(double tone, double ratio)
{
    const double safe = lighter(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio)
{
    const double safe = darker(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

} // namespace contrast
