/*
 * Builds each glyph as a QPainterPath in 24-unit coordinates and paints it by filling that path
 * with one colour. Line drawings therefore go through outline, which gives them an area to fill,
 * while the star is a plain closed polygon and comes out solid. Both the direct paint call and the
 * QIcon builder get their geometry from shape, so a glyph is changed in one place.
 */
#include "timeline_icons.h"

#include "icon_drawing.h"

#include <QPainter>
#include <cmath>

namespace {

using namespace IconDrawing;

QPainterPath polylineTimelineIcons(std::initializer_list<QPointF> points, double width = kStroke)
{
    return outline(polylinePath(points), width);
}

QPainterPath ruler()
{
    // Parts are joined with united because overlapping subpaths would cancel out under the path's
    // default odd-even fill.
    QPainterPath path = outline(roundedPath(QRectF(3, 7.5, 18, 9), 1.5));
    // Ticks hang from the top edge at 7.5. The middle one reaches 12.5, the outer two 11.
    for (double x : {7.0, 11.0, 15.0})
        path = path.united(polylineTimelineIcons({{x, 7.5}, {x, x == 11.0 ? 12.5 : 11}}));
    return path;
}

QPainterPath cloudOff()
{
    QPainterPath cloud;
    cloud.moveTo(7, 18);
    cloud.cubicTo(4.2, 18, 2.5, 16, 2.5, 13.8);
    cloud.cubicTo(2.5, 11.6, 4.2, 10, 6.3, 9.8);
    cloud.cubicTo(7.2, 7, 9.6, 5, 12.5, 5);
    cloud.cubicTo(16, 5, 18.7, 7.6, 19, 11);
    cloud.cubicTo(20.6, 11.3, 21.5, 12.7, 21.5, 14.4);
    cloud.cubicTo(21.5, 16.4, 20, 18, 18, 18);
    cloud.closeSubpath();
    return outline(cloud).united(polylineTimelineIcons({{3.5, 3.5}, {20.5, 20.5}}));
}

QPainterPath starTimelineIcons()
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 9.5 : 4.2;
        // Ten vertices 36 degrees apart, alternating outer and inner radius. Y grows downwards, so
        // -90 degrees is the top: i = 0 gives (12, 3.1).
        const double angle = -M_PI / 2 + i * M_PI / 5;
        // The centre sits at 12.6, below the grid's middle, because a five-pointed star reaches
        // further above its centre than below it.
        const QPointF point(12 + radius * std::cos(angle), 12.6 + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

QPainterPath flagTimelineIcons()
{
    QPainterPath cloth;
    cloth.moveTo(6, 4.5);
    cloth.lineTo(18.5, 4.5);
    cloth.lineTo(15.5, 9);
    cloth.lineTo(18.5, 13.5);
    cloth.lineTo(6, 13.5);
    cloth.closeSubpath();
    // The pole runs along the cloth's left edge and on down to 21.
    return outline(cloth).united(polylineTimelineIcons({{6, 4.5}, {6, 21}}));
}

} // namespace

QPainterPath TimelineIcons::shape(TimelineIcon icon)
{
    switch (icon) {
    case TimelineIcon::ruler:
        return ruler();
    case TimelineIcon::cloudOff:
        return cloudOff();
    case TimelineIcon::star:
        return starTimelineIcons();
    case TimelineIcon::chevronLeft:
        return polylineTimelineIcons({{14.5, 6}, {8.5, 12}, {14.5, 18}}, 2.2);
    case TimelineIcon::chevronRight:
        return polylineTimelineIcons({{9.5, 6}, {15.5, 12}, {9.5, 18}}, 2.2);
    case TimelineIcon::flag:
        return flagTimelineIcons();
    case TimelineIcon::check:
        return polylineTimelineIcons({{5, 12.5}, {10, 17.5}, {19, 7}}, 2.4);
    }
    // A value outside the enum yields an empty path, so nothing is filled.
    return {};
}

void TimelineIcons::paint(QPainter& p, TimelineIcon icon, const QRectF& box, const QColor& color)
{
    IconDrawing::fillShape(p, shape(icon), box, color);
}

QIcon TimelineIcons::icon(TimelineIcon icon, const QColor& color)
{
    return IconDrawing::renderIcon([&](QPainter& p, const QRectF& box) { paint(p, icon, box, color); });
}
