/*
 * Draws a section title with a small skin-dependent ornament before it. ornamentPainter() settles
 * kind and colours from the theme, the page accent and the header's own settings; size hints,
 * title position and painting all use its result, so they agree on the room the ornament takes.
 * Painting renders the mark on a canvas larger than itself, centres that canvas on the mark's
 * spot, then draws the elided title beside it. A theme change or a setter that affects the size
 * goes through refresh().
 */
#include "section_header.h"

#include "kit/paint/page_flavor.h"
#include "theme/theme_controller.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace {
constexpr double kGapSectionHeader = 8;
constexpr double kTapeTurn = -0.3; // radians, counter-clockwise
} // namespace

QPainterPath TapePainter::outline(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    // Runs clockwise from the top left. The tears on the short sides go in by fixed pixels at
    // fractions of the height: for 20 x 11 the right side swings between x = 20 and 18.24.
    const QPointF points[] = {{2.2, 0},      {w - 2.2, 0},        {w, 0.18 * h}, {w - 1.54, 0.38 * h},
                              {w, 0.6 * h},  {w - 1.76, 0.8 * h}, {w - 0.44, h}, {1.32, h},
                              {0, 0.78 * h}, {1.76, 0.55 * h},    {0, 0.34 * h}, {1.54, 0.16 * h}};
    QPainterPath path;
    path.moveTo(points[0]);
    for (size_t i = 1; i < std::size(points); ++i)
        path.lineTo(points[i]);
    path.closeSubpath();
    return path;
}

void TapePainter::paint(QPainter& p, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const QPainterPath strip = outline(size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(strip, withAlpha(paper, 0.88));
    p.fillPath(strip, withAlpha(ink, 0.1));
    p.setClipPath(strip, Qt::IntersectClip);
    QPainterPath shine;
    // A slanted band, at width 20 from 6 to 9.2 at the top and from 1.6 to 4.8 at the bottom. It
    // starts and ends a pixel outside the strip, so the clip hides its own short edges.
    shine.moveTo(0.3 * w, -1);
    shine.lineTo(0.46 * w, -1);
    shine.lineTo(0.24 * w, h + 1);
    shine.lineTo(0.08 * w, h + 1);
    shine.closeSubpath();
    p.fillPath(shine, withAlpha(Qt::white, 0.35));
    p.restore();
}

QSizeF SectionOrnamentPainter::markSize(SectionHeaderOrnament ornament)
{
    switch (ornament) {
    case SectionHeaderOrnament::none:
        return {0, 0};
    case SectionHeaderOrnament::inkBar:
        return {3.5, 14};
    case SectionHeaderOrnament::candyDot:
        return {9, 9};
    case SectionHeaderOrnament::glowDot:
        return {8, 8};
    case SectionHeaderOrnament::tape:
        return {20, 11};
    }
    return {0, 0};
}

double SectionOrnamentPainter::leadingRoom(SectionHeaderOrnament ornament)
{
    return ornament == SectionHeaderOrnament::glowDot ? 6 : 0;
}

void SectionOrnamentPainter::paint(QPainter& p, QSizeF size) const
{
    const QSizeF mark = markSize(ornament);
    // The size passed in is the canvas, not the mark: an ink bar 3.5 wide on a canvas of 28 starts
    // at x = 12.25.
    const QRectF box(QPointF((size.width() - mark.width()) / 2, (size.height() - mark.height()) / 2), mark);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (ornament) {
    case SectionHeaderOrnament::none:
        break;
    case SectionHeaderOrnament::inkBar:
        p.setBrush(withAlpha(color, 0.9));
        p.drawRoundedRect(box, 1, 1);
        break;
    case SectionHeaderOrnament::candyDot:
        p.setBrush(color);
        p.drawEllipse(box);
        break;
    case SectionHeaderOrnament::glowDot: {
        // Shadow: spread 1 around the dot, blur radius 6.
        QPainterPath halo;
        halo.addEllipse(box.adjusted(-1, -1, 1, 1));
        fillBlurred(p, halo, withAlpha(color, 0.7), blurRadiusToSigma(6));
        p.setBrush(color);
        p.drawEllipse(box);
        break;
    }
    case SectionHeaderOrnament::tape:
        p.translate(box.center());
        // rotate() takes degrees, about -17.2 here, and turns about the origin, so the origin is
        // moved to the centre first and back by half the mark afterwards.
        p.rotate(kTapeTurn * 180 / std::numbers::pi);
        p.translate(-mark.width() / 2, -mark.height() / 2);
        TapePainter{color, paper}.paint(p, mark);
        break;
    }
    p.restore();
}

SectionHeader::SectionHeader(const QString& title, QWidget* parent) : QWidget(parent), m_title(title)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SectionHeader::refresh);
}

void SectionHeader::setTitle(const QString& title)
{
    m_title = title;
    refresh();
}

void SectionHeader::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void SectionHeader::setInsets(const QMargins& insets)
{
    m_insets = insets;
    refresh();
}

void SectionHeader::setShowOrnament(bool show)
{
    m_showOrnament = show;
    refresh();
}

void SectionHeader::refresh()
{
    // The title, the insets and the skin's ornament all enter sizeHint(), so the layout has to ask
    // again besides the repaint. setColor() changes no size and skips this.
    updateGeometry();
    update();
}

SectionOrnamentPainter SectionHeader::ornamentPainter() const
{
    const AppThemeData& theme = currentTheme();
    const ColorScheme& s = theme.scheme;
    SectionOrnamentPainter o;
    o.ornament = m_showOrnament ? AppSkinStyle::of(theme).ornament : SectionHeaderOrnament::none;
    const std::optional<QColor> accent = pageAccentOf(this, s);
    // Order of choice: the colour set on this header, then the page accent, then the theme's
    // colour for that ornament.
    const auto pick = [&](const QColor& fallback) { return m_color.isValid() ? m_color : accent.value_or(fallback); };
    switch (o.ornament) {
    case SectionHeaderOrnament::none:
        break;
    case SectionHeaderOrnament::inkBar:
        // The ink bar ignores the page accent.
        o.color = m_color.isValid() ? m_color : s.tertiary;
        break;
    case SectionHeaderOrnament::candyDot:
        o.color = pick(s.primary);
        break;
    case SectionHeaderOrnament::glowDot:
        o.color = pick(s.tertiary);
        break;
    case SectionHeaderOrnament::tape:
        o.color = pick(s.onSecondaryContainer);
        o.paper = s.secondaryContainer;
        break;
    }
    return o;
}

QColor SectionHeader::titleColor() const
{
    return m_color.isValid() ? m_color : currentTheme().scheme.onSurface;
}

QFont SectionHeader::titleFont() const
{
    return currentTheme().text.titleMedium.font();
}

double SectionHeader::titleLeft() const
{
    const SectionHeaderOrnament ornament = ornamentPainter().ornament;
    const QSizeF mark = SectionOrnamentPainter::markSize(ornament);
    if (mark.width() <= 0)
        return m_insets.left();
    // With no left inset, a glow dot gives 6 + 8 + 8 = 22 and a candy dot 0 + 9 + 8 = 17. Without
    // a mark the gap goes too.
    return m_insets.left() + SectionOrnamentPainter::leadingRoom(ornament) + mark.width() + kGapSectionHeader;
}

QString SectionHeader::shownTitle() const
{
    // The same width as the text box in paintEvent(); it turns negative in a very narrow header,
    // hence the clamp below.
    const double room = width() - m_insets.right() - titleLeft();
    return QFontMetricsF(titleFont()).elidedText(m_title, Qt::ElideRight, std::max(0.0, room));
}

QSize SectionHeader::sizeHint() const
{
    const QFontMetricsF fm(titleFont());
    const double lineHeight = currentTheme().text.titleMedium.lineHeightPx();
    const double markHeight = SectionOrnamentPainter::markSize(ornamentPainter().ornament).height();
    const double w = titleLeft() + fm.horizontalAdvance(m_title) + m_insets.right();
    const double h = std::max(lineHeight, markHeight) + m_insets.top() + m_insets.bottom();
    // The extra pixel makes up for rounding, so that a header given its hint does not elide its
    // title.
    return {int(std::ceil(w)) + 1, int(std::ceil(h))};
}

QSize SectionHeader::minimumSizeHint() const
{
    // Leaves the title no width, so a layout may shrink the header down to its ornament and
    // insets.
    return {int(std::ceil(titleLeft())) + m_insets.right(), sizeHint().height()};
}

void SectionHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF row = QRectF(rect()).marginsRemoved(QMarginsF(m_insets));
    const SectionOrnamentPainter ornament = ornamentPainter();
    const QSizeF mark = SectionOrnamentPainter::markSize(ornament.ornament);
    if (mark.width() > 0) {
        const double b = SectionOrnamentPainter::kBleed;
        // An ink bar of 3.5 x 14 gets 28 x 38: kBleed on every side, rounded up to whole pixels.
        const QSize canvas(int(std::ceil(mark.width() + 2 * b)), int(std::ceil(mark.height() + 2 * b)));
        const double markLeft = row.left() + SectionOrnamentPainter::leadingRoom(ornament.ornament);
        const QPointF centre(markLeft + mark.width() / 2, row.center().y());
        // The mark is centred on its canvas, so the bleed cancels out: for that ink bar with no
        // left inset the canvas starts at -12.25 and the bar itself at 0.
        p.drawPixmap(centre - QPointF(canvas.width() / 2.0, canvas.height() / 2.0),
                     m_layer.pixmap(ornament, canvas, devicePixelRatioF()));
    }
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(titleFont());
    p.setPen(titleColor());
    const QRectF textBox(titleLeft(), row.top(), std::max(0.0, row.right() - titleLeft()), row.height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
}
