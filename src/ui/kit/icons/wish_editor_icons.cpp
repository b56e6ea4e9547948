/*
 * Draws the wish icons with strokes in 24-unit coordinates and maps a wish category to its label
 * and icon. Painting sets up the grid transform, then splits three ways: two filled icons handled
 * on the spot, category icons, and action icons. That last split compares enum positions, and the
 * category lookup is a plain numeric cast, so the order of WishIcon is part of the logic. Both
 * stroking helpers expect the pen and brush to be set already.
 */
#include "wish_editor_icons.h"

#include "icon_drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Walks points * 2 vertices, alternating outer and inner radius and starting at the top. With
// centre (12, 12.6), radii 9 and 4 and five points, the first vertex is (12, 3.6) and the next, 36
// degrees on, is about (14.4, 9.4). Zero points skip the loop and give an empty path.
QPainterPath starPath(QPointF centre, double outer, double inner, int points)
{
    QPainterPath star;
    for (int i = 0; i < points * 2; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = -M_PI / 2 + i * M_PI / points;
        const QPointF at = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        if (i == 0)
            star.moveTo(at);
        else
            star.lineTo(at);
    }
    star.closeSubpath();
    return star;
}

QPainterPath sparkleWishEditorIcons(QPointF c, double r)
{
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    // Each side bends towards the centre because its control point lies only 0.15 r away from it
    // on both axes. For centre (10, 13) and r 7.5 the first side runs from (10, 5.5) to (17.5, 13)
    // with its control at (11.125, 11.875). A larger factor makes the sparkle fatter.
    path.quadTo(c.x() + r * 0.15, c.y() - r * 0.15, c.x() + r, c.y());
    path.quadTo(c.x() + r * 0.15, c.y() + r * 0.15, c.x(), c.y() + r);
    path.quadTo(c.x() - r * 0.15, c.y() + r * 0.15, c.x() - r, c.y());
    path.quadTo(c.x() - r * 0.15, c.y() - r * 0.15, c.x(), c.y() - r);
    return path;
}

void strokeCategory(QPainter& p, WishIcon icon)
{
    switch (icon) {
    case WishIcon::travel: {
        // Ground line and a plane climbing to the upper right.
        p.drawLine(QPointF(3, 20.5), QPointF(21, 20.5));
        QPainterPath plane;
        plane.moveTo(3.5, 14.5);
        plane.lineTo(6, 13.5);
        plane.lineTo(8.5, 15);
        plane.lineTo(19, 9.5);
        plane.cubicTo(21, 8.5, 20.5, 6.5, 18.5, 7.3);
        plane.lineTo(14.5, 9.3);
        plane.lineTo(8, 5.5);
        plane.lineTo(6.3, 6.3);
        plane.lineTo(10.5, 11.3);
        plane.lineTo(6.5, 13.3);
        p.drawPath(plane);
        break;
    }
    case WishIcon::experience:
        p.drawPath(sparkleWishEditorIcons(QPointF(10, 13), 7.5));
        p.drawPath(sparkleWishEditorIcons(QPointF(18, 6), 3.5));
        break;
    case WishIcon::career: {
        QPainterPath body;
        body.moveTo(12, 2.5);
        body.cubicTo(15.5, 5, 16.5, 9, 15.5, 15.5);
        body.lineTo(8.5, 15.5);
        // Returns to the nose at (12, 2.5), so the hull is closed before the window, fins and
        // exhaust lines are added.
        body.cubicTo(7.5, 9, 8.5, 5, 12, 2.5);
        p.drawPath(body);
        p.drawEllipse(QPointF(12, 9), 1.6, 1.6);
        p.drawPolyline(QPolygonF{QPointF(8.6, 11.5), QPointF(5.5, 14.5), QPointF(5.5, 17.5), QPointF(8.5, 15.5)});
        p.drawPolyline(QPolygonF{QPointF(15.4, 11.5), QPointF(18.5, 14.5), QPointF(18.5, 17.5), QPointF(15.5, 15.5)});
        p.drawLine(QPointF(10.5, 18), QPointF(10, 21));
        p.drawLine(QPointF(13.5, 18), QPointF(14, 21));
        break;
    }
    case WishIcon::family:
        p.drawPolyline(QPolygonF{QPointF(3, 11), QPointF(12, 3.5), QPointF(21, 11)});
        p.drawPolyline(QPolygonF{QPointF(5.5, 9.5), QPointF(5.5, 20.5), QPointF(18.5, 20.5), QPointF(18.5, 9.5)});
        p.drawPolyline(QPolygonF{QPointF(10, 20.5), QPointF(10, 14.5), QPointF(14, 14.5), QPointF(14, 20.5)});
        break;
    case WishIcon::health: {
        QPainterPath heart;
        heart.moveTo(12, 20);
        heart.cubicTo(5, 15, 2.5, 11.5, 3.5, 8);
        // The two halves meet at (12, 7.5) and mirror each other about x = 12, so a change to one
        // side needs the same change on the other.
        heart.cubicTo(4.5, 4.5, 9.5, 3.5, 12, 7.5);
        heart.cubicTo(14.5, 3.5, 19.5, 4.5, 20.5, 8);
        heart.cubicTo(21.5, 11.5, 19, 15, 12, 20);
        p.drawPath(heart);
        break;
    }
    case WishIcon::learning:
        p.drawPolygon(QPolygonF{QPointF(12, 4.5), QPointF(22, 9.5), QPointF(12, 14.5), QPointF(2, 9.5)});
        p.drawPolyline(QPolygonF{QPointF(6, 11.5), QPointF(6, 16.5), QPointF(12, 19.5), QPointF(18, 16.5),
                                 QPointF(18, 11.5)});
        p.drawLine(QPointF(22, 9.5), QPointF(22, 15));
        break;
    case WishIcon::wealth: {
        QPainterPath pig;
        pig.addEllipse(QPointF(11.5, 13), 7.5, 5.8);
        p.drawPath(pig);
        p.drawPolyline(QPolygonF{QPointF(7, 8.5), QPointF(6.5, 5), QPointF(9.5, 7.3)});
        p.drawLine(QPointF(8, 18), QPointF(8, 20.5));
        p.drawLine(QPointF(15, 18), QPointF(15, 20.5));
        p.drawLine(QPointF(10, 8.8), QPointF(13.5, 8.8));
        // Starts at x = 19, the right end of the body ellipse (11.5 + 7.5).
        p.drawLine(QPointF(19, 12), QPointF(21, 12));
        // With a round-capped pen a point shows as a dot as wide as the pen, so no brush is
        // needed.
        p.drawPoint(QPointF(15.5, 11.5));
        break;
    }
    case WishIcon::other:
        p.drawPath(starPath(QPointF(12, 12.6), 9, 4, 5));
        break;
    // Icons that are not categories draw nothing here.
    default:
        break;
    }
}

void strokeAction(QPainter& p, WishIcon icon)
{
    switch (icon) {
    case WishIcon::repeatCalendar: {
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // one starts at 30 and sweeps 270, leaving a 90-degree gap at the lower right; the
        // arrowhead sits by the starting end.
        p.drawArc(QRectF(8.5, 11.5, 7, 7), 30 * 16, 270 * 16);
        p.drawPolyline(QPolygonF{QPointF(15.8, 11.5), QPointF(15.3, 13.6), QPointF(13.3, 13.2)});
        break;
    }
    case WishIcon::checkBox:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2.5, 2.5);
        break;
    case WishIcon::replay:
        // The negative sweep runs clockwise from the top for 300 degrees. The 60-degree gap falls
        // at the upper left, and the arrowhead's tip meets the arc's start at (12, 5.5).
        p.drawArc(QRectF(4.5, 5.5, 15, 15), 90 * 16, -300 * 16);
        p.drawPolyline(QPolygonF{QPointF(9.5, 2.5), QPointF(12, 5.5), QPointF(9, 8)});
        break;
    default:
        break;
    }
}

} // namespace

void WishIcons::paint(QPainter& p, WishIcon icon, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(IconDrawing::gridTo(box), true);
    if (icon == WishIcon::checkCircleFilled) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        // The tick is white whatever colour is passed in; the colour applies to the disc alone.
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{QPointF(7.5, 12.3), QPointF(10.7, 15.3), QPointF(16.5, 9.2)});
    } else if (icon == WishIcon::routeFilled) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(6, 18), 3, 3);
        p.drawEllipse(QPointF(18, 6), 3, 3);
        p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The road is an open path, and a brush left over from the dots would fill its bends.
        p.setBrush(Qt::NoBrush);
        QPainterPath road;
        // Starts inside the first dot, whose edge is at x = 9, and ends inside the second, whose
        // edge is at 15, so no gap shows.
        road.moveTo(8.5, 18);
        road.lineTo(14, 18);
        road.cubicTo(18, 18, 18, 12, 14, 12);
        road.lineTo(10, 12);
        road.cubicTo(6, 12, 6, 6, 10, 6);
        road.lineTo(15.5, 6);
        p.drawPath(road);
    } else {
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Categories occupy the values up to other (0 to 7), and actions follow. A category added
        // after other would go to strokeAction, whose default draws nothing.
        if (int(icon) <= int(WishIcon::other))
            strokeCategory(p, icon);
        else
            strokeAction(p, icon);
    }
    p.restore();
}

QIcon WishIcons::icon(WishIcon icon, const QColor& color)
{
    // Every size is drawn from the geometry, not scaled from one bitmap, so strokes follow the
    // size: 1.8 units is 1.2 pixels in a 16-pixel box and 7.2 in a 96-pixel one.
    return IconDrawing::renderIcon([&](QPainter& p, const QRectF& box) { paint(p, icon, box, color); },
                                   {16, 24, 48, 96});
}

QString WishCategoryLook::label(LifeGoalCategory category)
{
    switch (category) {
    case LifeGoalCategory::travel:
        return QStringLiteral("旅行");
    case LifeGoalCategory::experience:
        return QStringLiteral("体验");
    case LifeGoalCategory::career:
        return QStringLiteral("事业");
    case LifeGoalCategory::family:
        return QStringLiteral("家庭");
    case LifeGoalCategory::health:
        return QStringLiteral("健康");
    case LifeGoalCategory::learning:
        return QStringLiteral("学习");
    case LifeGoalCategory::wealth:
        return QStringLiteral("财务");
    // Leaves the switch to share the final return, which also gives values outside the enum the
    // same fallback label.
    case LifeGoalCategory::other:
        break;
    }
    return QStringLiteral("其他");
}

WishIcon WishCategoryLook::icon(LifeGoalCategory category)
{
    // The cast works only while LifeGoalCategory and the first eight WishIcon values keep the same
    // order. Nothing checks this: reordering one enum alone would show wrong icons, while label,
    // which switches on names, would stay right.
    return WishIcon(int(category));
}
