/*
 * Converts between sRGB, L* and the CAM16 hue and chroma, and finds the sRGB colour for a wanted
 * hue, chroma and tone. Hct::fromArgb runs the model forwards. Hct::solve runs it backwards: a
 * Newton search tries to hit the chroma exactly, and if that fails, a bisection over the surface
 * of the RGB cube finds the most colourful match. Both directions share one constant set of
 * viewing conditions, built on first use, and their formulas must stay exact inverses of each
 * other. Linear channels and luminance run from 0 to 100 here, not from 0 to 1.
 */
#include "hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

// sRGB (linear, 0..100) to CIE XYZ (D65).
constexpr Mat3 kXyzFromLinRgb{
    {{0.41233895, 0.35762064, 0.18051042}, {0.2126, 0.7152, 0.0722}, {0.01932141, 0.11916382, 0.95034478}}};
// CAM16 chromatic adaptation: XYZ to cone responses.
constexpr Mat3 kCat16{
    {{0.401288, 0.650173, -0.051461}, {-0.250268, 1.204414, 0.045854}, {-0.002079, 0.048952, 0.953127}}};
constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};

Vec3 mul(const Mat3& m, const Vec3& v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// The product applies b first and then a, so nested calls read from the inside out.
Mat3 mul(const Mat3& a, const Mat3& b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

// Adjugate divided by determinant. The matrix must be invertible, as the determinant is used as a
// divisor without a test.
Mat3 inverse(const Mat3& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

double signum(double x)
{
    return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0);
}

// The one viewing environment every colour here is judged in: sRGB white, an average surround, a mid-grey
// background (L* 50) and the adapting luminance of that grey at 200/pi cd/m2.
struct ViewingConditions {
    // These follow from the constants in make(): n is the background luminance relative to white,
    // fl the luminance adaptation factor, aw the achromatic response of the white point, and rgbD
    // the discount for each cone channel.
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    Vec3 rgbD;
    Mat3 scaledDiscountFromLinRgb; // linear sRGB straight to the adapted, discounted cone responses
    Mat3 linRgbFromScaledDiscount;

    static const ViewingConditions& standard()
    {
        // A local static is initialised once, even when several threads arrive together, and is
        // only read afterwards.
        static const ViewingConditions vc = make();
        return vc;
    }

private:
    static ViewingConditions make()
    {
        // L* 50 has a luminance of about 18.4, which makes this about 11.7.
        const double adaptingLuminance = 200.0 / kPi * colorMath::yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        ViewingConditions v{};
        const Vec3 rgbW = mul(kCat16, kWhitePointD65);
        // A surround of 2.0 gives f = 1.0, so the first branch below applies and c ends at 0.69.
        const double f = 0.8 + surround / 10.0;
        v.c = f >= 0.9 ? std::lerp(0.59, 0.69, (f - 0.9) * 10.0) : std::lerp(0.525, 0.59, (f - 0.8) * 10.0);
        // About 0.85 with these conditions: adaptation to the white point is strong but not
        // complete.
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        v.nc = f;
        // Blends full adaptation, 100 / rgbW, with none, 1.0, in the proportion d.
        for (int i = 0; i < 3; ++i)
            v.rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4f = 1.0 - k4;
        v.fl = k4 * adaptingLuminance + 0.1 * k4f * k4f * std::cbrt(5.0 * adaptingLuminance);
        v.flRoot = std::pow(v.fl, 0.25);
        v.n = colorMath::yFromLstar(backgroundLstar) / kWhitePointD65[1];
        v.z = 1.48 + std::sqrt(v.n);
        v.nbb = 0.725 / std::pow(v.n, 0.2);
        v.ncb = v.nbb;
        Vec3 rgbA{};
        // Sends the white point through the same steps as a colour in fromArgb. The resulting aw
        // is the divisor there, which puts white at a J of about 100.
        for (int i = 0; i < 3; ++i) {
            const double factor = std::pow(v.fl * v.rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * factor / (factor + 27.13);
        }
        v.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * v.nbb;

        // Folds adaptation, discount and the RGB conversion into one matrix, so hueOf needs a
        // single product per colour. It has to match the scaling that fromArgb applies step by
        // step.
        Mat3 scale{};
        for (int i = 0; i < 3; ++i)
            scale[i][i] = v.rgbD[i] * v.fl / 100.0;
        v.scaledDiscountFromLinRgb = mul(scale, mul(kCat16, kXyzFromLinRgb));
        v.linRgbFromScaledDiscount = inverse(v.scaledDiscountFromLinRgb);
        return v;
    }
};

double adapt(double component)
{
    // A negative base with a fractional exponent would give NaN, so the magnitude is compressed
    // and the sign put back. The result stays below 400 in size.
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

double unadapt(double adapted)
{
    const double a = std::abs(adapted);
    // Solves the formula of adapt() for the power term. Example: 1 adapts to 400 / 28.13 = 14.22,
    // and 27.13 * 14.22 / 385.78 leads back to 1. Magnitudes above 400 would turn negative here;
    // the max keeps them at 0, away from NaN.
    const double base = std::max(0.0, 27.13 * a / (400.0 - a));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

quint32 argbFromLinRgb(const Vec3& lin)
{
    const int r = colorMath::delinearized(lin[0]);
    const int g = colorMath::delinearized(lin[1]);
    const int b = colorMath::delinearized(lin[2]);
    return 0xFF000000u | (quint32(r) << 16) | (quint32(g) << 8) | quint32(b);
}

// CAM16 hue (radians, -pi..pi) of a linear sRGB colour; only a and b are needed for it.
double hueOf(const Vec3& linRgb)
{
    const Vec3 sd = mul(ViewingConditions::standard().scaledDiscountFromLinRgb, linRgb);
    const double ra = adapt(sd[0]), ga = adapt(sd[1]), ba = adapt(sd[2]);
    // The same a and b as in fromArgb; change them together, or solve() aims at a different hue
    // than fromArgb reports.
    const double a = (11.0 * ra - 12.0 * ga + ba) / 11.0;
    const double b = (ra + ga - 2.0 * ba) / 9.0;
    return std::atan2(b, a);
}

double sanitizeRadians(double angle)
{
    // fmod keeps the sign of its input, so whole turns are added first. Any angle down to -8 pi
    // lands in 0..2 pi.
    return std::fmod(angle + kPi * 8, kPi * 2);
}

bool inCyclicOrder(double a, double b, double c)
{
    // True when, turning upwards from a, b is met before c. It works across the wrap: with a = 3,
    // b = -3 and c = -2 the distances are 0.28 and 1.28. With a equal to c it is false for every
    // b.
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

// Equal to the middle row of kXyzFromLinRgb, the one that yields Y.
constexpr Vec3 kYFromLinRgb{0.2126, 0.7152, 0.0722};

// Like delinearized, but neither rounded nor clamped, because bisectToLimit needs the position
// between two channel values.
double trueDelinearized(double component)
{
    const double n = component / 100.0;
    const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    return d * 255.0;
}

// Linear value at which channel value i + 0.5 sits: the boundaries between two 8-bit values.
double criticalPlane(int i)
{
    // Example: i = 127 lies at 127.5 / 255 = 0.5, a linear value of about 21.4.
    const double normalized = (i + 0.5) / 255.0;
    const double lin = normalized <= 0.040449936 ? normalized / 12.92 : std::pow((normalized + 0.055) / 1.055, 2.4);
    return lin * 100.0;
}

// A corner of the polygon where the plane of luminance y cuts the RGB cube, or nothing (r < 0).
Vec3 nthVertex(double y, int n)
{
    // The index n runs over the twelve cube edges: red is free for 0..3, green for 4..7, blue for
    // 8..11, and the two other channels sit at 0 or 100. The free one is solved from the
    // luminance. Example for y = 50: n = 0 needs red at 235 and has no corner, n = 4 gives green
    // 69.9.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    const auto bounded = [](double x) { return 0.0 <= x && x <= 100.0; };
    if (n < 4) {
        const double r = (y - coordA * kYFromLinRgb[1] - coordB * kYFromLinRgb[2]) / kYFromLinRgb[0];
        return bounded(r) ? Vec3{r, coordA, coordB} : Vec3{-1, -1, -1};
    }
    if (n < 8) {
        const double g = (y - coordB * kYFromLinRgb[0] - coordA * kYFromLinRgb[2]) / kYFromLinRgb[1];
        return bounded(g) ? Vec3{coordB, g, coordA} : Vec3{-1, -1, -1};
    }
    const double b = (y - coordA * kYFromLinRgb[0] - coordB * kYFromLinRgb[1]) / kYFromLinRgb[2];
    return bounded(b) ? Vec3{coordA, coordB, b} : Vec3{-1, -1, -1};
}

// The edge of that polygon on which the wanted hue lies.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue)
{
    Vec3 left{-1, -1, -1};
    Vec3 right = left;
    double leftHue = 0, rightHue = 0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        // Marks an edge that the plane does not cross.
        if (mid[0] < 0)
            continue;
        const double midHue = hueOf(mid);
        // The first corner serves as both ends, so the arc between them is the whole circle.
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // While both ends are equal inCyclicOrder cannot accept anything, so uncut lets the second
        // corner through. After that only corners inside the current arc can narrow it.
        if (uncut || inCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            // Keeps the part of the arc that holds the target, so the ends finish as neighbouring
            // corners around it.
            if (inCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

Vec3 lerpPoint(const Vec3& a, double t, const Vec3& b)
{
    // Luminance is linear in the channels, so a blend of two points of equal luminance keeps it.
    // The bisection therefore never leaves the plane.
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// The most colourful sRGB colour of the given luminance and hue: it lies on the surface of the cube. Bisects
// along the found edge, one channel at a time, on the boundaries between 8-bit values.
Vec3 bisectToLimit(double y, double targetHue)
{
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        // A channel equal at both ends offers nothing to bisect and would make the divisor of t
        // zero.
        if (left[axis] == right[axis])
            continue;
        int lPlane, rPlane;
        // Rounds outwards, so the two planes enclose the segment. A channel going from 0 to 100
        // gets planes -1 and 255.
        if (left[axis] < right[axis]) {
            lPlane = int(std::floor(trueDelinearized(left[axis]) - 0.5));
            rPlane = int(std::ceil(trueDelinearized(right[axis]) - 0.5));
        } else {
            lPlane = int(std::ceil(trueDelinearized(left[axis]) - 0.5));
            rPlane = int(std::floor(trueDelinearized(right[axis]) - 0.5));
        }
        // Eight halvings are enough: the widest span, 256, shrinks to 1.
        for (int i = 0; i < 8 && std::abs(rPlane - lPlane) > 1; ++i) {
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            const double coordinate = criticalPlane(mPlane);
            // The share of the way from left to right at which this channel reaches the boundary.
            const double t = (coordinate - left[axis]) / (right[axis] - left[axis]);
            const Vec3 mid = lerpPoint(left, t, right);
            const double midHue = hueOf(mid);
            if (inCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return lerpPoint(left, 0.5, right);
}

// Inverts CAM16 for the hue and chroma asked for, searching J (Newton steps) until the luminance matches.
// Gives 0 when the colour falls outside sRGB.
quint32 findResultByJ(double hueRadians, double chroma, double y)
{
    const auto& vc = ViewingConditions::standard();
    // Only a starting guess that the Newton steps refine; y = 18.4 begins at about 47.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // Avoids dividing by zero; without chroma the colour is simply achromatic.
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        // Undoes the J formula of fromArgb, hence the reciprocal exponents.
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        // With hue and t fixed, this is the length of the (a, b) vector that would produce them.
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        // The inverse of the equations for p2, a and b in fromArgb.
        const double ra = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double ga = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double ba = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 lin = mul(vc.linRgbFromScaledDiscount, Vec3{unadapt(ra), unadapt(ga), unadapt(ba)});
        // A negative channel ends the search at once, without trying another J, and solve() falls
        // back to the cube surface.
        if (lin[0] < 0 || lin[1] < 0 || lin[2] < 0)
            return 0;
        const double fnj = kYFromLinRgb[0] * lin[0] + kYFromLinRgb[1] * lin[1] + kYFromLinRgb[2] * lin[2];
        if (fnj <= 0)
            return 0;
        // The last round accepts the luminance it has reached, even if it is not within 0.002.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            // The small margin absorbs rounding errors; delinearized clamps what lies above 100.
            if (lin[0] > 100.01 || lin[1] > 100.01 || lin[2] > 100.01)
                return 0;
            return argbFromLinRgb(lin);
        }
        // f(J) grows roughly like J squared, so f'(J) is close to 2 f(J) / J.
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return 0;
}

} // namespace

namespace colorMath {

double linearized(int component)
{
    const double normalized = component / 255.0;
    // Below this limit the sRGB curve is a straight line. Above it, a value of 128 gives about
    // 21.6.
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double linearComponent)
{
    const double n = linearComponent / 100.0;
    const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    // Clamping handles linear values slightly outside 0..100, such as those the margin in
    // findResultByJ lets through.
    return std::clamp(int(std::round(d * 255.0)), 0, 255);
}

double yFromLstar(double lstar)
{
    // Both branches meet at L* 8, a luminance of about 0.886, so the curve has no jump there.
    // lstarFromY switches at the same point.
    if (lstar > 8.0) {
        const double cubeRoot = (lstar + 16.0) / 116.0;
        return cubeRoot * cubeRoot * cubeRoot * 100.0;
    }
    return lstar / (24389.0 / 27.0) * 100.0;
}

double lstarFromY(double y)
{
    const double normalized = y / 100.0;
    const double e = 216.0 / 24389.0;
    if (normalized <= e)
        return 24389.0 / 27.0 * normalized;
    return 116.0 * std::cbrt(normalized) - 16.0;
}

double lstarFromArgb(quint32 argb)
{
    const double y = 0.2126 * linearized(int((argb >> 16) & 0xFF)) + 0.7152 * linearized(int((argb >> 8) & 0xFF)) +
                     0.0722 * linearized(int(argb & 0xFF));
    return lstarFromY(y);
}

quint32 argbFromLstar(double lstar)
{
    const auto c = quint32(delinearized(yFromLstar(lstar)));
    return 0xFF000000u | (c << 16) | (c << 8) | c;
}

double sanitizeDegrees(double degrees)
{
    // fmod of a negative number is negative or zero, so a turn is added: -30 becomes 330.
    if (degrees < 0.0)
        return std::fmod(degrees, 360.0) + 360.0;
    if (degrees >= 360.0)
        return std::fmod(degrees, 360.0);
    return degrees;
}

} // namespace colorMath

Hct Hct::fromArgb(quint32 argb)
{
    const auto& vc = ViewingConditions::standard();
    const Vec3 lin{colorMath::linearized(int((argb >> 16) & 0xFF)), colorMath::linearized(int((argb >> 8) & 0xFF)),
                   colorMath::linearized(int(argb & 0xFF))};
    const Vec3 cone = mul(kCat16, mul(kXyzFromLinRgb, lin));
    Vec3 adapted{};
    for (int i = 0; i < 3; ++i)
        adapted[i] = adapt(vc.fl * vc.rgbD[i] * cone[i] / 100.0);
    const double ra = adapted[0], ga = adapted[1], ba = adapted[2];
    const double a = (11.0 * ra - 12.0 * ga + ba) / 11.0;
    const double b = (ra + ga - 2.0 * ba) / 9.0;
    const double u = (20.0 * ra + 20.0 * ga + 21.0 * ba) / 20.0;
    const double p2 = (40.0 * ra + 20.0 * ga + ba) / 20.0;
    const double hue = colorMath::sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // For greys a and b are close to zero, and so are t and the chroma; the hue then carries
    // little meaning.
    const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    Hct h;
    h.hue = hue;
    h.chroma = alpha * std::sqrt(j / 100.0);
    // The tone is L*, not the J computed above, which serves only the chroma.
    h.tone = colorMath::lstarFromArgb(argb);
    return h;
}

quint32 Hct::solve(double hue, double chroma, double tone)
{
    // Greys, black and white need no search. Returning early also keeps a luminance of zero out of
    // findResultByJ.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return colorMath::argbFromLstar(tone);
    // This angle lies in 0..2 pi while hueOf returns -pi..pi. They can be mixed because
    // inCyclicOrder compares differences modulo a full turn.
    const double hueRadians = colorMath::sanitizeDegrees(hue) / 180.0 * kPi;
    const double y = colorMath::yFromLstar(tone);
    // Zero can stand for failure because each colour built here has its alpha bits set.
    if (const quint32 exact = findResultByJ(hueRadians, chroma, y))
        return exact;
    return argbFromLinRgb(bisectToLimit(y, hueRadians));
}
