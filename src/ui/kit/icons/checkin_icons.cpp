/*
 * Draws the check-in icons as line art: beginLineIcon prepares the painter, the switch strokes one
 * glyph in grid units, and a single restore ends the drawing. Icons are rendered anew on each
 * request, through the same paint function.
 */
#include "checkin_icons.h"

#include "icon_drawing.h"

#include <QPainter>
#include <QPainterPath>

void CheckinIcons::paint(QPainter& p, CheckinIcon icon, const QRectF& box, const QColor& color)
{
    // Leaves a save open on p, which the restore after the switch closes. A case must therefore
    // leave by break, as a return would leave the painter scaled to the grid.
    IconDrawing::beginLineIcon(p, box, color);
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
        // The person behind is drawn with open curves that stop short of the front figure, so no
        // hidden lines have to be erased.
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
    case CheckinIcon::insights: {
        // A rising line through three points, with a small spark above it.
        QPainterPath trend;
        trend.moveTo(3, 18);
        trend.lineTo(8.5, 12.5);
        trend.lineTo(12.5, 15.5);
        trend.lineTo(20, 8);
        p.drawPath(trend);
        // The dots are filled as well as stroked, which makes their radius 1.2 + 0.9 = 2.1. The
        // brush is cleared again after them.
        p.setBrush(color);
        for (const QPointF& dot : {QPointF(8.5, 12.5), QPointF(12.5, 15.5), QPointF(20, 8)})
            p.drawEllipse(dot, 1.2, 1.2);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(14, 3), QPointF(14, 7));
        p.drawLine(QPointF(12, 5), QPointF(16, 5));
        break;
    }
    case CheckinIcon::inventory: {
        // A box with its lid and a handle slot.
        p.drawRoundedRect(QRectF(3, 4, 18, 5), 1.2, 1.2);
        // This path hides the box parameter, which beginLineIcon has already used. It stays open
        // at the top, where the lid's lower edge at 4 + 5 = 9 closes it.
        QPainterPath box;
        box.moveTo(4.5, 9);
        box.lineTo(4.5, 19);
        box.quadTo(4.5, 20.5, 6, 20.5);
        box.lineTo(18, 20.5);
        box.quadTo(19.5, 20.5, 19.5, 19);
        box.lineTo(19.5, 9);
        p.drawPath(box);
        p.drawLine(QPointF(10, 13), QPointF(14, 13));
        break;
    }
    }
    p.restore();
}

QIcon CheckinIcons::icon(CheckinIcon icon, const QColor& color)
{
    return IconDrawing::renderIcon([&](QPainter& p, const QRectF& box) { paint(p, icon, box, color); }, {24, 48, 96});
}
