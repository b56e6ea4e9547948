/*
 * Builds the focus icons as fillable paths around the centre (12, 12) and offers them as painting,
 * as a QIcon or in a small fixed-size widget. shape() picks the path, paint() fills it into a box,
 * and icon() passes paint() to renderIcon. Line drawings are turned into outlines first, so one
 * fill colour serves lines and solid shapes alike.
 */
#include "focus_icons.h"

#include "icon_drawing.h"

#include <QPainter>

namespace {

using namespace IconDrawing;

QPainterPath polyline(std::initializer_list<QPointF> points, double width = kStroke)
{
    return outline(polylinePath(points), width);
}

QPainterPath playTriangle()
{
    QPainterPath path;
    path.moveTo(8, 5);
    path.lineTo(19, 12);
    path.lineTo(8, 19);
    path.closeSubpath();
    return path;
}

// The bars mirror each other about x = 12, spanning 6.5 to 10.3 and 13.7 to 17.5.
QPainterPath pauseBars()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(6.5, 5, 3.8, 14), 1, 1);
    path.addRoundedRect(QRectF(13.7, 5, 3.8, 14), 1, 1);
    return path;
}

// Two corner arrows pointing outwards: back to the full window.
QPainterPath openInFull()
{
    // United rather than just added: QPainterPath fills by the odd-even rule by default, so
    // overlapping parts could show as holes.
    QPainterPath path = polyline({{14, 4}, {20, 4}, {20, 10}}).united(polyline({{20, 4}, {13.5, 10.5}}));
    return path.united(polyline({{10, 20}, {4, 20}, {4, 14}})).united(polyline({{4, 20}, {10.5, 13.5}}));
}

// A clipboard with a tick: a to-do item.
QPainterPath task()
{
    QPainterPath board;
    board.addRoundedRect(QRectF(5, 4.5, 14, 16.5), 2, 2);
    QPainterPath path = outline(board);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(9, 2.8, 6, 3.4), 1, 1);
    // The clip joins as a solid shape, while the board is present as an outline.
    path = path.united(clip);
    return path.united(polyline({{8.8, 13}, {11, 15.2}, {15.4, 10.6}}));
}

QPainterPath ring(double radius)
{
    QPainterPath path;
    path.addEllipse(QPointF(12, 12), radius, radius);
    return outline(path, 2);
}

} // namespace

QPainterPath FocusIcons::shape(FocusIcon icon)
{
    switch (icon) {
    case FocusIcon::play:
        return playTriangle();
    case FocusIcon::pause:
        return pauseBars();
    case FocusIcon::openInFull:
        return openInFull();
    case FocusIcon::task:
        return task();
    case FocusIcon::check:
        return polyline({{5, 12.5}, {10, 17.5}, {19, 7}}, 2.4);
    case FocusIcon::radioOn: {
        QPainterPath dot;
        // With radius 5 inside a ring of radius 9, the dot leaves a gap.
        dot.addEllipse(QPointF(12, 12), 5, 5);
        return ring(9).united(dot);
    }
    case FocusIcon::radioOff:
        return ring(9);
    }
    // Reached for a value that is none of the enumerators; an empty path paints nothing.
    return {};
}

void FocusIcons::paint(QPainter& p, FocusIcon icon, const QRectF& box, const QColor& color)
{
    IconDrawing::fillShape(p, shape(icon), box, color);
}

QIcon FocusIcons::icon(FocusIcon icon, const QColor& color)
{
    // The lambda captures the parameters by reference, so renderIcon has to call it before
    // returning.
    return IconDrawing::renderIcon([&](QPainter& p, const QRectF& box) { paint(p, icon, box, color); });
}

IconBox::IconBox(const QIcon& icon, int size, QWidget* parent) : QWidget(parent), m_icon(icon)
{
    setFixedSize(size, size);
    // Clicks pass to the widget beneath, so an icon laid on a button doesn't swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconBox::setIcon(const QIcon& icon)
{
    m_icon = icon;
    // The size is fixed, so a new icon needs a repaint but no new layout.
    update();
}

void IconBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_icon.paint(&p, rect());
}
