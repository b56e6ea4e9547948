/*
 * Paints a checkable round button filled with one colour. The checked state adds a ring and a
 * tick, whose layout follows the ring style given at construction.
 */
#include "color_swatch.h"

#include "life_icons.h"
#include "theme/theme_controller.h"

#include <QPainter>

ColorSwatch::ColorSwatch(qint64 argb, int size, Ring ring, QWidget* parent)
    : QAbstractButton(parent), m_color(QColor::fromRgba(QRgb(argb))), m_ring(ring)
{
    setCheckable(true);
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_color.name());
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 3 px inset leaves room for the outer ring: its 2.5 px pen runs 1.25 px inside the widget
    // and so covers 0 to 2.5 px, half a pixel short of the fill.
    const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(circle);
    if (!isChecked())
        return;
    p.setPen(QPen(currentTheme().scheme.onSurface, 2.5));
    p.setBrush(Qt::NoBrush);
    if (m_ring == Ring::around) {
        p.drawEllipse(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25));
        LifeIcons::paint(p, LifeIcon::check, circle.adjusted(6, 6, -6, -6), Qt::white);
        return;
    }
    // Half the pen width inwards, so the stroke's outer side meets the edge of the disc.
    p.drawEllipse(circle.adjusted(1.25, 1.25, -1.25, -1.25));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = circle.center();
    p.drawPolyline(QPolygonF{c + QPointF(-6, 0.5), c + QPointF(-2, 4.5), c + QPointF(6, -4)});
}
