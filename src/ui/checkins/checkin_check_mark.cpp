/*
 * Draws the check mark and works out its colours. A single progress value drives the whole
 * picture: ring, disc and tick are each derived from it, so a caller animates the mark by changing
 * that number and repainting. The widget builds a fresh painter for each paint event and so picks
 * up the ring colour of the current theme. Darkening a light goal colour is a separate step left
 * to the caller, since the widget paints with the colour it was given.
 */
#include "checkin_check_mark.h"

#include "theme/curves.h"
#include "theme/theme_controller.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Undoes the sRGB gamma of one 0 to 255 channel. Very dark values lie on a straight segment: 10
// gives 0.0392 / 12.92, about 0.003, while 11 already takes the power curve.
double linearChannel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A colour as it is stored: eight bits per channel.
QColor quantized(const QColor& color)
{
    return QColor::fromRgba(color.rgba());
}

} // namespace

// Only the low 32 bits count, so a negative value works too: -1 becomes opaque white. The alpha
// byte is kept, and a nonzero value without one is fully transparent.
QColor checkinGoalColor(qint64 colorValue)
{
    return colorValue != 0 ? QColor::fromRgba(quint32(colorValue)) : currentTheme().scheme.primary;
}

double checkinRelativeLuminance(const QColor& color)
{
    const QColor c = color.toRgb();
    return 0.2126 * linearChannel(c.red()) + 0.7152 * linearChannel(c.green()) + 0.0722 * linearChannel(c.blue());
}

QColor checkinSolidColor(const QColor& color)
{
    const QColor hsl = color.toHsl();
    // Qt reports a hue of -1 for greys; 0 can stand in because their saturation is 0.
    const double hue = std::max(0.0, double(hsl.hslHueF()));
    const double saturation = hsl.hslSaturationF();
    const double alpha = hsl.alphaF();
    double lightness = hsl.lightnessF();
    QColor current = color;
    // The rounded colour is what gets tested, while the lightness is carried on unrounded so that
    // errors do not add up. White is still too light at 0.60 and is returned at 0.56, after 11
    // steps. A twelfth step would be returned without another test.
    for (int step = 0; step < 12; ++step) {
        if (checkinRelativeLuminance(current) <= 0.3)
            return current;
        lightness = std::max(0.0, lightness - 0.04);
        current = quantized(QColor::fromHslF(float(hue), float(saturation), float(lightness), float(alpha)));
    }
    return current;
}

double CheckMarkPainter::discFraction(double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    return curves::easeOut(std::clamp(p / 0.55, 0.0, 1.0));
}

// The tick starts at 0.4, before the disc is full at 0.55, so the two overlap. At progress 0.5 the
// disc's easing receives 0.91 and the tick's 0.17.
double CheckMarkPainter::tickFraction(double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    return curves::easeInOut(std::clamp((p - 0.4) / 0.6, 0.0, 1.0));
}

// partialTick repeats these three points, so a change to the shape has to be made in both.
QPainterPath CheckMarkPainter::tickPath(QPointF c, double r)
{
    QPainterPath path(QPointF(c.x() - 0.42 * r, c.y() + 0.02 * r));
    path.lineTo(c.x() - 0.12 * r, c.y() + 0.32 * r);
    path.lineTo(c.x() + 0.45 * r, c.y() - 0.30 * r);
    return path;
}

// Walks k of the total length along the two strokes, which measure about 0.42 r and 0.84 r. With k
// = 0.5 that is 0.63 r: the whole short stroke and about a quarter of the long one. The checks
// against 0 avoid a division by zero for a mark of no size.
QPainterPath CheckMarkPainter::partialTick(QPointF c, double r, double k)
{
    const QPointF a(c.x() - 0.42 * r, c.y() + 0.02 * r);
    const QPointF b(c.x() - 0.12 * r, c.y() + 0.32 * r);
    const QPointF e(c.x() + 0.45 * r, c.y() - 0.30 * r);
    const double first = std::hypot(b.x() - a.x(), b.y() - a.y());
    const double second = std::hypot(e.x() - b.x(), e.y() - b.y());
    double remaining = std::clamp(k, 0.0, 1.0) * (first + second);
    QPainterPath path(a);
    if (remaining <= first) {
        path.lineTo(a + (b - a) * (first > 0 ? remaining / first : 0));
        return path;
    }
    path.lineTo(b);
    remaining -= first;
    path.lineTo(b + (e - b) * (second > 0 ? std::min(1.0, remaining / second) : 0));
    return path;
}

void CheckMarkPainter::paint(QPainter& p, const QSizeF& size) const
{
    const double pr = std::clamp(progress, 0.0, 1.0);
    const QPointF c(size.width() / 2, size.height() / 2);
    const double r = std::min(size.width(), size.height()) / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (pr < 1) {
        QColor ringColor = ring;
        ringColor.setAlphaF(float(ringColor.alphaF() * (1 - pr)));
        p.setPen(QPen(ringColor, 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and reaches 1 pixel beyond the ellipse, so the inset of 1.2 keeps the
        // ring from being cut at the edge.
        p.drawEllipse(c, r - 1.2, r - 1.2);
    }
    const double f = discFraction(pr);
    if (f > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(c, f * r, f * r);
    }
    const double k = tickFraction(pr);
    if (k > 0) {
        // The stroke grows with the mark but never gets thinner than 2: a 28-pixel mark has r = 14
        // and a stroke of 2.52.
        QPen pen(Qt::white, std::max(2.0, 0.18 * r));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(partialTick(c, r, k));
    }
    p.restore();
}

bool CheckMarkPainter::shouldRepaint(const CheckMarkPainter& old) const
{
    return old.progress != progress || old.fill != fill || old.ring != ring;
}

QColor checkMarkRingColor()
{
    const ColorScheme& s = currentTheme().scheme;
    return s.outline.isValid() ? s.outline : s.onSurface;
}

CheckinCheckMark::CheckinCheckMark(double progress, const QColor& color, double size, QWidget* parent)
    : QWidget(parent), m_progress(progress), m_color(color)
{
    // A fractional size is rounded up, so 27.5 gives a widget of 28 pixels.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void CheckinCheckMark::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

void CheckinCheckMark::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

CheckMarkPainter CheckinCheckMark::painter() const
{
    return {m_progress, m_color, checkMarkRingColor()};
}

void CheckinCheckMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    painter().paint(p, QSizeF(size()));
}
