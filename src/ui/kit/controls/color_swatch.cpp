/*
 * Paints a checkable colour disc with one of two marks for the chosen state, and gives colours a
 * spoken name. The constructor sets that name once as the accessible name, since the swatch's
 * colour does not change later.
 */
#include "color_swatch.h"

#include "kit/icons/life_icons.h"
#include "theme/theme_controller.h"

#include <QPainter>

ColorSwatch::ColorSwatch(qint64 argb, int size, Ring ring, QWidget* parent)
    : QAbstractButton(parent), m_color(QColor::fromRgba(QRgb(argb))), m_ring(ring)
{
    setCheckable(true);
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(colorNameOf(m_color));
}

QString colorNameOf(const QColor& color)
{
    const QColor hsl = color.toHsl();
    const int hue = hsl.hslHue();
    // Qt reports hue -1 for colours without one; nearly grey colours are also named by lightness,
    // as their hue is hardly visible.
    if (hue < 0 || hsl.hslSaturationF() < 0.12) {
        if (hsl.lightnessF() > 0.85)
            return QStringLiteral("白色");
        return hsl.lightnessF() < 0.15 ? QStringLiteral("黑色") : QStringLiteral("灰色");
    }
    // Hue bands wide enough that the palettes' neighbours get different names.
    struct Band {
        int below;
        const char16_t* name;
    };
    static constexpr Band bands[] = {{15, u"红色"},  {40, u"橙色"},  {70, u"黄色"},  {165, u"绿色"},
                                     {200, u"青色"}, {255, u"蓝色"}, {300, u"紫色"}, {345, u"粉色"}};
    // The bands are upper bounds in rising order and the first match wins, so the order matters:
    // hue 120 passes 70 and stops below 165, green.
    for (const Band& band : bands) {
        if (hue < band.below)
            return QString::fromUtf16(band.name);
    }
    // Hues from 345 to 359 wrap round to red.
    return QStringLiteral("红色");
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(circle);
    if (!isChecked())
        return;
    p.setPen(QPen(currentTheme().scheme.onSurface, 2.5));
    p.setBrush(Qt::NoBrush);
    if (m_ring == Ring::around) {
        // Inset by half the 2.5 pen, the ring covers 0 to 2.5 from the border, which leaves a gap
        // of 0.5 to the disc at 3.
        p.drawEllipse(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25));
        LifeIcons::paint(p, LifeIcon::check, circle.adjusted(6, 6, -6, -6), Qt::white);
        return;
    }
    p.drawEllipse(circle.adjusted(1.25, 1.25, -1.25, -1.25));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = circle.center();
    p.drawPolyline(QPolygonF{c + QPointF(-6, 0.5), c + QPointF(-2, 4.5), c + QPointF(6, -4)});
}
