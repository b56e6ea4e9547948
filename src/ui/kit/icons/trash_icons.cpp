/*
 * Strokes icons straight onto a painter, or forwards to another icon set where that set already
 * has the glyph. The forwarding happens first and leaves the painter untouched here; the remaining
 * icons share one prepared state of grid transform, round pen and empty brush. The stroking
 * helpers rely on that state and set nothing themselves. Cached QIcons are rendered through the
 * same paint entry, so forwarded glyphs are cached under this set's number too.
 */
#include "trash_icons.h"

#include "icon_drawing.h"

#include "calendar_icons.h"
#include "item_icons.h"
#include "life_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Bin shared by both delete icons, which add their own marks inside it. The body is left open at
// the top, where the rim line at y = 6.5 closes it visually. It needs an empty brush, since
// drawPath would also fill an open path.
void can(QPainter& p)
{
    p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
    p.drawPolyline(QPolygonF{QPointF(9, 6.5), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(15, 6.5)});
    QPainterPath body;
    body.moveTo(6.5, 6.5);
    body.lineTo(7.5, 19);
    body.quadTo(7.7, 20.5, 9.2, 20.5);
    body.lineTo(14.8, 20.5);
    body.quadTo(16.3, 20.5, 16.5, 19);
    body.lineTo(17.5, 6.5);
    p.drawPath(body);
}

void strokeIconTrashIcons(QPainter& p, TrashIcon icon)
{
    switch (icon) {
    case TrashIcon::checklist:
        p.drawPolyline(QPolygonF{QPointF(3.5, 7), QPointF(5.5, 9), QPointF(9, 5.5)});
        p.drawPolyline(QPolygonF{QPointF(3.5, 16), QPointF(5.5, 18), QPointF(9, 14.5)});
        p.drawLine(QPointF(12, 7.5), QPointF(20.5, 7.5));
        p.drawLine(QPointF(12, 16.5), QPointF(20.5, 16.5));
        break;
    case TrashIcon::repeat:
        p.drawPolyline(QPolygonF{QPointF(5, 11), QPointF(5, 8), QPointF(18, 8)});
        p.drawPolyline(QPolygonF{QPointF(15, 5), QPointF(18, 8), QPointF(15, 11)});
        p.drawPolyline(QPolygonF{QPointF(19, 13), QPointF(19, 16), QPointF(6, 16)});
        p.drawPolyline(QPolygonF{QPointF(9, 19), QPointF(6, 16), QPointF(9, 13)});
        break;
    case TrashIcon::calendarEvent:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        p.drawRect(QRectF(13, 13.5, 3.5, 3.5));
        break;
    case TrashIcon::autoDelete:
        p.drawPolyline(QPolygonF{QPointF(4, 6.5), QPointF(15, 6.5)});
        p.drawPolyline(QPolygonF{QPointF(7.5, 6.5), QPointF(8, 4), QPointF(11.5, 4), QPointF(12, 6.5)});
        // The bin's right side is missing on purpose: its floor stops at x = 10, and the clock
        // circle begins at 11.
        p.drawPolyline(QPolygonF{QPointF(5.5, 6.5), QPointF(6.5, 18.5), QPointF(10, 18.5)});
        p.drawEllipse(QPointF(16, 15.5), 5, 5);
        p.drawPolyline(QPolygonF{QPointF(16, 12.8), QPointF(16, 15.7), QPointF(17.8, 16.8)});
        break;
    case TrashIcon::deleteOutline:
        can(p);
        p.drawLine(QPointF(10.2, 10), QPointF(10.2, 17));
        p.drawLine(QPointF(13.8, 10), QPointF(13.8, 17));
        break;
    case TrashIcon::deleteForever:
        can(p);
        p.drawLine(QPointF(9.8, 10.5), QPointF(14.2, 15.5));
        p.drawLine(QPointF(14.2, 10.5), QPointF(9.8, 15.5));
        break;
    case TrashIcon::filterOff:
        // The funnel is drawn in two pieces with a gap from x = 4 to 8 along the top. The slash
        // crosses y = 5 at x = 5, inside that gap.
        p.drawPolyline(QPolygonF{QPointF(8, 5), QPointF(20, 5), QPointF(14.5, 12), QPointF(14.5, 15)});
        p.drawPolyline(QPolygonF{QPointF(4, 5), QPointF(9.5, 12), QPointF(9.5, 19), QPointF(14.5, 17)});
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case TrashIcon::check:
        p.drawPolyline(QPolygonF{QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)});
        break;
    // Already forwarded by paint, so these do not reach this switch from there. They are listed so
    // that it names every enumerator without a default.
    case TrashIcon::lightBulb:
    case TrashIcon::flagOutline:
    case TrashIcon::search:
    case TrashIcon::chevronRight:
        break;
    }
}

} // namespace

void TrashIcons::paint(QPainter& p, TrashIcon icon, const QRectF& box, const QColor& color)
{
    // Each forwarded case returns before save, so there is nothing to restore on those paths. A
    // newly forwarded icon needs a case here as well as an empty one in strokeIconTrashIcons.
    switch (icon) {
    case TrashIcon::lightBulb:
        LifeIcons::paint(p, LifeIcon::lightBulb, box, color);
        return;
    case TrashIcon::search:
        LifeIcons::paint(p, LifeIcon::search, box, color);
        return;
    case TrashIcon::flagOutline:
        CalendarIcons::paint(p, CalendarIcon::flagOutline, box, color);
        return;
    case TrashIcon::chevronRight:
        ItemIcons::paint(p, ItemIcon::chevronRight, box, color);
        return;
    default:
        break;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The true argument combines the grid mapping with the painter's existing transform, which
    // keeps any offset or scale set by the caller.
    p.setTransform(IconDrawing::gridTo(box), true);
    // The width is in grid units and scales with the box: 1.9 becomes 3.8 in a box of 48.
    p.setPen(QPen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    strokeIconTrashIcons(p, icon);
    p.restore();
}

QIcon TrashIcons::icon(TrashIcon icon, const QColor& color)
{
    // Lists build a row's icons per row and per rebuild.
    return IconDrawing::cachedIcon(2, int(icon), color,
        [&](QPainter& p, const QRectF& box) { paint(p, icon, box, color); }, {16, 24, 48, 96});
}
