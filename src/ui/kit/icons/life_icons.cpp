/*
 * Builds single-colour icons as vector areas in a 24-unit grid, then fills them through a painter
 * or turns them into a QIcon. The drawing functions turn their lines into areas with outline() and
 * merge the parts with united(), so a single fill paints a whole icon. Control runs from icon()
 * through paint() to shape(), which picks a drawing function or borrows an unfilled shape from
 * NavIcons. Nothing is kept here between calls, so the shapes drawn here are built again on every
 * paint.
 */
#include "life_icons.h"

#include "icon_drawing.h"

#include "nav_icons.h"

#include <QPainter>

namespace {

using namespace IconDrawing;

QPainterPath lineLifeIcons(QPointF a, QPointF b)
{
    return linePath(a, b);
}

QPainterPath polylineLifeIcons(std::initializer_list<QPointF> points)
{
    return polylinePath(points);
}

// The candle ends at y 11.5, exactly the top of the body, so the two outlines join. The flame is
// united without outline(), which makes it the one solid part.
QPainterPath cake()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(4, 11.5, 16, 9), 2, 2);
    QPainterPath icing = polylineLifeIcons({{4, 15}, {6.7, 16.6}, {9.3, 15}, {12, 16.6}, {14.7, 15}, {17.3, 16.6}, {20, 15}});
    QPainterPath candle = lineLifeIcons({12, 7.5}, {12, 11.5});
    QPainterPath flame;
    flame.moveTo(12, 3.2);
    flame.cubicTo(13.6, 4.8, 13.4, 6.4, 12, 6.4);
    flame.cubicTo(10.6, 6.4, 10.4, 4.8, 12, 3.2);
    return outline(body).united(outline(icing)).united(outline(candle)).united(flame);
}

// The right half mirrors the left around x = 12: control x values 5, 3 and 9.4 come back as 19, 21
// and 14.6. Move a point on one side only together with its partner.
QPainterPath heart()
{
    QPainterPath path;
    path.moveTo(12, 20);
    path.cubicTo(5, 15.2, 3, 12, 3, 8.8);
    path.cubicTo(3, 6.2, 5, 4.2, 7.5, 4.2);
    path.cubicTo(9.4, 4.2, 11, 5.3, 12, 7);
    path.cubicTo(13, 5.3, 14.6, 4.2, 16.5, 4.2);
    path.cubicTo(19, 4.2, 21, 6.2, 21, 8.8);
    path.cubicTo(21, 12, 19, 15.2, 12, 20);
    path.closeSubpath();
    return outline(path);
}

QPainterPath search()
{
    QPainterPath lens;
    lens.addEllipse(QPointF(10.5, 10.5), 6, 6);
    // The handle starts about 6.4 units from the lens centre, just past the radius of 6, so it
    // grows out of the ring and leaves the glass empty.
    return outline(lens).united(outline(lineLifeIcons({15, 15}, {20, 20}), 2.2));
}

QPainterPath addTask()
{
    QPainterPath box;
    box.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 3, 3);
    return outline(box).united(outline(lineLifeIcons({12, 8}, {12, 16}))).united(outline(lineLifeIcons({8, 12}, {16, 12})));
}

// The can is open at the top; the lid line at y 7 closes it and sticks out 2 units on both sides.
// The ribs get a thinner stroke of 1.5.
QPainterPath trash()
{
    QPainterPath can = polylineLifeIcons({{6, 7}, {7, 20}, {17, 20}, {18, 7}});
    QPainterPath lid = lineLifeIcons({4, 7}, {20, 7});
    lid.addPath(polylineLifeIcons({{9, 7}, {9.6, 4}, {14.4, 4}, {15, 7}}));
    QPainterPath ribs = lineLifeIcons({10.2, 10.5}, {10.4, 16.5});
    ribs.addPath(lineLifeIcons({13.8, 10.5}, {13.6, 16.5}));
    return outline(can).united(outline(lid)).united(outline(ribs, 1.5));
}

QPainterPath check()
{
    return outline(polylineLifeIcons({{5, 12.5}, {9.8, 17.2}, {19, 7.2}}), 2.2);
}

// The pencil closes by repeating its first point. The cross line ends exactly on both long edges:
// x + y is 20.8 along the upper one and 27.2 along the lower one, as it is for (13.4, 7.4) and
// (16.6, 10.6).
QPainterPath edit()
{
    QPainterPath pencil = polylineLifeIcons({{4, 20}, {4.8, 16}, {15.5, 5.3}, {18.7, 8.5}, {8, 19.2}, {4, 20}});
    return outline(pencil).united(outline(lineLifeIcons({13.4, 7.4}, {16.6, 10.6})));
}

QPainterPath pin(bool filled)
{
    QPainterPath head;
    head.moveTo(8.5, 3.5);
    head.lineTo(15.5, 3.5);
    head.lineTo(14.5, 9.5);
    head.lineTo(17.5, 13.5);
    head.lineTo(6.5, 13.5);
    head.lineTo(9.5, 9.5);
    head.closeSubpath();
    const QPainterPath needle = outline(lineLifeIcons({12, 13.5}, {12, 20.5}));
    // The filled head is united with its own outline so that it reaches as far out as the outlined
    // one; the bare head would be half a stroke smaller all round.
    return (filled ? head.united(outline(head)) : outline(head)).united(needle);
}

QPainterPath quote()
{
    QPainterPath marks;
    for (double x : {4.5, 13.0}) {
        QPainterPath mark;
        mark.addEllipse(QRectF(x, 9, 6, 6));
        // The tail starts at the rightmost point of the disc, which is centred on (x + 3, 12) with
        // radius 3.
        mark.moveTo(x + 6, 12);
        mark.cubicTo(x + 6, 15.5, x + 4.5, 17.5, x + 1.5, 18.5);
        mark.lineTo(x + 1.5, 16.6);
        mark.cubicTo(x + 3.4, 15.6, x + 4, 14.5, x + 4, 13);
        marks = marks.united(mark.simplified());
    }
    return marks;
}

QPainterPath plus()
{
    return outline(lineLifeIcons({12, 5}, {12, 19}), 2).united(outline(lineLifeIcons({5, 12}, {19, 12}), 2));
}

QPainterPath chevronRight()
{
    return outline(polylineLifeIcons({{9.5, 6}, {15.5, 12}, {9.5, 18}}), 2);
}

QPainterPath close()
{
    return outline(lineLifeIcons({6.5, 6.5}, {17.5, 17.5}), 2).united(outline(lineLifeIcons({17.5, 6.5}, {6.5, 17.5}), 2));
}

QPainterPath refreshLifeIcons()
{
    // Most of a circle, open at the top right, with an arrow head at its end.
    QPainterPath arc;
    // arcMoveTo puts the pen on the arc first; arcTo alone would draw a line from (0, 0) to it.
    // Angles run counter-clockwise from three o'clock, so the sweep goes from 40 to 330 degrees.
    // The arrow head covers the starting point, near (17.4, 7.5).
    arc.arcMoveTo(QRectF(5, 5, 14, 14), 40);
    arc.arcTo(QRectF(5, 5, 14, 14), 40, 290);
    QPainterPath head;
    head.moveTo(19.2, 3.8);
    head.lineTo(19.2, 8.8);
    head.lineTo(14.2, 8.8);
    head.closeSubpath();
    return outline(arc).united(outline(head, 1.4)).united(head);
}

} // namespace

QPainterPath LifeIcons::shape(LifeIcon icon)
{
    switch (icon) {
    case LifeIcon::cake:
        return cake();
    case LifeIcon::heart:
        return heart();
    case LifeIcon::hourglass:
        return NavIcons::shape(NavIcon::hourglass, false);
    case LifeIcon::lightBulb:
        return NavIcons::shape(NavIcon::lightBulb, false);
    case LifeIcon::calendar:
        return NavIcons::shape(NavIcon::calendar, false);
    case LifeIcon::search:
        return search();
    case LifeIcon::addTask:
        return addTask();
    case LifeIcon::trash:
        return trash();
    case LifeIcon::check:
        return check();
    case LifeIcon::edit:
        return edit();
    case LifeIcon::pin:
        return pin(false);
    case LifeIcon::pinFilled:
        return pin(true);
    case LifeIcon::quote:
        return quote();
    case LifeIcon::plus:
        return plus();
    case LifeIcon::chevronRight:
        return chevronRight();
    case LifeIcon::refresh:
        return refreshLifeIcons();
    case LifeIcon::close:
        break;
    }
    // Reached for LifeIcon::close, and also for a value outside the enum, so the result is never
    // an empty path.
    return close();
}

void LifeIcons::paint(QPainter& p, LifeIcon icon, const QRectF& box, const QColor& color)
{
    IconDrawing::fillShape(p, shape(icon), box, color);
}

QIcon LifeIcons::icon(LifeIcon icon, const QColor& color)
{
    // The lambda refers to this call's own parameters, so it can only be run before icon()
    // returns.
    return IconDrawing::renderIcon([&](QPainter& p, const QRectF& box) { paint(p, icon, box, color); });
}
