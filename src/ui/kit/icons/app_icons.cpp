/*
 * Draws icons with plain QPainter calls on a 24-unit grid. Each paint function saves the painter,
 * combines gridTo(box) with the transform already set, draws in grid units and restores, so the
 * caller's pen, brush and transform come back unchanged. Pen widths are in grid units too and grow
 * with the box. The QIcon makers pass one of these functions through iconOfAppIcons, which renders
 * it in black at three sizes.
 */
#include "app_icons.h"

#include "icon_drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace {

// Walks 16 sectors of 22.5 degrees, even ones at the tooth radius and odd ones at the valley
// radius. The path holds just the toothed contour; paintSettingsOutlined draws the circle in the
// middle, and its round pen joins soften the corners.
QPainterPath gearPath()
{
    // Eight rounded teeth around a ring, with the hole in the middle.
    QPainterPath outer;
    const QPointF c(12, 12);
    const int teeth = 8;
    const double rOut = 10, rIn = 7.6;
    for (int i = 0; i < teeth * 2; ++i) {
        // Each flat covers 0.32 of a sector to either side of its centre: for i = 0 that is -7.2
        // to 7.2 degrees at radius 10, and for i = 1 it is 15.3 to 29.7 degrees at 7.6. The line
        // across the gap between two flats becomes the sloping flank of a tooth.
        const double a0 = (i - 0.32) * std::numbers::pi / teeth;
        const double a1 = (i + 0.32) * std::numbers::pi / teeth;
        const double r = i % 2 == 0 ? rOut : rIn;
        const QPointF p0 = c + QPointF(std::cos(a0), std::sin(a0)) * r;
        const QPointF p1 = c + QPointF(std::cos(a1), std::sin(a1)) * r;
        if (i == 0)
            outer.moveTo(p0);
        else
            outer.lineTo(p0);
        outer.lineTo(p1);
    }
    outer.closeSubpath();
    return outer;
}

// The function pointer is captured by value and called once per size while renderIcon runs.
// Nothing is cached here, so each call renders the three pixmaps again.
QIcon iconOfAppIcons(void (*paint)(QPainter&, const QRectF&, const QColor&))
{
    return IconDrawing::renderIcon([paint](QPainter& p, const QRectF& box) { paint(p, box, Qt::black); }, {24, 48, 96});
}

void paintInbox(QPainter& p, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(IconDrawing::gridTo(box), true);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2.2, 2.2);
    // The tray line starts and ends on the frame's side edges, x = 3.5 and 3.5 + 17 = 20.5, and
    // dips to 16.5 in the middle. Move it together with the frame.
    QPainterPath tray;
    tray.moveTo(3.5, 13.5);
    tray.lineTo(8.5, 13.5);
    tray.quadTo(9.5, 16.5, 12, 16.5);
    tray.quadTo(14.5, 16.5, 15.5, 13.5);
    tray.lineTo(20.5, 13.5);
    p.drawPath(tray);
    p.restore();
}

} // namespace

void AppIcons::paintRing(QPainter& p, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(IconDrawing::gridTo(box), true);
    // A pen of 2 on radius 9 covers radii 8 to 10, so the ring's outer edge matches the disc of
    // radius 10 in paintCheckCircle and the two can swap without a jump in size.
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.restore();
}

void AppIcons::paintCheckCircle(QPainter& p, const QRectF& box, const QColor& color)
{
    // Cut once: every done row paints it.
    static const QPainterPath shape = [] {
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 10, 10);
        QPainterPath check;
        check.moveTo(7.2, 12.3);
        check.lineTo(10.4, 15.4);
        check.lineTo(16.8, 9);
        QPainterPathStroker stroker;
        stroker.setWidth(2.2);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The check mark is stroked into an area and cut from the disc, so what lies behind the
        // icon shows through it. The shape is in grid units and holds neither box nor colour,
        // which is why one static copy serves every call.
        return disc.subtracted(stroker.createStroke(check));
    }();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(IconDrawing::gridTo(box), true);
    p.fillPath(shape, color);
    p.restore();
}

void AppIcons::paintArrowBack(QPainter& p, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(IconDrawing::gridTo(box), true);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
    p.drawPolyline(QPolygonF{QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)});
    p.restore();
}

void AppIcons::paintSettingsOutlined(QPainter& p, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(IconDrawing::gridTo(box), true);
    p.setPen(QPen(color, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(gearPath());
    p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
    p.restore();
}

void AppIcons::paintShare(QPainter& p, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(IconDrawing::gridTo(box), true);
    // The two lines run between the dot centres, and the dots painted afterwards cover their ends.
    const QPointF top(18, 5), middle(6, 12), bottom(18, 19);
    p.setPen(QPen(color, 1.8));
    p.drawLine(middle, top);
    p.drawLine(middle, bottom);
    // Without a pen the dots keep their radius of 3; the line pen would add another 0.9 around
    // them.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const QPointF& dot : {top, middle, bottom})
        p.drawEllipse(dot, 3, 3);
    p.restore();
}

void AppIcons::paintFlag(QPainter& p, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(IconDrawing::gridTo(box), true);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRect(QRectF(5, 4, 2, 17));
    // The cloth begins at x = 7, where the pole (5 + 2) ends, so the two filled parts meet without
    // a gap.
    p.drawPolygon(QPolygonF{QPointF(7, 4), QPointF(14.4, 4), QPointF(14.8, 6), QPointF(20, 6), QPointF(20, 16),
                            QPointF(13, 16), QPointF(12.6, 14), QPointF(7, 14)});
    p.restore();
}

QIcon AppIcons::settingsOutlined()
{
    return iconOfAppIcons(&AppIcons::paintSettingsOutlined);
}

QIcon AppIcons::inbox()
{
    return iconOfAppIcons(&paintInbox);
}
