#pragma once

// The standard easing curves of the check-in animations, as functions of a progress from 0 to 1.
namespace curves {
double easeIn(double t);       // cubic Bézier (0.42, 0, 1, 1)
double easeOut(double t);      // cubic Bézier (0, 0, 0.58, 1)
double easeInOut(double t);    // cubic Bézier (0.42, 0, 0.58, 1)
double easeOutCubic(double t); // cubic Bézier (0.215, 0.61, 0.355, 1)
double easeOutBack(double t);  // cubic Bézier (0.175, 0.885, 0.32, 1.275): overshoots, then settles
} // namespace curves
