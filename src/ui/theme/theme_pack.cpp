/*
 * Defines the built-in theme packs and looks them up by id. The constant palettes and the skin()
 * helper feed makePacks(), whose list all() builds once and keeps for the life of the process.
 * byId() searches that list and falls back to its first entry, so the order of the packs decides
 * the default as well as the listing.
 */
#include "theme_pack.h"

namespace {

// Palettes are filled by position in the order of SkinPalette: four primary roles, four secondary,
// four tertiary, three surface roles, five containers from lowest to highest, then the two
// outlines. Here 0xFF33312B is primary and the thirteenth value, 0xFFFDFBF3, is surface. A value
// left out at the end would compile and become 0, so keep all 22.
const SkinPalette kInkLight{0xFF33312B, 0xFFF8F4E8, 0xFFE6E1CF, 0xFF3B3931, 0xFF6C685A, 0xFFFFFFFF,
                            0xFFEAE4D1, 0xFF413E33, 0xFFAE402C, 0xFFFFF7F1, 0xFFF8DFD3, 0xFF5C1D0E,
                            0xFFFDFBF3, 0xFF272620, 0xFF5C594D, 0xFFFFFEF9, 0xFFF7F3E8, 0xFFF3EEE0,
                            0xFFEFE9D9, 0xFFE9E3D0, 0xFF847F6E, 0xFFD9D3BF};
const SkinPalette kCandyLight{0xFFD94F7E, 0xFFFFFFFF, 0xFFFFDCE5, 0xFF7C2347, 0xFFC96A4B, 0xFFFFFFFF,
                              0xFFFFE4D5, 0xFF6E2F19, 0xFF9C6BD3, 0xFFFFFFFF, 0xFFF0E2FF, 0xFF4C2481,
                              0xFFFFFFFF, 0xFF3B2530, 0xFF745A66, 0xFFFFFFFF, 0xFFFFF8F9, 0xFFFDF1F3,
                              0xFFFBEBEF, 0xFFF7E3E9, 0xFFA88894, 0xFFEFD7DE};
const SkinPalette kAuroraLight{0xFF5F55C9, 0xFFFFFFFF, 0xFFE3DFFF, 0xFF2A2278, 0xFF5B6394, 0xFFFFFFFF,
                               0xFFDFE4FA, 0xFF2E3760, 0xFF0E9585, 0xFFFFFFFF, 0xFFBFF0E6, 0xFF00473D,
                               0xFFFCFCFF, 0xFF23263A, 0xFF585D78, 0xFFFFFFFF, 0xFFF3F4FC, 0xFFEEEFF9,
                               0xFFE8EAF6, 0xFFE1E3F1, 0xFF767B99, 0xFFD3D6EA};
const SkinPalette kJournalLight{0xFFAD6206, 0xFFFFFFFF, 0xFFFFE1B4, 0xFF5C3C00, 0xFF6F7A38, 0xFFFFFFFF,
                                0xFFE6ECC3, 0xFF3A4413, 0xFFC25844, 0xFFFFFFFF, 0xFFFFDBD0, 0xFF5F2415,
                                0xFFFFFCF1, 0xFF34291A, 0xFF6C5F4A, 0xFFFFFEF8, 0xFFFBF5E7, 0xFFF7F0DE,
                                0xFFF4ECD7, 0xFFEEE4CC, 0xFF87795B, 0xFFDCD2B6};
// In the dark palettes the surface containers grow lighter from lowest to highest, here 0xFF141311
// up to 0xFF333229; in the light ones they grow darker. Keep that direction when tuning a colour.
const SkinPalette kInkDark{0xFFE5DFC9, 0xFF2B2A24, 0xFF3D3B32, 0xFFE6E1CE, 0xFFC8C2AD, 0xFF32302A,
                           0xFF3A382E, 0xFFDDD7C2, 0xFFE2795B, 0xFF3C0F04, 0xFF5B2415, 0xFFFFDACC,
                           0xFF1A1916, 0xFFEAE5D4, 0xFFACA795, 0xFF141311, 0xFF201F1B, 0xFF23221D,
                           0xFF282721, 0xFF333229, 0xFF908B79, 0xFF45443A};
const SkinPalette kCandyDark{0xFFFF8FB3, 0xFF551531, 0xFF6F2449, 0xFFFFD9E4, 0xFFF0A585, 0xFF4A2211,
                             0xFF573527, 0xFFFFDCC9, 0xFFCFB1F3, 0xFF39205F, 0xFF4F2D7F, 0xFFEDDCFF,
                             0xFF251622, 0xFFF5DEE7, 0xFFC9A4B4, 0xFF1E1119, 0xFF2B1A27, 0xFF301D2C,
                             0xFF382334, 0xFF452F42, 0xFF9E7A8B, 0xFF563A4B};
const SkinPalette kAuroraDark{0xFFB4A7FF, 0xFF221263, 0xFF48389E, 0xFFE4DFFF, 0xFFA6B4E8, 0xFF172148,
                              0xFF29335C, 0xFFDBE2FF, 0xFF5BE7C8, 0xFF003A2E, 0xFF0C5044, 0xFFAAF6E3,
                              0xFF0D1220, 0xFFE4E6F5, 0xFFAAAECB, 0xFF080C17, 0xFF141A2E, 0xFF171D33,
                              0xFF1E2440, 0xFF2C3253, 0xFF8B90B0, 0xFF3B4162};
const SkinPalette kJournalDark{0xFFF2B95C, 0xFF402B00, 0xFF5F4200, 0xFFFFDF9E, 0xFFC5D08D, 0xFF2D350A,
                               0xFF434D1E, 0xFFDDE7A9, 0xFFEF9C85, 0xFF4A180B, 0xFF67301F, 0xFFFFDBD0,
                               0xFF221B10, 0xFFEFE4CA, 0xFFBDAF8E, 0xFF1B150B, 0xFF2A2214, 0xFF2E2617,
                               0xFF342B1A, 0xFF413723, 0xFF988A69, 0xFF4D4430};

// Takes every field of SkinTokens in declaration order and without defaults, so each pack has to
// state its whole look. Many neighbours share a type and can be swapped without an error: the ink
// pack's 10, 14, 18, 8, 6, 8, 12 means card 10, dialog 14, sheet 18, button 8, chip 6, input 8 and
// fab 12.
SkinTokens skin(double card, double dialog, double sheet, double button, double chip, double input, double fab,
                bool pill, CardFace face, double border, int titleWeight, double titleSpacing,
                SkinBackgroundKind background, SectionHeaderOrnament ornament, ProgressFlavor progress,
                double accentAlpha, double tertiaryAlpha, bool auroraNight, std::optional<quint32> lightBg,
                std::optional<quint32> darkBg)
{
    return SkinTokens{card,     dialog,      sheet,         button,      chip,         input,      fab,
                      pill,     face,        border,        titleWeight, titleSpacing, background, ornament,
                      progress, accentAlpha, tertiaryAlpha, auroraNight, lightBg,      darkBg};
}

// Builds the list in its lasting order. The first pack is what ThemeController starts with and
// what byId() returns for an unknown id, so moving another pack to the front changes both.
// Renaming an id has a similar effect: a caller still passing the old one gets the first pack.
QList<ThemePack> makePacks()
{
    using BG = SkinBackgroundKind;
    using OR = SectionHeaderOrnament;
    using PF = ProgressFlavor;
    // The light palette comes before the dark one, as do the two backgrounds that end each skin()
    // call. Indigo repeats the SkinTokens defaults and has neither palettes nor backgrounds, so
    // code reading a pack has to cope with empty optionals. In the other packs the dark background
    // equals the dark palette's surface, such as 0xFF1A1916 for ink, while the light background
    // differs from the light surface; change each dark pair together.
    return {
        {QStringLiteral("indigo"), QStringLiteral("靛蓝 · 沉静"), QStringLiteral("沉静专注，把心思留给值得的事"),
         0xFF4F5BD5, SchemeVariant::tonalSpot,
         skin(16, 24, 28, 12, 20, 14, 16, false, CardFace::outlined, 1.0, 700, 0.0, BG::plain, OR::none, PF::rounded,
              0.18, 0.13, false, std::nullopt, std::nullopt),
         std::nullopt, std::nullopt},
        {QStringLiteral("ink"), QStringLiteral("水墨 · 宣纸"), QStringLiteral("纸上做减法，黑白之间"), 0xFF5C5F66,
         SchemeVariant::neutral,
         skin(10, 14, 18, 8, 6, 8, 12, false, CardFace::outlined, 1.0, 600, 1.2, BG::paper, OR::inkBar, PF::brush, 0.18,
              0.13, false, 0xFFF6F2E6, 0xFF1A1916),
         kInkLight, kInkDark},
        {QStringLiteral("candy"), QStringLiteral("胭脂 · 糖霜"), QStringLiteral("圆到底的甜暖，日子有滋味"), 0xFFD84F76,
         SchemeVariant::tonalSpot,
         skin(24, 28, 32, 16, 24, 18, 24, true, CardFace::soft, 0.0, 800, 0.2, BG::gradient, OR::candyDot, PF::jelly,
              0.09, 0.07, false, 0xFFFFF6F7, 0xFF251622),
         kCandyLight, kCandyDark},
        {QStringLiteral("aurora"), QStringLiteral("暮山 · 极光"), QStringLiteral("夜色里的玻璃与光"), 0xFF7E57C2,
         SchemeVariant::tonalSpot,
         skin(18, 24, 28, 14, 18, 14, 18, false, CardFace::glass, 1.0, 700, 0.4, BG::gradient, OR::glowDot, PF::glow,
              0.26, 0.24, true, 0xFFEFF1FB, 0xFF0D1220),
         kAuroraLight, kAuroraDark},
        {QStringLiteral("journal"), QStringLiteral("秋杏 · 手账"), QStringLiteral("贴纸、缝线和手作的温度"), 0xFFB26A00,
         SchemeVariant::tonalSpot,
         skin(12, 18, 22, 10, 10, 12, 14, false, CardFace::sticker, 1.2, 700, 0.2, BG::paper, OR::tape, PF::stitch,
              0.18, 0.13, false, 0xFFFAF2E1, 0xFF221B10),
         kJournalLight, kJournalDark},
    };
}

} // namespace

const QList<ThemePack>& ThemePack::all()
{
    // Built on the first call. The list is const and never rebuilt, so references to its packs,
    // such as those from byId(), stay valid.
    static const QList<ThemePack> packs = makePacks();
    return packs;
}

const ThemePack& ThemePack::byId(const QString& id)
{
    for (const ThemePack& pack : all()) {
        // The match is exact and case-sensitive: "Ink" does not find "ink" and ends at the
        // fallback.
        if (pack.id == id)
            return pack;
    }
    // Needs at least one pack in the list, because first() must not be called on an empty QList.
    return all().first();
}
