#pragma once

#include "skin_tokens.h"

#include <QColor>
#include <QString>

struct ColorScheme;
struct TextStyle;
struct TextTheme;
struct AppThemeData;

// Success, warning and info colours; the same for every pack, one set per brightness.
struct AppSemanticColors {
    QColor success, onSuccessContainer, successContainer;
    QColor warning, onWarningContainer, warningContainer;
    QColor info, onInfoContainer, infoContainer;

    static AppSemanticColors light();
    static AppSemanticColors dark();
    // The theme's set, else the set of the scheme's brightness.
    static AppSemanticColors of(const AppThemeData& theme);
    AppSemanticColors lerp(const AppSemanticColors* other, double t) const;
    bool operator==(const AppSemanticColors&) const = default;
};

// Five corner radii of the pack.
struct AppShapes {
    double xs = 6, sm = 12, md = 16, lg = 24, xl = 28;

    static AppShapes fromSkin(const SkinTokens& tokens);
    static AppShapes of(const AppThemeData& theme);
    AppShapes lerp(const AppShapes* other, double t) const;
    bool operator==(const AppShapes&) const = default;
};

// What the skin painters need of the pack.
struct AppSkinStyle {
    SkinBackgroundKind backgroundKind = SkinBackgroundKind::plain;
    SectionHeaderOrnament ornament = SectionHeaderOrnament::none;
    ProgressFlavor progressFlavor = ProgressFlavor::rounded;
    double gradientAccentAlpha = 0.18;
    double gradientTertiaryAlpha = 0.13;
    bool auroraNight = false;

    static AppSkinStyle fromSkin(const SkinTokens& tokens);
    static AppSkinStyle of(const AppThemeData& theme);
    // The skin does not blend: it switches to the other style at the midpoint.
    AppSkinStyle lerp(const AppSkinStyle* other, double t) const;
    // Base, accent washed over base, tertiary washed over base: the three stops of a gradient background.
    std::array<QColor, 3> backgroundGradient(const ColorScheme& scheme, const QColor& base,
                                             const QColor& accent = QColor()) const;
    bool operator==(const AppSkinStyle&) const = default;
};

namespace AppTextRoles {
// bodyLarge at weight 500.
TextStyle bodyStrong(const TextTheme& text);
} // namespace AppTextRoles

// Source-over of a colour (with its alpha) on an opaque-or-not base.
QColor compositeOver(const QColor& top, const QColor& base);
QColor withAlpha(const QColor& c, double alpha);
// A colour as a style sheet takes it: "#rrggbb", or "#aarrggbb" when it is not opaque.
QString styleSheetColor(const QColor& c);
QColor lerpColor(const QColor& a, const QColor& b, double t);
