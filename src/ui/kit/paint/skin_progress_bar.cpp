/*
 * Draws a progress bar in the skin's flavour, with a plain rounded form on request. paintEvent
 * gathers everything that affects the look into a ProgressPainter and asks m_layer for a pixmap of
 * it, which it then places in the widget. Whatever alters the look must therefore be a field of
 * the painter, or be covered by the layer's size or ratio. Setters that can change the bar's
 * height go through refresh, the others only repaint.
 */
#include "skin_progress_bar.h"

#include "page_flavor.h"
#include "theme/theme_controller.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kGlowSigma = 4;
constexpr double kGlowBleed = 10; // 2.5 sigma: what the halo leaves beyond it does not show

// A width of zero or less gives an empty path, which fills nothing.
QPainterPath barPath(double top, double width, double height, double radius)
{
    QPainterPath path;
    if (width > 0)
        path.addRoundedRect(QRectF(0, top, width, height), radius, radius);
    return path;
}

} // namespace

int ProgressPainter::stitchCount(double width)
{
    // Converting an infinite or NaN value to int is undefined, so those widths stop here. Below,
    // the 4 is the gap between stitches (13 - 9), which the last one does not need: width 100
    // gives 104 / 13 = 8 stitches, the last from 91 to 100, while width 99 gives 7.
    if (!std::isfinite(width))
        return 0;
    return std::max(0, int(std::floor((width + 4) / kStitchPitch)));
}

QList<ProgressPainter::Stitch> ProgressPainter::stitches(double width, double height, double value)
{
    const int n = stitchCount(width);
    // Rounded to the nearest stitch, so the ends can look reached early: of 8 stitches, 0.05 fills
    // none (0.4) and 0.97 fills all (7.76).
    const int filled = int(std::lround(n * clampValue(value)));
    QList<Stitch> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append({QRectF(kStitchPitch * i, 0.2 * height, kStitchWidth, 0.6 * height), i < filled});
    return out;
}

double ProgressPainter::clampValue(double value)
{
    // Tested first because std::clamp would hand a NaN straight back.
    if (std::isnan(value))
        return 1;
    return std::clamp(value, 0.0, 1.0);
}

double ProgressPainter::defaultHeight(ProgressFlavor flavor)
{
    switch (flavor) {
    case ProgressFlavor::rounded:
    case ProgressFlavor::brush:
        return 5;
    case ProgressFlavor::jelly:
        return 10;
    case ProgressFlavor::glow:
    case ProgressFlavor::stitch:
        return 6;
    }
    return 5;
}

void ProgressPainter::paint(QPainter& p, QSizeF size) const
{
    const double w = size.width();
    // The canvas includes the halo's room on both sides: a glow canvas 26 high with an inset of 10
    // leaves a bar of 6.
    const double h = size.height() - 2 * inset;
    const double top = inset;
    const double v = clampValue(value);
    // Leaves before save(), so save and restore stay paired.
    if (w <= 0 || h <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (flavor) {
    case ProgressFlavor::rounded:
        p.fillPath(barPath(top, w, h, h / 2), track);
        if (v > 0)
            p.fillPath(barPath(top, w * v, h, h / 2), fill);
        break;
    case ProgressFlavor::brush: {
        // The track is a thin band in the middle two fifths of the height. The stroke over it has
        // the full height and fades to a quarter of its opacity in its last tenth.
        p.fillRect(QRectF(0, top + 0.3 * h, w, 0.4 * h), withAlpha(track, 0.7));
        if (v > 0) {
            const QRectF stroke(0, top, w * v, h);
            QLinearGradient g(stroke.topLeft(), stroke.topRight());
            g.setColorAt(0, fill);
            g.setColorAt(0.9, fill);
            g.setColorAt(1, withAlpha(fill, 0.25));
            p.fillRect(stroke, g);
        }
        break;
    }
    case ProgressFlavor::jelly: {
        p.fillPath(barPath(top, w, h, h / 2), track);
        if (v > 0) {
            // Never narrower than one height, so even a sliver shows as a whole pill.
            const double f = std::clamp(w * v, std::min(h, w), w);
            p.fillPath(barPath(top, f, h, h / 2), fill);
            // The shine stays 0.3 h away from each end. A pill 10 wide and 10 high gets one from 3
            // to 7; where the widget is narrower than 0.6 h nothing is left and it is skipped.
            const double highlight = f - 0.6 * h;
            if (highlight > 0) {
                QPainterPath shine;
                shine.addRoundedRect(QRectF(0.3 * h, top + 0.18 * h, highlight, 0.28 * h), 0.14 * h, 0.14 * h);
                p.fillPath(shine, withAlpha(Qt::white, 0.35));
            }
        }
        break;
    }
    case ProgressFlavor::glow:
        p.fillPath(barPath(top, w, h, h / 2), withAlpha(track, 0.8));
        if (v > 0) {
            const QPainterPath bar = barPath(top, w * v, h, h / 2);
            // The halo goes down first so that the sharp bar covers its middle.
            fillBlurred(p, bar, withAlpha(fill, 0.55), kGlowSigma);
            p.fillPath(bar, fill);
        }
        break;
    case ProgressFlavor::stitch:
        for (const Stitch& s : stitches(w, h, v)) {
            QPainterPath stitch;
            // Stitches are laid out from zero, so the inset is added here.
            stitch.addRoundedRect(s.rect.translated(0, top), 2, 2);
            p.fillPath(stitch, s.filled ? fill : track);
        }
        break;
    }
    p.restore();
}

SkinProgressBar::SkinProgressBar(double value, QWidget* parent) : QWidget(parent), m_value(value)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SkinProgressBar::refresh);
}

void SkinProgressBar::setValue(double value)
{
    // Kept as given, so value() returns exactly what was set; clamping happens in currentPainter.
    m_value = value;
    update();
}

void SkinProgressBar::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void SkinProgressBar::setPlain(bool plain)
{
    m_plain = plain;
    refresh();
}

void SkinProgressBar::setBarHeight(std::optional<double> height)
{
    m_height = height;
    refresh();
}

void SkinProgressBar::refresh()
{
    // The vertical policy is Fixed, so a new flavour needs a new size hint: going from rounded to
    // glow takes the default height from 5 to 26.
    updateGeometry();
    update();
}

ProgressFlavor SkinProgressBar::flavor() const
{
    return m_plain ? ProgressFlavor::rounded : AppSkinStyle::of(currentTheme()).progressFlavor;
}

double SkinProgressBar::barHeight() const
{
    return m_height ? *m_height : ProgressPainter::defaultHeight(flavor());
}

double SkinProgressBar::bleed() const
{
    // A widget cannot paint outside itself: the glow's halo gets room above and below the bar.
    return flavor() == ProgressFlavor::glow ? kGlowBleed : 0;
}

ProgressPainter SkinProgressBar::currentPainter() const
{
    const ColorScheme& scheme = currentTheme().scheme;
    QColor fill = m_color;
    if (!fill.isValid())
        fill = pageAccentOf(this, scheme).value_or(scheme.primary);
    // Filled by position, so the order must follow the fields of ProgressPainter.
    return {flavor(), ProgressPainter::clampValue(m_value), fill, scheme.surfaceContainerHighest, bleed()};
}

QSize SkinProgressBar::sizeHint() const
{
    return {120, int(std::ceil(barHeight() + 2 * bleed()))};
}

QSize SkinProgressBar::minimumSizeHint() const
{
    // The width may shrink to nothing, but layouts are told not to squeeze the height.
    return {0, sizeHint().height()};
}

void SkinProgressBar::paintEvent(QPaintEvent*)
{
    const ProgressPainter painter = currentPainter();
    // The bar keeps its own height; spare widget height is shared above and below it.
    const double barH = barHeight();
    // A glow bar of 6 in a widget 40 high has 40 - 6 - 20 = 14 spare, so it starts 7 down. In a
    // widget that is too low, spare is 0 and the bottom is cut off.
    const double spare = std::max(0.0, height() - barH - 2 * painter.inset) / 2;
    QPainter p(this);
    // Built from the bar's height, not the widget's, so a taller widget moves the pixmap without
    // changing its size.
    const QSize layerSize(width(), int(std::ceil(barH + 2 * painter.inset)));
    p.drawPixmap(QPointF(0, std::floor(spare)), m_layer.pixmap(painter, layerSize, devicePixelRatioF()));
}
