/*
 * Computes the burst purely from t, the colours and the card width, so painting needs no state
 * kept between frames.
 */
#include "checkin_burst.h"

#include "theme/curves.h"

#include <QPainter>
#include <cmath>
#include <numbers>

QList<BurstDot> BurstPainter::dots(double cardWidth) const
{
    QList<BurstDot> out;
    if (!(t > 0 && t < 1) || colors.size() < 3)
        return out;
    const double spread = curves::easeOutCubic(t);
    const double fade = 1 - curves::easeIn(t);
    for (int i = 0; i < kDots; ++i) {
        const int ring = i % 3;
        // Dots sit 20° apart, but the alternating offsets of 0.12 and -0.08 rad pull them into
        // pairs: the gaps are about 8.5° and 31.5° in turn.
        const double angle = double(i) / kDots * 2 * std::numbers::pi + (i % 2 == 0 ? 0.12 : -0.08);
        // As the spread nears 1, the three rings approach 56, 74 and 92 px from the origin.
        const double distance = (56 + 18 * ring) * spread;
        QColor color = colors.at(i % 3);
        color.setAlphaF(float(color.alphaF() * fade));
        out.append({QPointF(cardWidth / 2 + std::cos(angle) * distance, kOriginY + std::sin(angle) * distance),
                    (ring == 0 ? 4.0 : 3.0) * (1 - 0.5 * t), color});
    }
    return out;
}

void BurstPainter::paint(QPainter& p, double cardWidth) const
{
    const QList<BurstDot> all = dots(cardWidth);
    if (all.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const BurstDot& dot : all) {
        p.setBrush(dot.color);
        p.drawEllipse(dot.centre, dot.radius, dot.radius);
    }
    p.restore();
}
