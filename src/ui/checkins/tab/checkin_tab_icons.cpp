/*
 * Draws the tab's small icons as vector shapes and wraps them as cached QIcons. icon() passes
 * paint() to the shared cache as the drawing routine, while paint() can also be called directly on
 * a painter. The shapes use fixed coordinates within a 24-unit square whatever the target box,
 * with y growing downwards. They rely on IconDrawing::beginLineIcon() for the painter's setup,
 * which the restore() at the end of paint() undoes.
 */
#include "checkin_tab_icons.h"

#include "kit/icons/icon_drawing.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The outlined face uses the pen the caller has set up; the filled one switches to a white pen so
// that eyes and smile show on the disc. The brush is cleared first, as drawPath() would otherwise
// fill the open smile curve. The points become dots through the pen's width and round cap.
void face(QPainter& p, bool filled, const QColor& color)
{
    if (filled) {
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    } else {
        p.drawEllipse(QPointF(12, 12), 9, 9);
    }
    p.drawPoint(QPointF(9, 10));
    p.drawPoint(QPointF(15, 10));
    QPainterPath smile;
    smile.moveTo(8.3, 14);
    // The control point pulls the curve without lying on it: the smile's lowest point is at y =
    // 15.8, halfway between 14 and 17.6.
    smile.quadTo(12, 17.6, 15.7, 14);
    p.drawPath(smile);
}

} // namespace

void CheckinTabIcons::paint(QPainter& p, CheckinTabIcon icon, const QRectF& box, const QColor& color)
{
    IconDrawing::beginLineIcon(p, box, color);
    switch (icon) {
    case CheckinTabIcon::wavingHand: {
        // An open hand leaning right, with two motion lines beside it.
        QPainterPath hand;
        hand.moveTo(7, 20);
        hand.cubicTo(4.5, 17.5, 3.5, 14, 5, 12);
        hand.lineTo(8, 15);
        hand.lineTo(6, 6.5);
        hand.quadTo(6.5, 5, 8, 5.6);
        hand.lineTo(10.5, 12);
        hand.lineTo(10, 4.4);
        hand.quadTo(11, 3, 12.4, 4.2);
        hand.lineTo(13.5, 11.5);
        hand.lineTo(14.2, 5.6);
        hand.quadTo(15.4, 4.6, 16.4, 6);
        hand.lineTo(16.3, 13);
        hand.cubicTo(16.3, 17.5, 13.5, 21, 9.5, 21);
        hand.closeSubpath();
        p.drawPath(hand);
        p.drawLine(QPointF(19, 4), QPointF(21, 6.5));
        p.drawLine(QPointF(19.2, 9), QPointF(21.5, 10));
        break;
    }
    case CheckinTabIcon::editNote: {
        // Lines of a note with a pencil over its corner.
        p.drawLine(QPointF(3, 6), QPointF(14, 6));
        p.drawLine(QPointF(3, 10.5), QPointF(14, 10.5));
        // Stops at x = 9 to leave room for the pencil, which begins at x = 12.
        p.drawLine(QPointF(3, 15), QPointF(9, 15));
        QPainterPath pencil;
        pencil.moveTo(12, 20.5);
        pencil.lineTo(12, 18);
        pencil.lineTo(18.5, 11.5);
        pencil.lineTo(21, 14);
        pencil.lineTo(14.5, 20.5);
        pencil.closeSubpath();
        p.drawPath(pencil);
        break;
    }
    case CheckinTabIcon::note: {
        // A filled sheet with a folded corner and its lines cut out.
        QPainterPath sheet;
        sheet.moveTo(4, 3);
        sheet.lineTo(15, 3);
        sheet.lineTo(20, 8);
        sheet.lineTo(20, 21);
        sheet.lineTo(4, 21);
        sheet.closeSubpath();
        p.setBrush(color);
        p.drawPath(sheet);
        // Set after the sheet is drawn, so that its outline keeps the icon's colour and only the
        // text lines turn white.
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
        p.drawLine(QPointF(7.5, 16), QPointF(13.5, 16));
        break;
    }
    case CheckinTabIcon::history: {
        // A clock face opened on the left into a back arrow.
        QPainterPath arc;
        // Qt counts angles counter-clockwise from three o'clock, so 200 degrees on this circle
        // around (13, 12) with radius 9 is about (4.5, 15), where both arrowhead strokes start.
        // The sweep of -320 runs clockwise and leaves a 40-degree gap at the lower left. Without
        // arcMoveTo(), arcTo() would first draw a line from the path's origin.
        arc.arcMoveTo(QRectF(4, 3, 18, 18), 200);
        arc.arcTo(QRectF(4, 3, 18, 18), 200, -320);
        p.drawPath(arc);
        p.drawLine(QPointF(4.5, 15), QPointF(2.5, 11.5));
        p.drawLine(QPointF(4.5, 15), QPointF(7.5, 12.5));
        p.drawLine(QPointF(13, 7.5), QPointF(13, 12));
        p.drawLine(QPointF(13, 12), QPointF(16, 14));
        break;
    }
    case CheckinTabIcon::addReaction:
        face(p, false, color);
        // The plus is centred on (19.5, 4), and its strokes end just outside the face's circle of
        // radius 9.
        p.drawLine(QPointF(19.5, 1.5), QPointF(19.5, 6.5));
        p.drawLine(QPointF(17, 4), QPointF(22, 4));
        break;
    case CheckinTabIcon::emoji:
        face(p, true, color);
        break;
    }
    p.restore();
}

QIcon CheckinTabIcons::icon(CheckinTabIcon icon, const QColor& color)
{
    // A set number of our own for the shared icon cache.
    constexpr int kSet = 0x38;
    // The colour is part of what is handed to the cache, so a theme change asks for a different
    // entry. The lambda captures copies and does not depend on this call's arguments staying
    // alive.
    return IconDrawing::cachedIcon(
        kSet, int(icon), color, [icon, color](QPainter& p, const QRectF& box) { paint(p, icon, box, color); }, {24, 48});
}
