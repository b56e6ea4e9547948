/*
 * Draws the calendar icon set with one round pen on the 24-unit grid. Painting goes through
 * IconDrawing::paintKept and icon building through IconDrawing::cachedIcon, and both fall back on
 * paintCalendarIconInPlace when they have nothing stored. That function prepares the painter and
 * lets strokeIcon choose the lines, except for the check circle, which AppIcons draws. Stored
 * pictures are told apart by kCalendarIconSet and the enum value, so the set number must differ
 * from that of the other sets.
 */
#include "calendar_icons.h"

#include "app_icons.h"
#include "icon_drawing.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Draws with the pen and brush already set on p, so it needs the painter state made in
// paintCalendarIconInPlace. The line at y = 9.5 separates the header, and the days' area below it
// is left free for the caller's mark.
void calendarFrame(QPainter& p)
{
    p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
    p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
    p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
    p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
}

// Closed along the pole at x = 5.5, so the same path serves both flags: filled for flag and just
// stroked for flagOutline.
QPainterPath flagCloth()
{
    QPainterPath cloth;
    cloth.moveTo(5.5, 4.5);
    cloth.lineTo(18.5, 4.5);
    cloth.lineTo(15.5, 9);
    cloth.lineTo(18.5, 13.5);
    cloth.lineTo(5.5, 13.5);
    cloth.closeSubpath();
    return cloth;
}

// Expects p on the grid with the icon's pen and no brush. A case that needs a fill takes the
// colour from the pen and restores the brush afterwards.
void strokeIcon(QPainter& p, CalendarIcon icon)
{
    switch (icon) {
    case CalendarIcon::chevronLeft:
        p.drawPolyline(QPolygonF{QPointF(15, 5.5), QPointF(8.5, 12), QPointF(15, 18.5)});
        break;
    case CalendarIcon::chevronRight:
        p.drawPolyline(QPolygonF{QPointF(9, 5.5), QPointF(15.5, 12), QPointF(9, 18.5)});
        break;
    case CalendarIcon::today:
        calendarFrame(p);
        p.save();
        p.setBrush(p.pen().color());
        // The pen also runs around the filled square: 4 units plus a 1.9 stroke give about 5.9,
        // from 6.05 to 11.95 across.
        p.drawRect(QRectF(7, 13, 4, 4));
        p.restore();
        break;
    case CalendarIcon::eventBusy:
        calendarFrame(p);
        p.drawLine(QPointF(9.5, 12.5), QPointF(14.5, 17.5));
        p.drawLine(QPointF(14.5, 12.5), QPointF(9.5, 17.5));
        break;
    case CalendarIcon::eventAvailable:
        calendarFrame(p);
        p.drawPolyline(QPolygonF{QPointF(8.5, 15), QPointF(11, 17.2), QPointF(15.5, 12.8)});
        break;
    case CalendarIcon::clock:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawPolyline(QPolygonF{QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)});
        break;
    case CalendarIcon::dragHandle:
        p.drawLine(QPointF(5, 9.5), QPointF(19, 9.5));
        p.drawLine(QPointF(5, 14.5), QPointF(19, 14.5));
        break;
    case CalendarIcon::touch: {
        // A pointing finger over a tap ring.
        p.drawArc(QRectF(6, 2.5, 10, 10), 20 * 16, 140 * 16);
        // The hand is left open at the wrist, between (17.5, 21) and (9.5, 21). The arc above
        // counts angles in sixteenths of a degree, from 20 to 160 degrees, which is the upper part
        // of the tap ring.
        QPainterPath hand;
        hand.moveTo(9.5, 21);
        hand.lineTo(6.5, 15.5);
        hand.quadTo(6, 14, 7.5, 13.8);
        hand.lineTo(9.5, 15);
        hand.lineTo(9.5, 8);
        hand.quadTo(9.5, 6.5, 11, 6.5);
        hand.quadTo(12.5, 6.5, 12.5, 8);
        hand.lineTo(12.5, 12);
        hand.lineTo(17, 13);
        hand.quadTo(18.8, 13.5, 18.5, 15.5);
        hand.lineTo(17.5, 21);
        p.drawPath(hand);
        break;
    }
    case CalendarIcon::pendingActions:
        p.drawEllipse(QPointF(15.5, 15.5), 5, 5);
        p.drawPolyline(QPolygonF{QPointF(15.5, 13), QPointF(15.5, 15.7), QPointF(17.3, 16.8)});
        // The board's outline stops at (17, 8) and (9, 20.5) to leave room for the clock, which
        // reaches from 10.5 to 20.5 both ways.
        p.drawPolyline(QPolygonF{QPointF(9, 20.5), QPointF(5, 20.5), QPointF(5, 5), QPointF(17, 5), QPointF(17, 8)});
        p.drawLine(QPointF(9, 3.5), QPointF(13, 3.5));
        break;
    case CalendarIcon::flag:
        p.drawLine(QPointF(5.5, 3.5), QPointF(5.5, 21));
        p.save();
        p.setBrush(p.pen().color());
        p.drawPath(flagCloth());
        p.restore();
        break;
    case CalendarIcon::flagOutline:
        p.drawLine(QPointF(5.5, 3.5), QPointF(5.5, 21));
        p.drawPath(flagCloth());
        break;
    case CalendarIcon::plus:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    // Draws nothing, since paintCalendarIconInPlace hands this icon to AppIcons before it gets
    // here.
    case CalendarIcon::checkCircle:
        break;
    }
}

void paintCalendarIconInPlace(QPainter& p, CalendarIcon icon, const QRectF& box, const QColor& color)
{
    // Handled before the save and the transform, because paintCheckCircle maps the grid into box
    // itself; doing it here as well would scale the icon twice.
    if (icon == CalendarIcon::checkCircle) {
        AppIcons::paintCheckCircle(p, box, color);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(IconDrawing::gridTo(box), true);
    p.setPen(QPen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    strokeIcon(p, icon);
    p.restore();
}

// The set number of these icons among the kit's pictures.
constexpr int kCalendarIconSet = 1;

} // namespace

void CalendarIcons::paint(QPainter& p, CalendarIcon icon, const QRectF& box, const QColor& color)
{
    // The colour may be captured by reference because paintKept calls the function, if at all,
    // before it returns.
    IconDrawing::paintKept(p, kCalendarIconSet, int(icon), box, color, [icon, &color](QPainter& q, const QRectF& at) {
        paintCalendarIconInPlace(q, icon, at, color);
    });
}

QIcon CalendarIcons::icon(CalendarIcon icon, const QColor& color)
{
    // Lists build a row's icons per row and per rebuild.
    return IconDrawing::cachedIcon(
        kCalendarIconSet, int(icon), color,
        [&](QPainter& p, const QRectF& box) { paintCalendarIconInPlace(p, icon, box, color); }, {16, 24, 48, 96});
}
