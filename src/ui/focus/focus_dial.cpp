/*
 * Paints a progress ring and a row of dots that shows a count out of a total. The setters clamp
 * progress and counts, so the paint code can rely on their ranges.
 */
#include "focus_dial.h"

#include "theme/app_tokens.h"

#include <QPainter>
#include <algorithm>

FocusRing::FocusRing(QWidget* parent) : QWidget(parent) {}

void FocusRing::setValue(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void FocusRing::setStroke(double stroke)
{
    m_stroke = stroke;
    update();
}

void FocusRing::setColors(const QColor& track, const QColor& value)
{
    m_track = track;
    m_valueColor = value;
    update();
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // The pen is centred on the outline, so the box is inset by half a stroke: side 100 and stroke
    // 6 give a box of 94 starting 3 in.
    const QRectF box((width() - side) / 2 + m_stroke / 2, (height() - side) / 2 + m_stroke / 2, side - m_stroke,
                     side - m_stroke);
    QPen pen(m_track, m_stroke);
    p.setPen(pen);
    p.drawEllipse(box);
    // Stops here because round caps could leave a visible dot even for an empty arc.
    if (m_value <= 0)
        return;
    pen.setColor(m_valueColor);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Angles are in sixteenths of a degree, starting at twelve o'clock; negative spans run
    // clockwise, so 0.25 gives -1440, a quarter turn.
    p.drawArc(box, 90 * 16, -int(m_value * 360 * 16));
}

RoundDots::RoundDots(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RoundDots::setDots(int completed, int total, const QColor& color, double offAlpha)
{
    // The total comes first because it is the upper bound of the clamp, which must not be below 0.
    m_total = std::max(0, total);
    m_completed = std::clamp(completed, 0, m_total);
    m_color = color;
    m_offAlpha = offAlpha;
    updateGeometry();
    update();
}

void RoundDots::setGeometryOfDots(int size, int gap)
{
    m_size = size;
    m_gap = gap;
    updateGeometry();
    update();
}

QSize RoundDots::sizeHint() const
{
    // Four dots of 6 with gaps of 4 need 36; the zero case avoids a width of minus one gap.
    return {m_total > 0 ? m_total * m_size + (m_total - 1) * m_gap : 0, m_size};
}

void RoundDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double top = (height() - m_size) / 2.0;
    for (int i = 0; i < m_total; ++i) {
        p.setBrush(i < m_completed ? m_color : withAlpha(m_color, m_offAlpha));
        p.drawEllipse(QRectF(i * (m_size + m_gap), top, m_size, m_size));
    }
}
