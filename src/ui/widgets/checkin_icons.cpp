/*
 * Draws a check-in icon as strokes in a 24 by 24 grid; the painter's transform maps that grid onto
 * the caller's box, so the same coordinates serve every size.
 */
#include "checkin_icons.h"

#include <QPainter>
#include <QPainterPath>

void CheckinIcons::paint(QPainter& p, CheckinIcon icon, const QRectF& box, const QColor& color)
{
    // Paired with the restore at the end, so the caller gets its own pen, brush, hints and
    // transform back.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // The pen is scaled along with the shape: in a 48 px box the 1.8 stroke comes out 3.6 px wide.
    p.scale(box.width() / 24, box.height() / 24);
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case CheckinIcon::people: {
        // Two people side by side: heads and shoulders.
        p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
        QPainterPath front;
        front.moveTo(2.5, 19.5);
        front.cubicTo(2.5, 15.5, 5.5, 13.5, 9, 13.5);
        front.cubicTo(12.5, 13.5, 15.5, 15.5, 15.5, 19.5);
        front.closeSubpath();
        p.drawPath(front);
        QPainterPath back;
        back.moveTo(15, 5.2);
        back.cubicTo(17.6, 5.2, 18.8, 7.4, 18.2, 9.4);
        back.cubicTo(17.8, 10.6, 16.8, 11.2, 15.8, 11.3);
        p.drawPath(back);
        QPainterPath backBody;
        backBody.moveTo(17.2, 13.8);
        backBody.cubicTo(19.8, 14.4, 21.5, 16.4, 21.5, 19.5);
        backBody.lineTo(18.2, 19.5);
        p.drawPath(backBody);
        break;
    }
    }
    p.restore();
}
