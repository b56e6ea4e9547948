#pragma once

#include <QtGlobal>

// How the palettes of a generated scheme take their chroma from the seed.
enum class SchemeVariant {
    tonalSpot, // calm, mid-chroma primary and a tertiary turned 60 degrees
    neutral,   // nearly grey
};

// Every colour role of a generated scheme (standard contrast), as opaque ARGB.
struct SchemeColors {
    bool dark = false;
    quint32 primary = 0, onPrimary = 0, primaryContainer = 0, onPrimaryContainer = 0;
    quint32 secondary = 0, onSecondary = 0, secondaryContainer = 0, onSecondaryContainer = 0;
    quint32 tertiary = 0, onTertiary = 0, tertiaryContainer = 0, onTertiaryContainer = 0;
    quint32 error = 0, onError = 0, errorContainer = 0, onErrorContainer = 0;
    quint32 surface = 0, onSurface = 0, onSurfaceVariant = 0;
    quint32 surfaceDim = 0, surfaceBright = 0;
    quint32 surfaceContainerLowest = 0, surfaceContainerLow = 0, surfaceContainer = 0, surfaceContainerHigh = 0,
            surfaceContainerHighest = 0;
    quint32 outline = 0, outlineVariant = 0;
    quint32 inverseSurface = 0, onInverseSurface = 0, inversePrimary = 0;
    quint32 shadow = 0, scrim = 0, surfaceTint = 0;
};

// The Material 3 dynamic-colour scheme of a seed colour: HCT tonal palettes, role tones, and the contrast
// adjustments between each role and its background.
SchemeColors generateScheme(quint32 seedArgb, SchemeVariant variant, bool dark);
