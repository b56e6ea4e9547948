/*
 * Draws a small set of line icons with painter calls in 24-unit coordinates and turns them into a
 * QIcon on request. The icon builder rasterises through the same paint routine that widgets can
 * call directly, so both give the same picture. One glyph is borrowed from another icon set; the
 * others are stroked with the pen that IconDrawing sets up.
 */
#include "shared_icons.h"

#include "checkin_icons.h"
#include "icon_drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Head and shoulders centred on cx, 14 units wide, drawn with the painter's current pen and brush.
// At cx 9.5 the shoulders end at 16.5, leaving the upper right free for a plus sign.
void personSharedIcons(QPainter& p, double cx)
{
    p.drawEllipse(QPointF(cx, 8), 3.6, 3.6);
    QPainterPath body;
    body.moveTo(cx - 7, 20);
    body.cubicTo(cx - 7, 15.5, cx - 3.5, 14, cx, 14);
    body.cubicTo(cx + 3.5, 14, cx + 7, 15.5, cx + 7, 20);
    body.closeSubpath();
    p.drawPath(body);
}

} // namespace

void SharedIcons::paint(QPainter& p, SharedIcon icon, const QRectF& box, const QColor& color)
{
    // Handed over before beginLineIcon, so this early return has no painter state to restore.
    if (icon == SharedIcon::people) {
        CheckinIcons::paint(p, CheckinIcon::people, box, color);
        return;
    }
    IconDrawing::beginLineIcon(p, box, color);
    switch (icon) {
    case SharedIcon::people:
        break;
    case SharedIcon::groupAdd:
        personSharedIcons(p, 9.5);
        p.drawLine(QPointF(19, 6), QPointF(19, 12));
        p.drawLine(QPointF(16, 9), QPointF(22, 9));
        break;
    case SharedIcon::person:
        personSharedIcons(p, 12);
        break;
    case SharedIcon::assignment:
        p.drawRoundedRect(QRectF(5, 4.5, 14, 16), 2, 2);
        p.drawRoundedRect(QRectF(9, 3, 6, 3), 1, 1);
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        p.drawLine(QPointF(8.5, 15), QPointF(13.5, 15));
        break;
    case SharedIcon::paste:
        p.drawRoundedRect(QRectF(5, 4.5, 14, 16), 2, 2);
        p.drawRoundedRect(QRectF(9, 3, 6, 3), 1, 1);
        p.drawLine(QPointF(12, 9.5), QPointF(12, 16.5));
        p.drawLine(QPointF(9, 13.5), QPointF(12, 16.5));
        p.drawLine(QPointF(15, 13.5), QPointF(12, 16.5));
        break;
    case SharedIcon::copy:
        p.drawRoundedRect(QRectF(8.5, 8, 11, 12.5), 2, 2);
        // Just the left and top edges of the rear sheet; the front sheet hides the rest.
        p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(5, 5.5), QPointF(6, 4.5), QPointF(15, 4.5)}));
        break;
    case SharedIcon::info:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // The dot needs a fill; the restore below drops this brush again.
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 7.8), 0.6, 0.6);
        break;
    }
    // Pairs with the state saved by beginLineIcon.
    p.restore();
}

QIcon SharedIcons::icon(SharedIcon icon, const QColor& color)
{
    QIcon out;
    for (int size : {24, 48}) {
        QPixmap pixmap(size, size);
        // A new pixmap holds undefined pixels until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paint(p, icon, QRectF(0, 0, size, size), color);
        p.end();
        out.addPixmap(pixmap);
    }
    return out;
}
