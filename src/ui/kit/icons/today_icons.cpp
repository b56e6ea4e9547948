/*
 * Composes glyphs from short polylines, circles and curves in 24-unit coordinates, merging the
 * pieces into one path that is filled with a single colour. Strokes get their area from outline;
 * shapes that should be solid, such as the slider knobs and the drop-down triangle, skip it.
 * Painting and icon creation both start from shape, and finished icons are kept in the cache
 * shared through IconDrawing.
 */
#include "today_icons.h"

#include "icon_drawing.h"

#include <QPainter>

namespace {

using namespace IconDrawing;

QPainterPath polylineTodayIcons(std::initializer_list<QPointF> points, double width = kStroke)
{
    return outline(polylinePath(points), width);
}

QPainterPath circleTodayIcons(QPointF centre, double radius)
{
    return outline(circlePath(centre, radius));
}

QPainterPath clockFaceTodayIcons()
{
    return circleTodayIcons({12, 12}, 8.5).united(polylineTodayIcons({{12, 7.5}, {12, 12}, {15, 14}}));
}

QPainterPath review()
{
    // Four bars stand on y = 18 with heights 5, 9, 6.5 and 12; the line at 20.5 is a separate
    // baseline beneath them.
    QPainterPath bars = polylineTodayIcons({{6, 18}, {6, 13}}).united(polylineTodayIcons({{10.5, 18}, {10.5, 9}}));
    bars = bars.united(polylineTodayIcons({{15, 18}, {15, 11.5}})).united(polylineTodayIcons({{19.5, 18}, {19.5, 6}}));
    return bars.united(polylineTodayIcons({{4, 20.5}, {21, 20.5}}));
}

QPainterPath repeat()
{
    // The upper arrow points right at (17, 8). The lower one is the same figure turned half a
    // circle about (12, 12), so edit both together.
    QPainterPath path = polylineTodayIcons({{7, 11}, {7, 8}, {17, 8}}).united(polylineTodayIcons({{14.5, 5.5}, {17, 8}, {14.5, 10.5}}));
    path = path.united(polylineTodayIcons({{17, 13}, {17, 16}, {7, 16}}));
    return path.united(polylineTodayIcons({{9.5, 13.5}, {7, 16}, {9.5, 18.5}}));
}

QPainterPath tuneTodayIcons()
{
    QPainterPath path = polylineTodayIcons({{4, 7}, {20, 7}}).united(polylineTodayIcons({{4, 12}, {20, 12}}));
    path = path.united(polylineTodayIcons({{4, 17}, {20, 17}}));
    for (const QPointF& knob : {QPointF(15, 7), QPointF(8, 12), QPointF(13, 17)}) {
        QPainterPath dot;
        // Added without outline, so the knob is a full disc that covers its rail.
        dot.addEllipse(knob, 2.2, 2.2);
        path = path.united(dot);
    }
    return path;
}

QPainterPath timerTodayIcons()
{
    return circleTodayIcons({12, 13.5}, 7.5).united(polylineTodayIcons({{12, 13.5}, {12, 9.5}})).united(polylineTodayIcons({{9.5, 3}, {14.5, 3}}));
}

QPainterPath flame()
{
    QPainterPath path;
    path.moveTo(12, 3);
    path.cubicTo(13, 7, 18, 9, 18, 14.5);
    path.cubicTo(18, 18, 15.3, 21, 12, 21);
    path.cubicTo(8.7, 21, 6, 18, 6, 14.5);
    path.cubicTo(6, 11.5, 8, 9.5, 9, 8.5);
    path.cubicTo(9.2, 10.5, 10, 11.5, 11, 12);
    // Ends exactly at the starting point (12, 3), which closes the contour without closeSubpath.
    path.cubicTo(11.5, 9, 11, 6, 12, 3);
    return outline(path);
}

} // namespace

QPainterPath TodayIcons::shape(TodayIcon icon)
{
    switch (icon) {
    case TodayIcon::clock:
        return clockFaceTodayIcons();
    case TodayIcon::review:
        return review();
    case TodayIcon::expandMore:
        return polylineTodayIcons({{7, 10}, {12, 15}, {17, 10}}, 2);
    case TodayIcon::expandLess:
        // Mirror image of expandMore about y = 12: 10 becomes 14 and 15 becomes 9.
        return polylineTodayIcons({{7, 14}, {12, 9}, {17, 14}}, 2);
    case TodayIcon::arrowDropDown: {
        QPainterPath path;
        path.moveTo(7, 10);
        path.lineTo(17, 10);
        path.lineTo(12, 15);
        path.closeSubpath();
        // Returned without outline, hence a solid triangle and not a chevron.
        return path;
    }
    case TodayIcon::repeat:
        return repeat();
    case TodayIcon::tune:
        return tuneTodayIcons();
    case TodayIcon::timer:
        return timerTodayIcons();
    case TodayIcon::flame:
        return flame();
    case TodayIcon::tick:
        return polylineTodayIcons({{5, 12.5}, {10, 17.5}, {19, 7}}, 2.6);
    }
    return {};
}

void TodayIcons::paint(QPainter& p, TodayIcon icon, const QRectF& box, const QColor& color)
{
    IconDrawing::fillShape(p, shape(icon), box, color);
}

QIcon TodayIcons::icon(TodayIcon icon, const QColor& color)
{
    // Asked for by every today tile: each icon is drawn once per colour.
    constexpr int kSet = 4;
    // Enum values alone would clash between sets: TodayIcon::tune and TrashIcon::deleteOutline are
    // both 6. The set number tells them apart, so it must differ from the one any other set
    // passes.
    return IconDrawing::cachedIcon(
        kSet, int(icon), color, [&](QPainter& p, const QRectF& box) { paint(p, icon, box, color); }, {24, 48});
}
