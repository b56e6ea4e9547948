#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;
class QRectF;

// The icons of the home shell's tabs and rail entries, each in an outlined form and a filled form for the
// selected tab, drawn in the 24-unit grid of the usual outlined icons.
enum class NavIcon { checklist, quadrants, calendar, sun, hourglass, taskDone, lightBulb, settings };

struct NavIcons {
    // The area to fill, in the 24-unit grid.
    static QPainterPath shape(NavIcon icon, bool filled);
    static void paint(QPainter& p, NavIcon icon, bool filled, const QRectF& box, const QColor& color);
};
