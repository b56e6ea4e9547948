/*
 * Builds the focus icons as areas to fill instead of pen strokes. Helpers turn lines into outlines
 * with IconDrawing::outline and merge them with solid parts; FocusIcons::shape picks the glyph,
 * paint fills it in one colour, and icon renders it through the shared icon cache. Because a glyph
 * is one merged area, a translucent colour does not darken where its strokes cross. IconBox is a
 * small widget that shows a finished QIcon.
 */
#include "focus_icons.h"

#include "icon_drawing.h"

#include <QPainter>

namespace {

using namespace IconDrawing;

// Gives the area covered by a round-ended line through the points, ready to be united with other
// parts. The width is in grid units.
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

// The bars span 6.5 to 10.3 and 13.7 to 17.5, which keeps them centred on x = 12 with a gap of
// 3.4.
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
    // The second arrow is the first turned half round the centre: a point (x, y) becomes (24 - x,
    // 24 - y), so (13.5, 10.5) turns into (10.5, 13.5). Change both arrows together.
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
    // The clip is joined as a solid area, not outlined, and so covers the middle of the board's
    // top edge at y = 4.5.
    path = path.united(clip);
    return path.united(polyline({{8.8, 13}, {11, 15.2}, {15.4, 10.6}}));
}

// The stroke of 2 lies half on each side of the radius, so ring(9) fills the band from 8 to 10 and
// leaves the centre empty.
QPainterPath ring(double radius)
{
    QPainterPath path;
    path.addEllipse(QPointF(12, 12), radius, radius);
    return outline(path, 2);
}


// A cup with a handle and steam: a break.
QPainterPath cup()
{
    QPainterPath body;
    body.moveTo(5, 10);
    body.lineTo(16, 10);
    body.lineTo(15, 18);
    body.quadTo(14.6, 20, 12.6, 20);
    body.lineTo(8.4, 20);
    body.quadTo(6.4, 20, 6, 18);
    body.closeSubpath();
    QPainterPath handle;
    handle.addEllipse(QPointF(17, 13.5), 2.4, 2.4);
    // Body and handle are outlined separately before they are united, so both stay hollow.
    QPainterPath path = outline(body).united(outline(handle));
    return path.united(polyline({{8.5, 3.5}, {8.5, 7}})).united(polyline({{12.5, 3.5}, {12.5, 7}}));
}

QPainterPath refresh()
{
    QPainterPath arc;
    // Moves to the start of the arc first; arcTo alone would draw a line to it from the path's
    // origin. Angles run counter-clockwise from three o'clock, so 60 plus a sweep of 300 ends at
    // 360 and leaves the upper right open, with the arrowhead at the 60-degree end.
    arc.arcMoveTo(QRectF(5, 5, 14, 14), 60);
    arc.arcTo(QRectF(5, 5, 14, 14), 60, 300);
    return outline(arc).united(polyline({{15.5, 3.5}, {16.5, 6.9}, {13, 8}}));
}

QPainterPath flag()
{
    // The cloth is left open on the left, where the pole at x = 6 closes it.
    QPainterPath cloth;
    cloth.moveTo(6, 4.5);
    cloth.lineTo(18, 4.5);
    cloth.lineTo(15, 9);
    cloth.lineTo(18, 13.5);
    cloth.lineTo(6, 13.5);
    return outline(cloth).united(polyline({{6, 4}, {6, 21}}));
}

// Both forms use the same end points on the edges. Only the bend of each corner moves: at 4 and 20
// the brackets point outwards, at 9 and 15 they point to the middle.
QPainterPath corners(bool inwards)
{
    if (!inwards)
        return polyline({{4, 9}, {4, 4}, {9, 4}}).united(polyline({{15, 4}, {20, 4}, {20, 9}}))
            .united(polyline({{20, 15}, {20, 20}, {15, 20}})).united(polyline({{9, 20}, {4, 20}, {4, 15}}));
    return polyline({{4, 9}, {9, 9}, {9, 4}}).united(polyline({{15, 4}, {15, 9}, {20, 9}}))
        .united(polyline({{20, 15}, {15, 15}, {15, 20}})).united(polyline({{9, 20}, {9, 15}, {4, 15}}));
}

QPainterPath pictureInPicture()
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(12, 11.5, 7, 5.5), 1, 1);
    // The small window is solid inside a hollow frame. The frame's stroke ends at 20.1 on the
    // right and 18.1 at the bottom, which leaves 1.1 units to the inner window on both sides.
    return outline(frame).united(inner);
}

QPainterPath barChart()
{
    // The bars share a baseline at y = 20 (12 + 8, 5 + 15, 9 + 11), so a change of height needs
    // the opposite change of the top.
    QPainterPath path;
    path.addRoundedRect(QRectF(5, 12, 3.2, 8), 1, 1);
    path.addRoundedRect(QRectF(10.4, 5, 3.2, 15), 1, 1);
    path.addRoundedRect(QRectF(15.8, 9, 3.2, 11), 1, 1);
    return path;
}

QPainterPath skip()
{
    QPainterPath path;
    path.moveTo(6, 6);
    path.lineTo(14, 12);
    path.lineTo(6, 18);
    path.closeSubpath();
    // The bar starts at 15.5, clear of the triangle's tip at 14, so it can simply be added to the
    // path without a union.
    path.addRoundedRect(QRectF(15.5, 6, 2.8, 12), 1, 1);
    return path;
}

QPainterPath bellOff()
{
    QPainterPath bell;
    bell.moveTo(6, 17);
    bell.lineTo(6, 11);
    bell.quadTo(6, 5, 12, 5);
    bell.quadTo(18, 5, 18, 11);
    bell.lineTo(18, 17);
    bell.closeSubpath();
    QPainterPath path = outline(bell).united(polyline({{10, 20}, {14, 20}}));
    return path.united(polyline({{4, 4}, {20, 20}}));
}

} // namespace

// Builds the glyph anew on each call, unions included. The result is in grid units and has no
// colour.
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
        // The dot of radius 5 leaves a free band of 3 units before the ring's inner edge at 8.
        dot.addEllipse(QPointF(12, 12), 5, 5);
        return ring(9).united(dot);
    }
    case FocusIcon::radioOff:
        return ring(9);
    case FocusIcon::cup:
        return cup();
    case FocusIcon::refresh:
        return refresh();
    case FocusIcon::close:
        return polyline({{6.5, 6.5}, {17.5, 17.5}}).united(polyline({{17.5, 6.5}, {6.5, 17.5}}));
    case FocusIcon::flag:
        return flag();
    case FocusIcon::fullscreen:
        return corners(false);
    case FocusIcon::exitFullscreen:
        return corners(true);
    case FocusIcon::pictureInPicture:
        return pictureInPicture();
    case FocusIcon::barChart:
        return barChart();
    case FocusIcon::skip:
        return skip();
    case FocusIcon::bellOff:
        return bellOff();
    case FocusIcon::chevronRight:
        return polyline({{9.5, 6}, {15.5, 12}, {9.5, 18}}, 2.2);
    }
    // Reached just by a value outside the enum; the empty path then paints nothing.
    return {};
}

void FocusIcons::paint(QPainter& p, FocusIcon icon, const QRectF& box, const QColor& color)
{
    IconDrawing::fillShape(p, shape(icon), box, color);
}

QIcon FocusIcons::icon(FocusIcon icon, const QColor& color)
{
    // Every today tile's menu asks for the same few: each is drawn once per colour and shared.
    constexpr int kSet = 5;
    // The set number is part of the cache key and must differ from those of the other sets, or
    // icons with equal enum values and colours would be mixed up.
    return IconDrawing::cachedIcon(kSet, int(icon), color,
                                   [icon, color](QPainter& p, const QRectF& box) { paint(p, icon, box, color); },
                                   {24, 48});
}

IconBox::IconBox(const QIcon& icon, int size, QWidget* parent) : QWidget(parent), m_icon(icon)
{
    setFixedSize(size, size);
    // Mouse events pass through to the widget below, so a click on the icon still reaches the row
    // or button that holds it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconBox::setIcon(const QIcon& icon)
{
    m_icon = icon;
    // Schedules a repaint; the widget's size stays as the constructor fixed it, whatever the new
    // icon holds.
    update();
}

void IconBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_icon.paint(&p, rect());
}
