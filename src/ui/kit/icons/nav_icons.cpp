/*
 * Builds navigation icons as fillable areas in a 24-unit grid, in an outlined and a filled form,
 * and paints them scaled into a box. Line work becomes an area through outline(); the filled forms
 * often cut that area out of a solid shape, so the background shows through the marks. shape()
 * builds a form on first use and keeps it in a static table, and paint() maps the kept path to the
 * box. The settings icon has no shape here: paint() hands it to AppIcons before shape() is asked.
 */
#include "nav_icons.h"

#include "app_icons.h"
#include "icon_drawing.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace {

using namespace IconDrawing;

QPainterPath lineNavIcons(QPointF a, QPointF b)
{
    return linePath(a, b);
}

QPainterPath tick(QPointF start, QPointF corner, QPointF end)
{
    QPainterPath path;
    path.moveTo(start);
    path.lineTo(corner);
    path.lineTo(end);
    return path;
}

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    return roundedPath(rect, radius);
}

QPainterPath circleNavIcons(QPointF centre, double radius)
{
    return circlePath(centre, radius);
}

// Both forms draw three rows of a tick and a line placed relative to y; for y = 8 the tick runs
// (5.8, 8), (7, 9.2), (9.2, 7). The filled form cuts the rows out of a rounded square, so its rows
// sit closer together to stay inside the edge.
QPainterPath checklist(bool filled)
{
    if (filled) {
        QPainterPath marks;
        for (double y : {8.0, 12.0, 16.0}) {
            marks.addPath(tick({5.8, y}, {7.0, y + 1.2}, {9.2, y - 1.0}));
            marks.addPath(lineNavIcons({11.6, y}, {17.6, y}));
        }
        return roundedRect(QRectF(3, 3, 18, 18), 4).subtracted(outline(marks, 1.6));
    }
    QPainterPath marks;
    for (double y : {6.5, 12.0, 17.5}) {
        marks.addPath(tick({3.4, y}, {5.0, y + 1.6}, {8.2, y - 1.6}));
        marks.addPath(lineNavIcons({11.5, y}, {20.5, y}));
    }
    return outline(marks);
}

QPainterPath quadrants(bool filled)
{
    QPainterPath cells;
    // Each 8 by 8 cell is inset by 0.4, so the first spans 3.4 to 10.6 and the gap to the next is
    // 2.8 units.
    for (const QPointF& at : {QPointF(3, 3), QPointF(13, 3), QPointF(3, 13), QPointF(13, 13)})
        cells.addRoundedRect(QRectF(at, QSizeF(8, 8)).adjusted(0.4, 0.4, -0.4, -0.4), 2, 2);
    return filled ? cells : outline(cells);
}

QPainterPath calendar(bool filled)
{
    const QRectF body(3.5, 5, 17, 15.5);
    QPainterPath rings = lineNavIcons({8, 3}, {8, 6.5});
    rings.addPath(lineNavIcons({16, 3}, {16, 6.5}));
    QPainterPath dots;
    for (const QPointF& at :
         {QPointF(8, 13.8), QPointF(12, 13.8), QPointF(16, 13.8), QPointF(8, 17.3), QPointF(12, 17.3)})
        dots.addEllipse(at, 1.15, 1.15);
    if (filled) {
        // The solid body grows by 0.6 on each side because it has no stroke around it to add to
        // its size. The header line and the day dots are then cut out as gaps.
        QPainterPath shape = roundedRect(body.adjusted(-0.6, -0.6, 0.6, 0.6), 3);
        shape = shape.subtracted(outline(lineNavIcons({3, 10}, {21, 10}), 1.3)).subtracted(dots);
        return shape.united(outline(rings, 2));
    }
    QPainterPath frame = roundedRect(body, 2.5);
    frame.addPath(lineNavIcons({3.5, 10}, {20.5, 10}));
    return outline(frame).united(outline(rings)).united(dots);
}

QPainterPath sun(bool filled)
{
    const QPointF c(12, 12);
    QPainterPath rays;
    for (int i = 0; i < 8; ++i) {
        // Eight rays, 45 degrees apart. With i = 0 the ray runs from (19.4, 12) to (21.6, 12); y
        // grows downwards, so i = 1 points to the lower right.
        const double a = i * std::numbers::pi / 4;
        const QPointF dir(std::cos(a), std::sin(a));
        rays.addPath(lineNavIcons(c + dir * 7.4, c + dir * 9.6));
    }
    // The solid core has the larger radius, since the outlined one gains half a stroke beyond its
    // 4.3.
    const QPainterPath core = filled ? circleNavIcons(c, 5) : outline(circleNavIcons(c, 4.3));
    return core.united(outline(rays));
}

// The contour goes down the left side and back up the right, touching (12, 12) both times, which
// forms two chambers meeting at a point. The sand is left out of the filled form, where it would
// vanish in the solid glass.
QPainterPath hourglass(bool filled)
{
    QPainterPath bars = lineNavIcons({6, 3.2}, {18, 3.2});
    bars.addPath(lineNavIcons({6, 20.8}, {18, 20.8}));
    QPainterPath glass;
    glass.moveTo(7.5, 3.2);
    glass.lineTo(7.5, 7.5);
    glass.lineTo(12, 12);
    glass.lineTo(7.5, 16.5);
    glass.lineTo(7.5, 20.8);
    glass.lineTo(16.5, 20.8);
    glass.lineTo(16.5, 16.5);
    glass.lineTo(12, 12);
    glass.lineTo(16.5, 7.5);
    glass.lineTo(16.5, 3.2);
    glass.closeSubpath();
    if (filled)
        return glass.united(outline(bars));
    QPainterPath sand;
    sand.moveTo(9.6, 19);
    sand.lineTo(14.4, 19);
    sand.lineTo(12, 16.4);
    sand.closeSubpath();
    return outline(glass).united(outline(bars)).united(sand);
}

QPainterPath taskDone(bool filled)
{
    const QPainterPath check = tick({8, 12.3}, {10.8, 15.1}, {16.2, 9.4});
    if (filled)
        return circleNavIcons({12, 12}, 9.6).subtracted(outline(check, 2));
    return outline(circleNavIcons({12, 12}, 8.6)).united(outline(check, 1.9));
}

QPainterPath lightBulb(bool filled)
{
    QPainterPath bulb;
    const QRectF round(6, 3.2, 12, 12);
    // The arc starts at the lower left, near (8.6, 14.1), and the negative sweep takes it
    // clockwise over the top to -55 degrees, near (15.4, 14.1). The lines that follow taper it to
    // the neck.
    bulb.arcMoveTo(round, 235);
    bulb.arcTo(round, 235, -290);
    bulb.lineTo(14.6, 17);
    bulb.lineTo(9.4, 17);
    bulb.closeSubpath();
    QPainterPath base = lineNavIcons({9.4, 19.2}, {14.6, 19.2});
    base.addPath(lineNavIcons({10.6, 21.4}, {13.4, 21.4}));
    return (filled ? bulb : outline(bulb)).united(outline(base));
}

} // namespace

namespace {

QPainterPath navIconShape(NavIcon icon, bool filled)
{
    switch (icon) {
    case NavIcon::checklist:
        return checklist(filled);
    case NavIcon::quadrants:
        return quadrants(filled);
    case NavIcon::calendar:
        return calendar(filled);
    case NavIcon::sun:
        return sun(filled);
    case NavIcon::hourglass:
        return hourglass(filled);
    case NavIcon::taskDone:
        return taskDone(filled);
    case NavIcon::lightBulb:
        return lightBulb(filled);
    case NavIcon::settings:
        break;
    }
    // NavIcon::settings ends here with an empty path, which draws nothing when filled.
    return {};
}

} // namespace

QPainterPath NavIcons::shape(NavIcon icon, bool filled)
{
    // The outlines are united and cut on every call; the rail and the bottom bar paint them on each switch.
    static QHash<int, QPainterPath> made;
    // Two keys per icon, one for each form: calendar has the value 2 and so uses 4 for outlined
    // and 5 for filled. The table has no lock, so calls have to stay on one thread.
    const int key = int(icon) * 2 + (filled ? 1 : 0);
    const auto found = made.constFind(key);
    if (found != made.constEnd())
        return *found;
    return *made.insert(key, navIconShape(icon, filled));
}

void NavIcons::paint(QPainter& p, NavIcon icon, bool filled, const QRectF& box, const QColor& color)
{
    if (icon == NavIcon::settings) {
        AppIcons::paintSettingsOutlined(p, box, color);
        return;
    }
    // save() and restore() give the caller back its pen, brush and render hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QTransform toBox;
    // QTransform applies the later call first, so points are scaled and then moved. In a 48 by 48
    // box at (10, 20) the grid centre (12, 12) lands on (34, 44). A box that isn't square
    // stretches the icon.
    toBox.translate(box.left(), box.top());
    toBox.scale(box.width() / 24, box.height() / 24);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(toBox.map(shape(icon, filled)));
    p.restore();
}
