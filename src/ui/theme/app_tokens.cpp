/*
 * Supplies the colours, corner radii and skin settings the UI derives from a theme, on top of a
 * few colour helpers. Each token set follows one path: a fixed table or fromSkin produces it, of()
 * takes it from the theme or falls back to a default set, and lerp() gives a state between two
 * sets, returning its own set when the other is null. No state is kept, so every result is a fresh
 * value.
 */
#include "app_tokens.h"

#include "app_theme.h"

#include <cmath>

QString styleSheetColor(const QColor& c)
{
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QColor withAlpha(const QColor& c, double alpha)
{
    QColor r = c;
    // The given alpha replaces the colour's own rather than scaling it, and is pinned first
    // because QColor accepts only 0 to 1.
    r.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return r;
}

QColor compositeOver(const QColor& top, const QColor& base)
{
    const double ta = top.alphaF();
    const double ba = base.alphaF();
    // Alpha 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, and each channel becomes (0.5 * top + 0.25
    // * base) / 0.75. Over an opaque base the result stays opaque.
    const double outA = ta + ba * (1 - ta);
    // Two fully transparent colours would make channel divide by zero.
    if (outA <= 0)
        return QColor(0, 0, 0, 0);
    const auto channel = [&](double t, double b) { return (t * ta + b * ba * (1 - ta)) / outA; };
    return QColor::fromRgbF(float(channel(top.redF(), base.redF())), float(channel(top.greenF(), base.greenF())),
                            float(channel(top.blueF(), base.blueF())), float(outA));
}

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    // Rounds to the nearest step: 10 to 20 at t = 0.25 is 12.5, stored as 13. Keep t within 0 to
    // 1, since a channel outside 0 to 255 makes the QColor invalid.
    const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

AppSemanticColors AppSemanticColors::light()
{
    // Filled by position: each trio runs colour, on-container, container, so two swapped entries
    // still compile.
    return {QColor(0xFF2E9E52), QColor(0xFF0E5227), QColor(0xFFDCF3E1), QColor(0xFFB97D0A), QColor(0xFF5F4200),
            QColor(0xFFFCEFD4), QColor(0xFF4F5BD5), QColor(0xFF272F7E), QColor(0xFFE3E5FB)};
}

AppSemanticColors AppSemanticColors::dark()
{
    return {QColor(0xFF7CD99A), QColor(0xFFC4EFCF), QColor(0xFF15391F), QColor(0xFFEDC15D), QColor(0xFFF7E1AE),
            QColor(0xFF43350D), QColor(0xFFA9B2F5), QColor(0xFFDDE0FC), QColor(0xFF232B57)};
}

AppSemanticColors AppSemanticColors::of(const AppThemeData& theme)
{
    if (theme.semantic)
        return *theme.semantic;
    return theme.scheme.dark ? dark() : light();
}

AppSemanticColors AppSemanticColors::lerp(const AppSemanticColors* other, double t) const
{
    if (!other)
        return *this;
    return {lerpColor(success, other->success, t),
            lerpColor(onSuccessContainer, other->onSuccessContainer, t),
            lerpColor(successContainer, other->successContainer, t),
            lerpColor(warning, other->warning, t),
            lerpColor(onWarningContainer, other->onWarningContainer, t),
            lerpColor(warningContainer, other->warningContainer, t),
            lerpColor(info, other->info, t),
            lerpColor(onInfoContainer, other->onInfoContainer, t),
            lerpColor(infoContainer, other->infoContainer, t)};
}

AppShapes AppShapes::fromSkin(const SkinTokens& tokens)
{
    // The tokens have no field for xs, so it is half the button radius: the default tokens give 6,
    // 12, 16, 24, 28, equal to the defaults of AppShapes.
    return {tokens.buttonRadius / 2, tokens.buttonRadius, tokens.cardRadius, tokens.dialogRadius, tokens.sheetRadius};
}

AppShapes AppShapes::of(const AppThemeData& theme)
{
    return theme.shapes ? *theme.shapes : AppShapes{};
}

AppShapes AppShapes::lerp(const AppShapes* other, double t) const
{
    if (!other)
        return *this;
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(xs, other->xs), mix(sm, other->sm), mix(md, other->md), mix(lg, other->lg), mix(xl, other->xl)};
}

AppSkinStyle AppSkinStyle::fromSkin(const SkinTokens& tokens)
{
    return {tokens.backgroundKind,        tokens.ornament,   tokens.progressFlavor, tokens.gradientAccentAlpha,
            tokens.gradientTertiaryAlpha, tokens.auroraNight};
}

AppSkinStyle AppSkinStyle::of(const AppThemeData& theme)
{
    return theme.skin ? *theme.skin : AppSkinStyle{};
}

AppSkinStyle AppSkinStyle::lerp(const AppSkinStyle* other, double t) const
{
    if (!other || t < 0.5)
        return *this;
    // A t of exactly 0.5 already lands here.
    return *other;
}

std::array<QColor, 3> AppSkinStyle::backgroundGradient(const ColorScheme& scheme, const QColor& base,
                                                       const QColor& accent) const
{
    // The default accent is an invalid QColor, which selects the scheme's primary.
    const QColor a = accent.isValid() ? accent : scheme.primary;
    return {base, compositeOver(withAlpha(a, gradientAccentAlpha), base),
            compositeOver(withAlpha(scheme.tertiary, gradientTertiaryAlpha), base)};
}

TextStyle AppTextRoles::bodyStrong(const TextTheme& text)
{
    TextStyle s = text.bodyLarge;
    s.weight = 500;
    return s;
}
