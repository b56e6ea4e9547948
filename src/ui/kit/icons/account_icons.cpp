/*
 * Draws the account icons as filled vector shapes. Each builder lays out centre lines on a common
 * grid with its middle at (12, 12), and stroked turns them into an outline that can be filled.
 * shape picks the builder for an icon, paint fills its shape into a box, and icon has paint called
 * through renderIcon to make a QIcon.
 */
#include "account_icons.h"

#include "icon_drawing.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using namespace IconDrawing;

// Outlines united with filled parts keep their holes only under the winding rule.
QPainterPath stroked(const QPainterPath& path)
{
    QPainterPath out = outline(path);
    out.setFillRule(Qt::WindingFill);
    return out;
}

QPainterPath line(QPointF from, QPointF to)
{
    return linePath(from, to);
}

QPainterPath rounded(const QRectF& rect, double radius)
{
    return roundedPath(rect, radius);
}

QPainterPath circle(QPointF centre, double radius)
{
    return circlePath(centre, radius);
}

// A name badge: a card with a portrait and two text lines.
QPainterPath badge()
{
    QPainterPath p = rounded(QRectF(3, 5, 18, 14), 2.5);
    p.addPath(circle(QPointF(8.5, 10.5), 1.8));
    QPainterPath shoulders(QPointF(5.5, 16));
    // The curve does not reach its control point: it rises from 16 to 14.4 in the middle, clear of
    // the head, which ends at 12.3.
    shoulders.quadTo(8.5, 12.8, 11.5, 16);
    p.addPath(shoulders);
    p.addPath(line({14, 10}, {18, 10}));
    p.addPath(line({14, 14}, {18, 14}));
    return stroked(p);
}

QPainterPath phone()
{
    QPainterPath p = rounded(QRectF(7, 2.5, 10, 19), 2.2);
    p.addPath(line({10.5, 18.5}, {13.5, 18.5}));
    return stroked(p);
}

QPainterPath mail()
{
    QPainterPath p = rounded(QRectF(3, 5.5, 18, 13), 2);
    QPainterPath flap(QPointF(3.5, 7));
    flap.lineTo(12, 12.5);
    flap.lineTo(20.5, 7);
    p.addPath(flap);
    return stroked(p);
}

QPainterPath lock()
{
    QPainterPath p = rounded(QRectF(5, 10.5, 14, 10.5), 2);
    QPainterPath shackle(QPointF(8, 10.5));
    shackle.lineTo(8, 7.5);
    // Qt measures arc angles counter-clockwise from three o'clock. Starting at 180 with a sweep of
    // -180 goes from (8, 7.5) over the top to (16, 7.5), so both legs join without a gap.
    shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
    shackle.lineTo(16, 10.5);
    p.addPath(shackle);
    p.addPath(line({12, 14.5}, {12, 17}));
    return stroked(p);
}

QPainterPath key()
{
    QPainterPath p = circle(QPointF(7.5, 12), 3.8);
    // The stem starts at 7.5 + 3.8 = 11.3, the right edge of the ring.
    p.addPath(line({11.3, 12}, {21, 12}));
    p.addPath(line({17.5, 12}, {17.5, 15}));
    p.addPath(line({20.5, 12}, {20.5, 14.5}));
    return stroked(p);
}

// A camera with a plus at its corner.
QPainterPath addPhoto()
{
    // The body stays an open path from (12.5, 7) round to (19, 13.5); the missing corner leaves
    // room for the plus.
    QPainterPath body(QPointF(12.5, 7));
    body.lineTo(5, 7);
    // Each corner is a quarter of a 4 × 4 box, so its radius is 2. The sweeps are positive because
    // the body is drawn counter-clockwise; this one leads from (5, 7) to (3, 9).
    body.arcTo(QRectF(3, 7, 4, 4), 90, 90);
    body.lineTo(3, 18);
    body.arcTo(QRectF(3, 16, 4, 4), 180, 90);
    body.lineTo(17, 20);
    body.arcTo(QRectF(15, 16, 4, 4), 270, 90);
    body.lineTo(19, 13.5);
    QPainterPath p = body;
    p.addPath(line({7.5, 7}, {9, 4.5}));
    p.addPath(line({9, 4.5}, {12.5, 4.5}));
    p.addPath(circle(QPointF(11, 13.2), 3.2));
    p.addPath(line({19, 2.5}, {19, 9.5}));
    p.addPath(line({15.5, 6}, {22.5, 6}));
    return stroked(p);
}

// Two chain links at an angle.
QPainterPath link()
{
    QPainterPath p;
    QTransform turn;
    // The calls act on a point in reverse order: the middle is moved to the origin, turned and
    // moved back. Without the two moves the links would swing round the corner of the grid. (21,
    // 12) ends near (18.4, 5.6).
    turn.translate(12, 12);
    turn.rotate(-45);
    turn.translate(-12, -12);
    QPainterPath links = rounded(QRectF(3, 9, 10, 6), 3);
    links.addPath(rounded(QRectF(11, 9, 10, 6), 3));
    p.addPath(turn.map(links));
    return stroked(p);
}

QPainterPath chatBubble()
{
    QPainterPath p(QPointF(7, 17));
    p.lineTo(5, 17);
    // The bubble is drawn clockwise, hence the negative sweeps: this corner leads from (5, 17) to
    // (3, 15).
    p.arcTo(QRectF(3, 13, 4, 4), 270, -90);
    p.lineTo(3, 6);
    p.arcTo(QRectF(3, 4, 4, 4), 180, -90);
    p.lineTo(19, 4);
    p.arcTo(QRectF(17, 4, 4, 4), 90, -90);
    p.lineTo(21, 15);
    p.arcTo(QRectF(17, 13, 4, 4), 0, -90);
    // The bottom edge stops here for the tail, which drops to (7, 20.5); closing the path draws
    // its left side back up to (7, 17).
    p.lineTo(11.5, 17);
    p.lineTo(7, 20.5);
    p.closeSubpath();
    p.addPath(line({7.5, 9}, {16.5, 9}));
    p.addPath(line({7.5, 12.5}, {13.5, 12.5}));
    return stroked(p);
}

} // namespace

QPainterPath AccountIcons::shape(AccountIcon icon)
{
    switch (icon) {
    case AccountIcon::badge:
        return badge();
    case AccountIcon::phone:
        return phone();
    case AccountIcon::mail:
        return mail();
    case AccountIcon::lock:
        return lock();
    case AccountIcon::key:
        return key();
    case AccountIcon::addPhoto:
        return addPhoto();
    case AccountIcon::link:
        return link();
    case AccountIcon::chatBubble:
        return chatBubble();
    }
    // Reached only by a value outside the cases above, which yields an empty path. Without a
    // default label, compilers can warn when a new icon has no case.
    return {};
}

void AccountIcons::paint(QPainter& p, AccountIcon icon, const QRectF& box, const QColor& color)
{
    IconDrawing::fillShape(p, shape(icon), box, color);
}

QIcon AccountIcons::icon(AccountIcon icon, const QColor& color)
{
    return IconDrawing::renderIcon([&](QPainter& p, const QRectF& box) { paint(p, icon, box, color); });
}
