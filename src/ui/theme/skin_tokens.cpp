/*
 * Merges a palette's fixed colours into a generated scheme, field by field, leaving the caller's
 * scheme untouched.
 */
#include "skin_tokens.h"

SchemeColors SkinPalette::apply(const SchemeColors& scheme) const
{
    // Starting from a full copy keeps the roles the palette lacks. A role added to SkinPalette
    // needs its own assignment below, or the generated colour silently stays in use.
    SchemeColors s = scheme;
    s.primary = primary;
    s.onPrimary = onPrimary;
    s.primaryContainer = primaryContainer;
    s.onPrimaryContainer = onPrimaryContainer;
    s.secondary = secondary;
    s.onSecondary = onSecondary;
    s.secondaryContainer = secondaryContainer;
    s.onSecondaryContainer = onSecondaryContainer;
    s.tertiary = tertiary;
    s.onTertiary = onTertiary;
    s.tertiaryContainer = tertiaryContainer;
    s.onTertiaryContainer = onTertiaryContainer;
    s.surface = surface;
    s.onSurface = onSurface;
    s.onSurfaceVariant = onSurfaceVariant;
    s.surfaceContainerLowest = surfaceContainerLowest;
    s.surfaceContainerLow = surfaceContainerLow;
    s.surfaceContainer = surfaceContainer;
    s.surfaceContainerHigh = surfaceContainerHigh;
    s.surfaceContainerHighest = surfaceContainerHighest;
    s.outline = outline;
    s.outlineVariant = outlineVariant;
    return s;
}
