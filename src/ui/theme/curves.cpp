/*
 * Evaluates fixed cubic Bézier easing curves through QEasingCurve. Each function builds its curve
 * on the first call and reuses it, and at() does the lookup.
 */
#include "curves.h"

#include <QEasingCurve>
#include <QPointF>
#include <algorithm>

namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) implicitly; ending at (1, 1) is what completes the spline.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

double at(const QEasingCurve& curve, double t)
{
    // Only the input is clamped: easeOutBack has to return values above 1 for its overshoot.
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace

namespace curves {

double easeIn(double t)
{
    static const QEasingCurve curve = bezier(0.42, 0, 1, 1);
    return at(curve, t);
}

double easeOut(double t)
{
    static const QEasingCurve curve = bezier(0, 0, 0.58, 1);
    return at(curve, t);
}

double easeInOut(double t)
{
    static const QEasingCurve curve = bezier(0.42, 0, 0.58, 1);
    return at(curve, t);
}

double easeOutCubic(double t)
{
    static const QEasingCurve curve = bezier(0.215, 0.61, 0.355, 1);
    return at(curve, t);
}

double easeOutBack(double t)
{
    static const QEasingCurve curve = bezier(0.175, 0.885, 0.32, 1.275);
    return at(curve, t);
}

} // namespace curves
