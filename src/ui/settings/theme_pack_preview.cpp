/*
 * Paints a small sample page for a theme pack, so that packs can be compared without switching to
 * them. MiniPreviewPainter holds just a pack id and the brightness; paint looks up the pack,
 * derives its colour scheme and draws background, header row, card, button, stars and border in
 * that order. The helpers above it work on the same painter and may change its pen and brush, so
 * each step sets what it needs. MiniPreview is the widget around it, and asks for a fresh painter
 * value at each paint.
 */
#include "theme_pack_preview.h"

#include "kit/controls/section_header.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace {

constexpr double kBoxRadius = 12;
constexpr double kPad = 9;

void bar(QPainter& p, const QRectF& r, const QColor& c)
{
    // Filling a path leaves the painter's pen and brush alone. Qt limits a corner radius to half
    // the side, so a bar 4 high gets a vertical radius of 2, not 3.
    QPainterPath path;
    path.addRoundedRect(r, 3, 3);
    p.fillPath(path, c);
}

void roundedFill(QPainter& p, const QRectF& r, double radius, const QColor& c)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, c);
}

// The ornament mark of the header row, drawn at its left edge and centred on midY; returns its width.
double paintMiniOrnament(QPainter& p, SectionHeaderOrnament ornament, const ColorScheme& s, double x, double midY)
{
    switch (ornament) {
    case SectionHeaderOrnament::none:
        return 0;
    case SectionHeaderOrnament::inkBar:
        p.fillRect(QRectF(x, midY - 4.5, 2.5, 9), withAlpha(s.tertiary, 0.9));
        return 2.5;
    case SectionHeaderOrnament::candyDot:
        p.setPen(Qt::NoPen);
        p.setBrush(s.primary);
        p.drawEllipse(QPointF(x + 3.5, midY), 3.5, 3.5);
        return 7;
    case SectionHeaderOrnament::glowDot: {
        QPainterPath halo;
        halo.addEllipse(QPointF(x + 3, midY), 4, 4); // spread 1
        fillBlurred(p, halo, withAlpha(s.tertiary, 0.7), blurRadiusToSigma(4));
        p.setPen(Qt::NoPen);
        p.setBrush(s.tertiary);
        p.drawEllipse(QPointF(x + 3, midY), 3, 3);
        // The width counts the dot alone, 2 × 3; the halo spills past it and takes no room in the
        // row.
        return 6;
    }
    case SectionHeaderOrnament::tape:
        p.save();
        // Turns the 14 by 8 strip about its own centre: the origin moves to the centre, the axes
        // turn by -0.3 radians (about -17 degrees, as QPainter wants degrees), and the origin then
        // steps back to the strip's corner.
        p.translate(x + 7, midY);
        p.rotate(-0.3 * 180 / std::numbers::pi);
        p.translate(-7, -4);
        TapePainter{s.onSecondaryContainer, s.secondaryContainer}.paint(p, QSizeF(14, 8));
        p.restore();
        return 14;
    }
    return 0;
}

void paintMiniCard(QPainter& p, const QRectF& r, const SkinTokens& t, const ColorScheme& s, const QColor& cardColor)
{
    const bool dark = s.dark;
    // Radii from the pack are scaled by 0.6 to suit the miniature, so a card radius of 20 becomes
    // 12.
    const double radius = 0.6 * t.cardRadius;
    QColor fill = cardColor;
    QColor outline;
    double outlineWidth = 0;
    // Each face picks its fill and outline here, and the shape itself is drawn once after the
    // switch. Shadows are painted inside the switch because they must lie beneath that shape.
    switch (t.cardFace) {
    case CardFace::outlined:
        outline = dark ? s.outlineVariant : withAlpha(s.outlineVariant, 0.5);
        outlineWidth = t.cardBorderWidth;
        break;
    case CardFace::soft:
        if (dark) {
            outline = withAlpha(Qt::white, 0.07);
            outlineWidth = 1;
        } else {
            QPainterPath shadow;
            shadow.addRoundedRect(r.translated(0, 4), radius, radius);
            fillBlurred(p, shadow, withAlpha(s.primary, 0.22), blurRadiusToSigma(10));
        }
        break;
    case CardFace::glass:
        // Replaces the card colour with a translucent one, so the page background shows through
        // the card.
        fill = dark ? withAlpha(s.surfaceContainerHigh, 0.55) : withAlpha(Qt::white, 0.6);
        outline = withAlpha(Qt::white, dark ? 0.16 : 0.78);
        outlineWidth = 1;
        break;
    case CardFace::sticker:
        // A hard shadow: the same shape moved by 2, of which the card later covers all but a strip
        // at the right and bottom.
        roundedFill(p, r.translated(2, 2), radius,
                    dark ? withAlpha(Qt::black, 0.5) : withAlpha(QColor(0xFF4A3218), 0.3));
        outline = withAlpha(compositeOver(withAlpha(s.primary, 0.4), s.onSurface), dark ? 0.55 : 0.72);
        outlineWidth = 1.3;
        break;
    }
    // Insets the path by half the stroke so that the outline's outer edge meets r. With a width of
    // 1.3 and a radius of 12, the path moves in by 0.65 and its radius becomes 11.35.
    const QRectF inner = r.adjusted(outlineWidth / 2, outlineWidth / 2, -outlineWidth / 2, -outlineWidth / 2);
    p.setBrush(fill);
    p.setPen(outlineWidth > 0 ? QPen(outline, outlineWidth) : QPen(Qt::NoPen));
    p.drawRoundedRect(inner, std::max(0.0, radius - outlineWidth / 2), std::max(0.0, radius - outlineWidth / 2));

    const QRectF content = r.adjusted(8, 8, -8, -8);
    bar(p, QRectF(content.left(), content.top(), 56, 6), withAlpha(s.onSurface, 0.8));
    bar(p, QRectF(content.left(), content.top() + 11, 40, 5), withAlpha(s.onSurfaceVariant, 0.55));
    const QRectF chip(content.left(), content.bottom() - 10, 32, 10);
    // The second text line ends 16 below the content top, so the chip is left out when it would
    // overlap it. With 8 of padding on both sides and a chip 10 high, the card must be at least 42
    // high.
    if (chip.top() >= content.top() + 16) {
        roundedFill(p, chip, 0.6 * 0.5 * t.chipRadius, s.primaryContainer);
        bar(p, QRectF(chip.left() + 6, chip.top() + 3, 20, 4), s.onPrimaryContainer);
    }
}

} // namespace

QList<TextureDot> MiniPreviewPainter::stars(QSizeF size)
{
    const double w = std::max(0.0, size.width());
    const double h = std::max(0.0, size.height());
    // The fixed seed gives the same stars at each paint, and a resize only stretches their
    // positions. Every value is drawn in its own statement, in a fixed order, since reordering the
    // draws would change the whole pattern.
    SeededRandom rng(kStarSeed);
    QList<TextureDot> out;
    for (int i = 0; i < kStarCount; ++i) {
        const double x = rng.uniform() * w;
        const double y1 = rng.uniform();
        const double y2 = rng.uniform();
        const double radius = 0.5 + 0.7 * rng.uniform();
        const double alpha = 0.3 + 0.4 * rng.uniform();
        // Multiplying two draws crowds the stars towards the top, and the factor 0.5 keeps them in
        // the upper half. For draws of 0.5 and 0.5 and a height of 100, y is 12.5.
        out.append({QPointF(x, y1 * y2 * h * 0.5), radius, alpha});
    }
    return out;
}

bool MiniPreviewPainter::drawsStars() const
{
    return dark && ThemePack::byId(packId).skin.auroraNight;
}

void MiniPreviewPainter::paint(QPainter& p, QSizeF size) const
{
    const ThemePack& pack = ThemePack::byId(packId);
    const SkinTokens& t = pack.skin;
    const ColorScheme s = ColorScheme::fromArgb(AppTheme::schemeOf(pack, dark));
    // A pack may bring its own page colour for either brightness; otherwise a surface colour of
    // its scheme is used, one that differs in role from the card colour chosen below.
    QColor page;
    if (dark)
        page = t.darkBackground ? QColor::fromRgba(*t.darkBackground) : s.surface;
    else
        page = t.lightBackground ? QColor::fromRgba(*t.lightBackground) : s.surfaceContainerLow;
    const QColor cardColor = dark ? s.surfaceContainerHigh : s.surface;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outer;
    outer.addRoundedRect(box, kBoxRadius, kBoxRadius);
    if (t.backgroundKind == SkinBackgroundKind::gradient) {
        const auto colors = AppSkinStyle::fromSkin(t).backgroundGradient(s, page);
        // The gradient runs from the middle of the top edge to the bottom right corner, with the
        // second colour halfway.
        QLinearGradient g(QPointF(box.center().x(), box.top()), box.bottomRight());
        g.setColorAt(0, colors[0]);
        g.setColorAt(0.5, colors[1]);
        g.setColorAt(1, colors[2]);
        p.fillPath(outer, g);
    } else {
        p.fillPath(outer, page);
    }

    const QRectF inside = QRectF(QPointF(0, 0), size).adjusted(kPad, kPad, -kPad, -kPad);
    // Header row, 10 tall (the dot's diameter), everything centred on its middle.
    const double midY = inside.top() + 5;
    double x = inside.left();
    const double mark = paintMiniOrnament(p, t.ornament, s, x, midY);
    // The gap of 4 is added only after a mark, so without an ornament the title bar starts at the
    // left edge. An ink bar moves it by 2.5 + 4 = 6.5.
    if (mark > 0)
        x += mark + 4;
    bar(p, QRectF(x, midY - 3.5, 30, 7), withAlpha(s.onSurface, 0.85));
    p.setPen(Qt::NoPen);
    p.setBrush(s.primary);
    p.drawEllipse(QPointF(inside.right() - 5, midY), 5, 5);

    const double buttonHeight = 14;
    // The card takes what the header, two gaps of 8 and the button leave over: a preview 150 high
    // has 132 inside its padding and 92 for the card. Too little room gives 0, not a negative
    // height.
    const QRectF card(inside.left(), inside.top() + 10 + 8, inside.width(),
                      std::max(0.0, inside.height() - 10 - 8 - 8 - buttonHeight));
    paintMiniCard(p, card, t, s, cardColor);

    const QRectF button(inside.left(), inside.bottom() - buttonHeight, 44, buttonHeight);
    const double buttonRadius = t.pillButtons ? buttonHeight / 2 : 0.6 * t.buttonRadius;
    // The cap at half the height keeps large radii in shape: a button radius of 16 scales to 9.6
    // and is cut to 7, the same as a pill.
    roundedFill(p, button, std::min(buttonRadius, buttonHeight / 2), s.primary);
    bar(p, QRectF(button.left() + 10, button.top() + 5, 24, 4), s.onPrimary);

    if (drawsStars()) {
        // Stars come after the card, so they may lie on top of it; the clip keeps them inside the
        // rounded corners.
        p.setClipPath(outer);
        p.setPen(Qt::NoPen);
        for (const TextureDot& star : stars(size)) {
            p.setBrush(withAlpha(Qt::white, star.alpha));
            p.drawEllipse(star.centre, star.radius, star.radius);
        }
    }
    // The border is stroked without the clip, which would cut away the outer half of its line. The
    // final restore gives the caller its own clip, pen and brush back.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(s.outlineVariant, 0.5), 1));
    p.drawPath(outer);
    p.restore();
}

MiniPreview::MiniPreview(const ThemePack& pack, QWidget* parent) : QWidget(parent), m_packId(pack.id)
{
    // A repaint is enough on a theme change, because paintEvent reads the brightness again through
    // currentPainter.
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

MiniPreviewPainter MiniPreview::currentPainter() const
{
    return {m_packId, currentTheme().isDark()};
}

void MiniPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_layer.pixmap(currentPainter(), size(), devicePixelRatioF()));
}
