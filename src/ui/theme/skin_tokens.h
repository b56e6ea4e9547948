#pragma once

#include "theme_color/dynamic_scheme.h"

#include <QtGlobal>
#include <optional>

// Skin enums: code elsewhere branches on the declaration order, keep it.
enum class CardFace { outlined, soft, glass, sticker };
enum class SkinBackgroundKind { plain, paper, gradient };
enum class SectionHeaderOrnament { none, inkBar, candyDot, glowDot, tape };
enum class ProgressFlavor { rounded, brush, jelly, glow, stitch };
enum class PageFlavor { capture, schedule, today, moments, checkin };

// The look of a theme pack beyond its colours. Radii and widths in logical pixels.
struct SkinTokens {
    double cardRadius = 16;
    double dialogRadius = 24;
    double sheetRadius = 28;
    double buttonRadius = 12;
    double chipRadius = 20;
    double inputRadius = 14;
    double fabRadius = 16;
    bool pillButtons = false;
    CardFace cardFace = CardFace::outlined;
    double cardBorderWidth = 1.0;
    int titleWeight = 700;
    double titleLetterSpacing = 0.0;
    SkinBackgroundKind backgroundKind = SkinBackgroundKind::plain;
    SectionHeaderOrnament ornament = SectionHeaderOrnament::none;
    ProgressFlavor progressFlavor = ProgressFlavor::rounded;
    double gradientAccentAlpha = 0.18;
    double gradientTertiaryAlpha = 0.13;
    bool auroraNight = false;
    std::optional<quint32> lightBackground;
    std::optional<quint32> darkBackground;
};

// Hand-tuned colours laid over 22 roles of a generated scheme.
struct SkinPalette {
    quint32 primary, onPrimary, primaryContainer, onPrimaryContainer;
    quint32 secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    quint32 tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    quint32 surface, onSurface, onSurfaceVariant;
    quint32 surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    quint32 outline, outlineVariant;

    // A copy of the scheme with the 22 roles replaced; every other role keeps its generated value.
    SchemeColors apply(const SchemeColors& scheme) const;
};
