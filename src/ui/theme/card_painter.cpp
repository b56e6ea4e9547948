#include "card_painter.h"

#include <QPainterPath>
#include <cmath>

double shadowMargin(const CardStyle& card)
{
    if (!card.shadowColor.isValid() || card.elevation <= 0)
        return 0;
    return card.hardShadow ? 2 : card.elevation * 1.2;
}

void paintSoftShadow(QPainter& p, const QRectF& rect, double radius, const QColor& color, double blur, QPointF offset)
{
    if (blur <= 0 || !color.isValid())
        return;
    p.save();
    p.setPen(Qt::NoPen);
    const int steps = std::max(4, int(std::ceil(blur)));
    const double baseAlpha = color.alphaF();
    for (int i = steps; i >= 1; --i) {
        const double spread = blur * i / steps;
        const double fade = 1.0 - double(i) / (steps + 1);
        QColor c = color;
        c.setAlphaF(float(baseAlpha * fade * fade * 2.2 / steps));
        p.setBrush(c);
        p.drawRoundedRect(rect.translated(offset).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                          radius + spread / 2, radius + spread / 2);
    }
    p.restore();
}

void paintCard(QPainter& p, const QRectF& rect, const CardStyle& card)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (card.shadowColor.isValid() && card.elevation > 0) {
        if (card.hardShadow) {
            p.setPen(Qt::NoPen);
            p.setBrush(card.shadowColor);
            p.drawRoundedRect(rect.translated(2, 2), card.radius, card.radius);
        } else {
            paintSoftShadow(p, rect, card.radius, card.shadowColor, card.elevation, QPointF(0, card.elevation * 0.4));
        }
    }
    const double w = card.outline.isValid() ? card.outlineWidth : 0;
    const QRectF inner = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setBrush(card.fill);
    if (w > 0)
        p.setPen(QPen(card.outline, w));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(inner, std::max(0.0, card.radius - w / 2), std::max(0.0, card.radius - w / 2));
    p.restore();
}
