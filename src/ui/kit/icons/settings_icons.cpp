/*
 * Draws the settings icons as fillable areas in a 24-unit grid. The small helpers return bare
 * paths, and each drawing function decides which parts become strokes through outline() and which
 * stay solid, then merges them with united(). shape() selects the drawing function, or borrows the
 * finished task symbol from NavIcons and the trash can from LifeIcons. paint() asks shape() for
 * the path on each call and fills it in the given colour and box; nothing is stored in between.
 */
#include "settings_icons.h"

#include "icon_drawing.h"

#include "life_icons.h"
#include "nav_icons.h"

#include <QPainter>

namespace {

using namespace IconDrawing;

QPainterPath polylineSettingsIcons(std::initializer_list<QPointF> points)
{
    return polylinePath(points);
}

QPainterPath circleSettingsIcons(QPointF centre, double radius)
{
    return circlePath(centre, radius);
}

QPainterPath roundedSettingsIcons(const QRectF& rect, double radius)
{
    return roundedPath(rect, radius);
}

// Stays solid because callers unite it without outline(); the dots of the info, help, warning and
// feedback icons come from here.
QPainterPath dot(QPointF centre, double radius = 1.2)
{
    return circleSettingsIcons(centre, radius);
}

QPainterPath tune()
{
    QPainterPath lines = polylineSettingsIcons({{4, 7}, {20, 7}});
    lines.addPath(polylineSettingsIcons({{4, 12}, {20, 12}}));
    lines.addPath(polylineSettingsIcons({{4, 17}, {20, 17}}));
    QPainterPath out = outline(lines);
    // The knobs are solid discs centred on the lines at y 7, 12 and 17, so a knob moved vertically
    // has to follow its line.
    for (const QPointF& knob : {QPointF(9, 7), QPointF(15, 12), QPointF(8, 17)})
        out = out.united(circleSettingsIcons(knob, 2.4));
    return out;
}

QPainterPath folder()
{
    // The first point is repeated at the end to close the outline. The step from (9.5, 6) to
    // (11.5, 8.5) forms the tab.
    return outline(polylineSettingsIcons({{3, 18.5}, {3, 6}, {9.5, 6}, {11.5, 8.5}, {21, 8.5}, {21, 18.5}, {3, 18.5}}));
}

QPainterPath info()
{
    return outline(circleSettingsIcons({12, 12}, 9)).united(outline(polylineSettingsIcons({{12, 11}, {12, 16.5}}))).united(dot({12, 7.8}));
}

// dx shifts the whole figure sideways. At 0 it spans x 2.5 to 15.5, with the shoulders open at the
// bottom.
QPainterPath person(double dx = 0)
{
    QPainterPath head = circleSettingsIcons({9 + dx, 8.5}, 3.5);
    QPainterPath body;
    body.moveTo(2.5 + dx, 20);
    body.cubicTo(2.5 + dx, 15.5, 5.5 + dx, 14, 9 + dx, 14);
    body.cubicTo(12.5 + dx, 14, 15.5 + dx, 15.5, 15.5 + dx, 20);
    return outline(head).united(outline(body));
}

QPainterPath manageAccounts()
{
    // The small ring starts at x 16.3, just right of the shoulders, which end at 15.5. Giving
    // person() a positive dx would push the figure into it.
    return person().united(outline(circleSettingsIcons({18.5, 16.5}, 2.2))).united(outline(polylineSettingsIcons({{18.5, 12.5}, {18.5, 13.6}})));
}

QPainterPath palette()
{
    QPainterPath edge;
    edge.moveTo(12, 3);
    edge.cubicTo(6.5, 3, 3, 7, 3, 12);
    edge.cubicTo(3, 17, 7, 21, 12, 21);
    // This curve and the next form the notch at the lower right; the contour then goes up the
    // right side and ends where it began, at (12, 3).
    edge.cubicTo(13.5, 21, 14, 20, 13.3, 18.6);
    edge.cubicTo(12.6, 17.2, 13.4, 15.8, 15, 15.8);
    edge.lineTo(17, 15.8);
    edge.cubicTo(19.3, 15.8, 21, 14, 21, 11.5);
    edge.cubicTo(21, 6.8, 17, 3, 12, 3);
    QPainterPath out = outline(edge);
    for (const QPointF& spot : {QPointF(7.5, 11.5), QPointF(10, 7.5), QPointF(14.5, 7.5), QPointF(17, 11)})
        out = out.united(dot(spot, 1.4));
    return out;
}

QPainterPath brightness()
{
    QPainterPath ring = outline(circleSettingsIcons({12, 12}, 8.5));
    QPainterPath half;
    // The pen starts at the top of the circle, which is also where an arc at 90 degrees begins, so
    // no extra line appears. The 180-degree sweep runs counter-clockwise, which makes the left
    // half the solid one, and closing adds the straight side.
    half.moveTo(12, 3.5);
    half.arcTo(QRectF(3.5, 3.5, 17, 17), 90, 180);
    half.closeSubpath();
    return ring.united(half);
}

QPainterPath summary()
{
    QPainterPath lines = polylineSettingsIcons({{8, 7}, {20, 7}});
    lines.addPath(polylineSettingsIcons({{8, 12}, {20, 12}}));
    lines.addPath(polylineSettingsIcons({{8, 17}, {16, 17}}));
    return outline(lines).united(dot({4, 7})).united(dot({4, 12})).united(dot({4, 17}));
}

QPainterPath clockFace()
{
    // One line draws both hands: down from twelve to the centre, then out to (15.5, 14).
    return outline(circleSettingsIcons({12, 12}, 9)).united(outline(polylineSettingsIcons({{12, 7}, {12, 12}, {15.5, 14}})));
}

// Both forms share the body and the clapper line. The crossed form adds a heavier diagonal stroke
// merged into the bell, with no gap cut around it; the other adds two short marks beside the bell
// for ringing.
QPainterPath bell(bool crossed)
{
    QPainterPath body;
    body.moveTo(5, 17);
    body.lineTo(6.5, 15);
    body.lineTo(6.5, 10.5);
    body.cubicTo(6.5, 7, 9, 4.5, 12, 4.5);
    body.cubicTo(15, 4.5, 17.5, 7, 17.5, 10.5);
    body.lineTo(17.5, 15);
    body.lineTo(19, 17);
    body.closeSubpath();
    QPainterPath out = outline(body).united(outline(polylineSettingsIcons({{10, 20}, {14, 20}})));
    if (crossed)
        out = out.united(outline(polylineSettingsIcons({{3.5, 3.5}, {20.5, 20.5}}), 2));
    else
        out = out.united(outline(polylineSettingsIcons({{2.5, 8}, {3.5, 5.5}}))).united(outline(polylineSettingsIcons({{21.5, 8}, {20.5, 5.5}})));
    return out;
}

QPainterPath timer()
{
    return outline(circleSettingsIcons({12, 13.5}, 7.5))
        .united(outline(polylineSettingsIcons({{12, 13.5}, {12, 9.5}})))
        .united(outline(polylineSettingsIcons({{9.5, 3}, {14.5, 3}})))
        .united(outline(polylineSettingsIcons({{18.5, 6.5}, {19.8, 5.2}})));
}

// Each side is a quadratic curve with its control point at the centre, which pulls it inwards and
// leaves four sharp tips. For c = (10, 13) and r = 7 the tips are (10, 6), (17, 13), (10, 20) and
// (3, 13). The first side passes through (11.75, 11.25), where a straight one would pass through
// (13.5, 9.5).
QPainterPath starSettingsIcons(QPointF c, double r)
{
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x(), c.y(), c.x() + r, c.y());
    path.quadTo(c.x(), c.y(), c.x(), c.y() + r);
    path.quadTo(c.x(), c.y(), c.x() - r, c.y());
    path.quadTo(c.x(), c.y(), c.x(), c.y() - r);
    path.closeSubpath();
    return path;
}

QPainterPath sparkle()
{
    // The large star is an outline and the small one is solid.
    return outline(starSettingsIcons({10, 13}, 7)).united(starSettingsIcons({18, 6}, 3.5));
}

QPainterPath help()
{
    QPainterPath hook;
    hook.moveTo(9.5, 9.5);
    hook.cubicTo(9.5, 6.5, 14.5, 6.5, 14.5, 9.5);
    hook.cubicTo(14.5, 11.5, 12, 11.8, 12, 14);
    return outline(circleSettingsIcons({12, 12}, 9)).united(outline(hook)).united(dot({12, 17}));
}

QPainterPath update()
{
    QPainterPath arc;
    arc.arcMoveTo(QRectF(4, 4, 16, 16), 60);
    // Sweeps 300 degrees counter-clockwise from near (16, 5.1) to three o'clock at (20, 12),
    // leaving a 60-degree gap at the upper right. The first polyline below puts an arrow head on
    // the starting end; the other two draw the download arrow in the middle.
    arc.arcTo(QRectF(4, 4, 16, 16), 60, 300);
    return outline(arc)
        .united(outline(polylineSettingsIcons({{16, 3.5}, {16.2, 5.2}, {14.3, 6.1}})))
        .united(outline(polylineSettingsIcons({{12, 8}, {12, 15}})))
        .united(outline(polylineSettingsIcons({{9, 12.5}, {12, 15.5}, {15, 12.5}})));
}

QPainterPath feedback()
{
    QPainterPath bubble;
    bubble.moveTo(4, 4.5);
    bubble.lineTo(20, 4.5);
    bubble.lineTo(20, 16);
    bubble.lineTo(9, 16);
    // The tail: from the bottom edge down to (5, 19.5) and straight back up to the edge.
    bubble.lineTo(5, 19.5);
    bubble.lineTo(5, 16);
    bubble.lineTo(4, 16);
    bubble.closeSubpath();
    return outline(bubble).united(outline(polylineSettingsIcons({{12, 7.5}, {12, 10.5}}))).united(dot({12, 13}));
}

// The tray is the same for both directions. The shaft always runs between y 4 and y 15; only the
// arrow head moves, to the top end for up and to the bottom end for down.
QPainterPath tray(bool up)
{
    QPainterPath out = outline(polylineSettingsIcons({{4, 15}, {4, 20}, {20, 20}, {20, 15}}));
    if (up)
        return out.united(outline(polylineSettingsIcons({{12, 15}, {12, 4}})))
            .united(outline(polylineSettingsIcons({{7.5, 8.5}, {12, 4}, {16.5, 8.5}})));
    return out.united(outline(polylineSettingsIcons({{12, 4}, {12, 15}})))
        .united(outline(polylineSettingsIcons({{7.5, 10.5}, {12, 15}, {16.5, 10.5}})));
}

QPainterPath clipboard()
{
    return outline(roundedSettingsIcons(QRectF(5, 4.5, 14, 16.5), 2))
        .united(outline(roundedSettingsIcons(QRectF(9, 3, 6, 3.5), 1)))
        .united(outline(polylineSettingsIcons({{8.5, 11}, {15.5, 11}})))
        .united(outline(polylineSettingsIcons({{8.5, 15}, {13.5, 15}})));
}

QPainterPath shieldSettingsIcons()
{
    QPainterPath path;
    path.moveTo(12, 3);
    path.lineTo(19.5, 6);
    path.lineTo(19.5, 11.5);
    path.cubicTo(19.5, 16, 16.3, 19.5, 12, 21);
    path.cubicTo(7.7, 19.5, 4.5, 16, 4.5, 11.5);
    path.lineTo(4.5, 6);
    path.closeSubpath();
    // The tick sits inside the shield as a separate stroke, clear of the edge.
    return outline(path).united(outline(polylineSettingsIcons({{8.8, 12}, {11.2, 14.4}, {15.4, 10}})));
}

QPainterPath cloudOutline()
{
    QPainterPath cloud;
    cloud.moveTo(7, 19);
    cloud.cubicTo(4, 19, 2.5, 17, 2.5, 14.8);
    cloud.cubicTo(2.5, 12.6, 4.2, 11, 6.4, 10.9);
    cloud.cubicTo(7.2, 7.6, 9.6, 5.5, 12.6, 5.5);
    cloud.cubicTo(16.2, 5.5, 18.8, 8.2, 19, 11.4);
    cloud.cubicTo(20.8, 11.8, 22, 13.4, 22, 15.2);
    cloud.cubicTo(22, 17.4, 20.3, 19, 18, 19);
    cloud.closeSubpath();
    return outline(cloud);
}

QPainterPath cloudDone()
{
    return cloudOutline().united(outline(polylineSettingsIcons({{9, 13}, {11.3, 15.3}, {15.5, 11}})));
}

QPainterPath warning()
{
    QPainterPath triangle = polylineSettingsIcons({{12, 3.5}, {21.5, 20}, {2.5, 20}});
    // Adds the left side from (2.5, 20) back to the tip; the three points alone give only two
    // sides.
    triangle.closeSubpath();
    return outline(triangle).united(outline(polylineSettingsIcons({{12, 9.5}, {12, 14}}))).united(dot({12, 17}));
}

QPainterPath logout()
{
    // The frame is open on the right so that the arrow, starting inside at x 10, can leave through
    // the gap.
    return outline(polylineSettingsIcons({{13, 4}, {5, 4}, {5, 20}, {13, 20}}))
        .united(outline(polylineSettingsIcons({{10, 12}, {21, 12}})))
        .united(outline(polylineSettingsIcons({{17, 8}, {21, 12}, {17, 16}})));
}

// Gives the same can as SettingsIcon::trash, so the two entries look alike.
QPainterPath deleteForever()
{
    return LifeIcons::shape(LifeIcon::trash);
}

QPainterPath chevronSettingsIcons(bool down)
{
    if (down)
        return outline(polylineSettingsIcons({{6.5, 9}, {12, 14.5}, {17.5, 9}}), 2);
    return outline(polylineSettingsIcons({{9, 6}, {15, 12}, {9, 18}}), 2);
}

QPainterPath share()
{
    QPainterPath out = circleSettingsIcons({18, 5.5}, 2.6).united(circleSettingsIcons({6, 12}, 2.6)).united(circleSettingsIcons({18, 18.5}, 2.6));
    // A single line with its bend at the left node joins all three discs. It runs from centre to
    // centre, and its ends disappear in the solid discs.
    return out.united(outline(polylineSettingsIcons({{18, 5.5}, {6, 12}, {18, 18.5}})));
}

} // namespace

QPainterPath SettingsIcons::shape(SettingsIcon icon)
{
    switch (icon) {
    case SettingsIcon::tune:
        return tune();
    case SettingsIcon::taskDone:
        return NavIcons::shape(NavIcon::taskDone, false);
    case SettingsIcon::folder:
        return folder();
    case SettingsIcon::info:
        return info();
    case SettingsIcon::manageAccounts:
        return manageAccounts();
    case SettingsIcon::palette:
        return palette();
    case SettingsIcon::brightness:
        return brightness();
    case SettingsIcon::summary:
        return summary();
    case SettingsIcon::clock:
        return clockFace();
    case SettingsIcon::bell:
        return bell(false);
    case SettingsIcon::bellOff:
        return bell(true);
    case SettingsIcon::timer:
        return timer();
    case SettingsIcon::sparkle:
        return sparkle();
    case SettingsIcon::help:
        return help();
    case SettingsIcon::update:
        return update();
    case SettingsIcon::share:
        return share();
    case SettingsIcon::feedback:
        return feedback();
    case SettingsIcon::trash:
        return LifeIcons::shape(LifeIcon::trash);
    case SettingsIcon::download:
        return tray(false);
    case SettingsIcon::upload:
        return tray(true);
    case SettingsIcon::clipboard:
        return clipboard();
    case SettingsIcon::shield:
        return shieldSettingsIcons();
    case SettingsIcon::cloudDone:
        return cloudDone();
    case SettingsIcon::warning:
        return warning();
    case SettingsIcon::logout:
        return logout();
    case SettingsIcon::deleteForever:
        return deleteForever();
    case SettingsIcon::chevronRight:
        return chevronSettingsIcons(false);
    case SettingsIcon::chevronDown:
        return chevronSettingsIcons(true);
    }
    // Every listed icon returns above, so only a value outside the enum gets this empty path,
    // which leaves the box blank.
    return {};
}

void SettingsIcons::paint(QPainter& p, SettingsIcon icon, const QRectF& box, const QColor& color)
{
    IconDrawing::fillShape(p, shape(icon), box, color);
}
