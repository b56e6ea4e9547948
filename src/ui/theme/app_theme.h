#pragma once

// The theme: design tokens, theme packs and skins, motion, and the controller every widget restyles from.

#include "app_tokens.h"
#include "theme_pack.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <optional>

// The colour roles of a theme, as the widgets paint them.
struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant, surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor shadow, scrim, surfaceTint;

    static ColorScheme fromArgb(const SchemeColors& colors);
};

// One role of the type scale: size in logical pixels, weight (100..900), line height as a multiple of the
// size, letter spacing in pixels.
struct TextStyle {
    double size = 14;
    int weight = 400;
    double lineHeight = 1.4;
    double letterSpacing = 0;
    bool tabularFigures = false;

    QFont font() const;
    double lineHeightPx() const { return size * lineHeight; }
};

struct TextTheme {
    TextStyle labelSmall, bodySmall, labelMedium, bodyMedium, labelLarge, titleSmall, bodyLarge, titleMedium,
        titleLarge, headlineSmall, headlineMedium;
};

// How a card is drawn: by the pack's card face and the brightness.
struct CardStyle {
    double radius = 16;
    QColor fill;
    QColor outline; // invalid: no outline
    double outlineWidth = 0;
    QColor shadowColor; // invalid: no shadow
    double elevation = 0;
    bool hardShadow = false; // a sticker's offset shadow without blur
};

// Settings of the standard controls that the style sheet and the custom-painted widgets share.
struct ControlTheme {
    QColor appBarBackground, appBarForeground;
    QColor chipBackground, chipSelected, chipOutline;
    double chipOutlineWidth = 1;
    QColor inputFill, inputHint;
    double navBarHeight = 68;
    QColor navBarBackground, navIndicator;
    QColor outlinedButtonOutline; // invalid: the default outline
    double outlinedButtonOutlineWidth = 1;
    QColor dialogBackground, sheetBackground, sheetHandle, menuBackground;
    QColor divider;
    QColor listTileIcon;
    QColor tooltipBackground, tooltipText;
    double fabRadius = 16;
    bool fabStadium = false;
};

// A complete theme: one pack in one brightness.
struct AppThemeData {
    QString packId;
    ColorScheme scheme;
    SkinTokens tokens;
    QColor pageBackground;
    QColor cardColor;
    CardStyle card;
    TextTheme text;
    ControlTheme controls;
    std::optional<AppSemanticColors> semantic;
    std::optional<AppShapes> shapes;
    std::optional<AppSkinStyle> skin;

    bool isDark() const { return scheme.dark; }
    double buttonRadius(double height) const; // stadium for pill packs
    QPalette palette() const;
    QString styleSheet() const;
};

namespace AppTheme {
AppThemeData light(const ThemePack& pack);
AppThemeData dark(const ThemePack& pack);
// The generated scheme of the pack's seed and variant, with the pack's palette of that brightness over it.
SchemeColors schemeOf(const ThemePack& pack, bool dark);
TextTheme typeScale(const SkinTokens& tokens);
} // namespace AppTheme
