/*
 * Turns one seed colour into all role colours of a light or dark scheme. The hue of the seed gives
 * five tonal palettes, while the error palette has a fixed hue. definitionOf names a palette and a
 * starting tone for each role, and the Resolver moves that tone when it has too little contrast
 * with the role behind it. Looking up a tone recurses into the background role and caches the
 * result, so the background references must never form a cycle. generateScheme creates one
 * Resolver per call and copies its answers into the result.
 */
#include "dynamic_scheme.h"

#include "contrast.h"
#include "tonal_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// The values index m_palettes, so their order must match both palette lists in the Resolver
// constructor.
enum class Pal { primary, secondary, tertiary, neutral, neutralVariant, error };

// The values index m_tones, whose size is count, so count has to stay last and the values have to
// stay consecutive from 0.
enum class Role {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    surface,
    onSurface,
    onSurfaceVariant,
    surfaceDim,
    surfaceBright,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    outline,
    outlineVariant,
    inverseSurface,
    onInverseSurface,
    inversePrimary,
    shadow,
    scrim,
    surfaceTint,
    highestSurface, // stands for surfaceDim in light schemes and surfaceBright in dark ones
    count
};

// One role at standard contrast: its palette, its tone in light and dark, the role it must stand out from
// with at least `ratio`, and for accents the container it is paired with.
struct RoleDefinition {
    Pal palette;
    double light;
    double dark;
    // Without a background the starting tone is used as it stands.
    std::optional<Role> background = std::nullopt;
    // A ratio is the lighter side over the darker one and so at least 1.0; the default therefore
    // never forces a change.
    double ratio = 1.0;
    std::optional<Role> pairedContainer = std::nullopt; // set on both members of an accent/container pair
    bool isContainer = false;
};

// The initialisers are positional, in the field order of RoleDefinition. Background chains are
// short: onPrimaryContainer looks at primaryContainer, that one at highestSurface, and the surface
// it stands for has no background.
RoleDefinition definitionOf(Role r)
{
    using R = Role;
    constexpr auto hs = R::highestSurface;
    switch (r) {
    case R::primary:
        return {Pal::primary, 40, 80, hs, 4.5, R::primaryContainer};
    case R::onPrimary:
        return {Pal::primary, 100, 20, R::primary, 7.0};
    case R::primaryContainer:
        // With a ratio of 1.0 the surface never moves a container; only the pairing rules in
        // pairTone can.
        return {Pal::primary, 90, 30, hs, 1.0, R::primary, true};
    case R::onPrimaryContainer:
        return {Pal::primary, 10, 90, R::primaryContainer, 4.5};
    case R::secondary:
        return {Pal::secondary, 40, 80, hs, 4.5, R::secondaryContainer};
    case R::onSecondary:
        return {Pal::secondary, 100, 20, R::secondary, 7.0};
    case R::secondaryContainer:
        return {Pal::secondary, 90, 30, hs, 1.0, R::secondary, true};
    case R::onSecondaryContainer:
        return {Pal::secondary, 10, 90, R::secondaryContainer, 4.5};
    case R::tertiary:
        return {Pal::tertiary, 40, 80, hs, 4.5, R::tertiaryContainer};
    case R::onTertiary:
        return {Pal::tertiary, 100, 20, R::tertiary, 7.0};
    case R::tertiaryContainer:
        return {Pal::tertiary, 90, 30, hs, 1.0, R::tertiary, true};
    case R::onTertiaryContainer:
        return {Pal::tertiary, 10, 90, R::tertiaryContainer, 4.5};
    case R::error:
        return {Pal::error, 40, 80, hs, 4.5, R::errorContainer};
    case R::onError:
        return {Pal::error, 100, 20, R::error, 7.0};
    case R::errorContainer:
        return {Pal::error, 90, 30, hs, 1.0, R::error, true};
    case R::onErrorContainer:
        return {Pal::error, 10, 90, R::errorContainer, 4.5};
    case R::surface:
        return {Pal::neutral, 98, 6};
    case R::onSurface:
        return {Pal::neutral, 10, 90, hs, 7.0};
    case R::onSurfaceVariant:
        return {Pal::neutralVariant, 30, 80, hs, 4.5};
    case R::surfaceDim:
        return {Pal::neutral, 87, 6};
    case R::surfaceBright:
        return {Pal::neutral, 98, 24};
    case R::surfaceContainerLowest:
        return {Pal::neutral, 100, 4};
    case R::surfaceContainerLow:
        return {Pal::neutral, 96, 10};
    case R::surfaceContainer:
        return {Pal::neutral, 94, 12};
    case R::surfaceContainerHigh:
        return {Pal::neutral, 92, 17};
    case R::surfaceContainerHighest:
        return {Pal::neutral, 90, 22};
    case R::outline:
        return {Pal::neutralVariant, 50, 60, hs, 3.0};
    case R::outlineVariant:
        return {Pal::neutralVariant, 80, 30, hs, 1.0};
    case R::inverseSurface:
        return {Pal::neutral, 20, 90};
    case R::onInverseSurface:
        return {Pal::neutral, 95, 20, R::inverseSurface, 7.0};
    case R::inversePrimary:
        return {Pal::primary, 80, 40, R::inverseSurface, 4.5};
    case R::shadow:
    case R::scrim:
        return {Pal::neutral, 0, 0};
    case R::surfaceTint:
        return {Pal::primary, 40, 80};
    // tone() swaps highestSurface for a real surface before it asks for a definition, so it does
    // not depend on the fallback below.
    case R::highestSurface:
    case R::count:
        break;
    }
    return {Pal::neutral, 0, 0};
}

bool prefersLightForeground(double tone)
{
    // Rounding sets the exact limit: 59.4 counts as 59 and prefers light, 59.5 becomes 60 and
    // prefers dark.
    return std::round(tone) < 60;
}

// The tone with the wanted ratio against the background, on the side that gives more contrast.
double foregroundTone(double bgTone, double ratio)
{
    // An unreachable ratio yields 100 or 0 here, so both candidates are usable tones, but their
    // real ratios must be measured again. Example: for background 40 and ratio 7 both sides fail;
    // white reaches about 6.5 and black 3.25, so 100 is returned although it misses the 7.
    const double lighterTone = contrast::lighterUnsafe(bgTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(bgTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, bgTone);
    if (prefersLightForeground(bgTone)) {
        // Matters when both sides miss the ratio and dark is ahead by less than 0.1: the preferred
        // light side still wins.
        const bool negligible =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return (lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible) ? lighterTone : darkerTone;
    }
    // On light backgrounds a tie goes to the darker tone.
    return (darkerRatio >= ratio || darkerRatio >= lighterRatio) ? darkerTone : lighterTone;
}

// Answers for one seed, variant and mode. Lookups fill the tone cache, which is why tone() and
// argb() are not const.
class Resolver {
public:
    Resolver(quint32 seed, SchemeVariant variant, bool dark) : m_dark(dark)
    {
        const Hct source = Hct::fromArgb(seed);
        // Only the hue is taken over. Chroma and tone of the seed are dropped, so two seeds of
        // equal hue give the same scheme.
        const double h = source.hue;
        if (variant == SchemeVariant::tonalSpot) {
            // Listed in the order of Pal. The turned hue is wrapped because it can pass a full
            // circle: 330 + 60 = 390 becomes 30.
            m_palettes = {
                TonalPalette{h, 36.0}, TonalPalette{h, 16.0}, TonalPalette{colorMath::sanitizeDegrees(h + 60.0), 24.0},
                TonalPalette{h, 6.0},  TonalPalette{h, 8.0},  TonalPalette{25.0, 84.0}};
        } else {
            // Here the tertiary palette keeps the hue of the seed and differs from the primary
            // only in chroma.
            m_palettes = {TonalPalette{h, 12.0}, TonalPalette{h, 8.0}, TonalPalette{h, 16.0},
                          TonalPalette{h, 2.0},  TonalPalette{h, 2.0}, TonalPalette{25.0, 84.0}};
        }
    }

    quint32 argb(Role r) { return m_palettes[size_t(definitionOf(r).palette)].tone(tone(r)); }

    double tone(Role r)
    {
        // The alias is replaced before indexing, so it shares the cache slot of the surface it
        // stands for.
        if (r == Role::highestSurface)
            r = m_dark ? Role::surfaceBright : Role::surfaceDim;
        // This reference is held across the recursive call in computeTone. That works because a
        // std::array never moves its elements; a growing container or a rehashing map could leave
        // it dangling.
        auto& cached = m_tones[size_t(r)];
        if (!cached)
            cached = computeTone(r);
        return *cached;
    }

private:
    double initialTone(const RoleDefinition& s) const { return m_dark ? s.dark : s.light; }

    double computeTone(Role r)
    {
        const RoleDefinition s = definitionOf(r);
        // Accents and containers depend on each other and are therefore solved together, not
        // through tone(), which would recurse without end.
        if (s.pairedContainer)
            return pairTone(r, s);
        double answer = initialTone(s);
        if (!s.background)
            return answer;
        // Uses the final tone of the background, after its own adjustment, not its starting tone.
        const double bg = tone(*s.background);
        if (contrast::ratioOfTones(bg, answer) < s.ratio)
            answer = foregroundTone(bg, s.ratio);
        return answer;
    }

    // An accent and its container keep a tone distance of 10, the container nearer to the surface, and both
    // stay out of the 50..59 band where neither black nor white text reads well.
    double pairTone(Role r, const RoleDefinition& s)
    {
        // Whichever member is asked for, both tones are worked out afresh from the definitions.
        // The two calls take the same path and so agree, and each returns its own half.
        const Role container = s.isContainer ? r : *s.pairedContainer;
        const Role accent = s.isContainer ? *s.pairedContainer : r;
        const RoleDefinition nearer = definitionOf(container);
        const RoleDefinition farther = definitionOf(accent);
        constexpr double delta = 10.0;
        const double bg = tone(Role::highestSurface);
        // The direction from container to accent: up in dark schemes, where accents are lighter,
        // and down in light ones.
        const double dir = m_dark ? 1.0 : -1.0;

        double nTone = initialTone(nearer);
        if (contrast::ratioOfTones(bg, nTone) < nearer.ratio)
            nTone = foregroundTone(bg, nearer.ratio);
        double fTone = initialTone(farther);
        if (contrast::ratioOfTones(bg, fTone) < farther.ratio)
            fTone = foregroundTone(bg, farther.ratio);

        // The accent moves first, and the container gives way only if the accent hits the end of
        // the scale. Example in dark: container 95 wants the accent at 105, which is clamped to
        // 100, so the container drops to 90.
        if ((fTone - nTone) * dir < delta) {
            fTone = std::clamp(nTone + delta * dir, 0.0, 100.0);
            if ((fTone - nTone) * dir < delta)
                nTone = std::clamp(fTone - delta * dir, 0.0, 100.0);
        }
        // A container in the band takes the accent along to keep the distance. At 55 it goes to 60
        // with the accent at 70 or more in dark, and to 49 with the accent at 39 or less in light.
        if (50 <= nTone && nTone < 60) {
            if (dir > 0) {
                nTone = 60;
                fTone = std::max(fTone, nTone + delta * dir);
            } else {
                nTone = 49;
                fTone = std::min(fTone, nTone + delta * dir);
            }
        } else if (50 <= fTone && fTone < 60) {
            // The accent can move alone: it leaves the band away from the container, so the
            // distance only grows.
            fTone = dir > 0 ? 60 : 49;
        }
        return s.isContainer ? nTone : fTone;
    }

    bool m_dark;
    std::array<TonalPalette, 6> m_palettes{};
    // An empty slot means not computed yet. Entries never expire, because mode and palettes are
    // fixed at construction.
    std::array<std::optional<double>, size_t(Role::count)> m_tones{};
};

} // namespace

SchemeColors generateScheme(quint32 seedArgb, SchemeVariant variant, bool dark)
{
    // The alpha of the seed is irrelevant: the hue is read from the lower 24 bits.
    Resolver res(seedArgb | 0xFF000000u, variant, dark);
    SchemeColors c;
    c.dark = dark;
    // The order of these lines is free, since tone() resolves backgrounds on demand. A new role
    // needs a line here as well, or its field stays 0, which is fully transparent.
    c.primary = res.argb(Role::primary);
    c.onPrimary = res.argb(Role::onPrimary);
    c.primaryContainer = res.argb(Role::primaryContainer);
    c.onPrimaryContainer = res.argb(Role::onPrimaryContainer);
    c.secondary = res.argb(Role::secondary);
    c.onSecondary = res.argb(Role::onSecondary);
    c.secondaryContainer = res.argb(Role::secondaryContainer);
    c.onSecondaryContainer = res.argb(Role::onSecondaryContainer);
    c.tertiary = res.argb(Role::tertiary);
    c.onTertiary = res.argb(Role::onTertiary);
    c.tertiaryContainer = res.argb(Role::tertiaryContainer);
    c.onTertiaryContainer = res.argb(Role::onTertiaryContainer);
    c.error = res.argb(Role::error);
    c.onError = res.argb(Role::onError);
    c.errorContainer = res.argb(Role::errorContainer);
    c.onErrorContainer = res.argb(Role::onErrorContainer);
    c.surface = res.argb(Role::surface);
    c.onSurface = res.argb(Role::onSurface);
    c.onSurfaceVariant = res.argb(Role::onSurfaceVariant);
    c.surfaceDim = res.argb(Role::surfaceDim);
    c.surfaceBright = res.argb(Role::surfaceBright);
    c.surfaceContainerLowest = res.argb(Role::surfaceContainerLowest);
    c.surfaceContainerLow = res.argb(Role::surfaceContainerLow);
    c.surfaceContainer = res.argb(Role::surfaceContainer);
    c.surfaceContainerHigh = res.argb(Role::surfaceContainerHigh);
    c.surfaceContainerHighest = res.argb(Role::surfaceContainerHighest);
    c.outline = res.argb(Role::outline);
    c.outlineVariant = res.argb(Role::outlineVariant);
    c.inverseSurface = res.argb(Role::inverseSurface);
    c.onInverseSurface = res.argb(Role::onInverseSurface);
    c.inversePrimary = res.argb(Role::inversePrimary);
    c.shadow = res.argb(Role::shadow);
    c.scrim = res.argb(Role::scrim);
    c.surfaceTint = res.argb(Role::surfaceTint);
    return c;
}
