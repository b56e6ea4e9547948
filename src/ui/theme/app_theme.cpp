/*
 * Turns a theme pack and a brightness into a complete AppThemeData, and that into a palette and a
 * style sheet. The light and dark entry points both go through build, which makes the colour
 * scheme first and derives the page, card and control colours from it, since each later step reads
 * the earlier ones. The results are plain values with no shared state. Colours left invalid carry
 * meaning: no outline, no shadow, or the default button outline.
 */
#include "app_theme.h"

#include <QApplication>
#include <algorithm>

namespace {

// The top byte is kept as alpha, which the QColor constructor taking a QRgb would ignore. A value
// with a zero top byte therefore comes out fully transparent.
QColor argb(quint32 v)
{
    return QColor::fromRgba(v);
}

// Four significant digits without trailing zeros: 23.0 gives 23px and 12.5 gives 12.5px. From
// 10000 upward the format would switch to an exponent, so this is for small lengths only.
QString px(double v)
{
    return QString::number(v, 'g', 4) + QStringLiteral("px");
}

// Each card face sets only the parts it has. What it leaves alone keeps the CardStyle defaults,
// where an invalid outline or shadow colour means that part is not drawn; an outlined card, for
// example, never gets a shadow.
CardStyle cardStyleOf(const SkinTokens& t, const ColorScheme& s, const QColor& cardColor)
{
    const bool dark = s.dark;
    CardStyle c;
    c.radius = t.cardRadius;
    switch (t.cardFace) {
    case CardFace::outlined:
        c.fill = cardColor;
        c.outline = dark ? s.outlineVariant : withAlpha(s.outlineVariant, 0.4);
        c.outlineWidth = t.cardBorderWidth;
        break;
    case CardFace::soft:
        c.fill = cardColor;
        // The soft face is set off by a faint white outline in the dark and by a shadow tinted
        // with the primary colour in the light, never by both.
        if (dark) {
            c.outline = withAlpha(Qt::white, 0.07);
            c.outlineWidth = 1;
        } else {
            c.shadowColor = withAlpha(s.primary, 0.3);
            c.elevation = 10;
        }
        break;
    case CardFace::glass:
        // Glass ignores the card colour and fills with a translucent one, so that the page shows
        // through.
        c.fill = dark ? withAlpha(s.surfaceContainerHigh, 0.55) : withAlpha(Qt::white, 0.52);
        c.outline = withAlpha(Qt::white, dark ? 0.14 : 0.8);
        c.outlineWidth = t.cardBorderWidth;
        break;
    case CardFace::sticker:
        c.fill = cardColor;
        // The outline is the text colour tinted with the primary colour, then made translucent as
        // a whole. The inner alpha sets the strength of the tint, the outer one that of the line.
        c.outline = withAlpha(compositeOver(withAlpha(s.primary, 0.4), s.onSurface), dark ? 0.42 : 0.45);
        c.outlineWidth = t.cardBorderWidth;
        c.shadowColor = dark ? withAlpha(Qt::black, 0.45) : withAlpha(QColor(0xFF4A3218), 0.3);
        c.elevation = 2;
        c.hardShadow = true;
        break;
    }
    return c;
}

// Derives the control colours from the scheme and from the page and card colours chosen in build.
// Only the sticker face changes the line work, with stronger and thicker outlines; navBarHeight is
// not set here and keeps its default.
ControlTheme controlsOf(const SkinTokens& t, const ColorScheme& s, const QColor& page, const QColor& card)
{
    const bool dark = s.dark;
    const bool sticker = t.cardFace == CardFace::sticker;
    ControlTheme c;
    c.appBarBackground = page;
    c.appBarForeground = s.onSurface;
    c.chipBackground = card;
    c.chipSelected = s.secondaryContainer;
    c.chipOutline = sticker ? withAlpha(s.onSurface, dark ? 0.5 : 0.6) : s.outlineVariant;
    c.chipOutlineWidth = sticker ? 1.5 : 1.0;
    c.inputFill = withAlpha(s.surfaceContainerHighest, dark ? 0.5 : 0.55);
    c.inputHint = s.outline;
    c.navBarBackground = dark ? s.surfaceContainer : card;
    c.navIndicator = s.primaryContainer;
    // For the other faces the outline colour stays invalid, which styleSheet reads as a request
    // for its one-pixel default.
    if (sticker) {
        c.outlinedButtonOutline = withAlpha(s.onSurface, 0.6);
        c.outlinedButtonOutlineWidth = 1.5;
    }
    // The sheet and menu backgrounds below copy this value, so it has to be set before them.
    c.dialogBackground = dark ? s.surfaceContainerHigh : s.surface;
    c.sheetBackground = c.dialogBackground;
    c.sheetHandle = s.outlineVariant;
    c.menuBackground = c.dialogBackground;
    c.divider = withAlpha(s.outlineVariant, dark ? 0.6 : 0.5);
    c.listTileIcon = s.onSurfaceVariant;
    c.tooltipBackground = withAlpha(s.inverseSurface, 0.92);
    c.tooltipText = s.onInverseSurface;
    c.fabRadius = t.fabRadius;
    c.fabStadium = t.pillButtons;
    return c;
}

// The order matters: the scheme must be filled in before the page and card colours, and those
// before the card style and the controls, which take them as arguments.
AppThemeData build(const ThemePack& pack, bool dark)
{
    AppThemeData d;
    const SkinTokens& t = pack.skin;
    d.packId = pack.id;
    d.tokens = t;
    d.scheme = ColorScheme::fromArgb(AppTheme::schemeOf(pack, dark));
    // This refers into d, so it sees the scheme assigned just above.
    const ColorScheme& s = d.scheme;
    // A pack may fix its own page background for each brightness. Without one the page uses
    // surface in the dark and surfaceContainerLow in the light, while cards use
    // surfaceContainerHigh and surface, so the two are taken from different roles.
    if (dark)
        d.pageBackground = t.darkBackground ? argb(*t.darkBackground) : s.surface;
    else
        d.pageBackground = t.lightBackground ? argb(*t.lightBackground) : s.surfaceContainerLow;
    d.cardColor = dark ? s.surfaceContainerHigh : s.surface;
    d.card = cardStyleOf(t, s, d.cardColor);
    d.text = AppTheme::typeScale(t);
    d.semantic = dark ? AppSemanticColors::dark() : AppSemanticColors::light();
    d.skin = AppSkinStyle::fromSkin(t);
    d.shapes = AppShapes::fromSkin(t);
    d.controls = controlsOf(t, s, d.pageBackground, d.cardColor);
    return d;
}

// Matches labels by their textRole property; bodySmall gives a font size of 12px and a weight of
// 400. Only size and weight go into the rule: line height, letter spacing and tabular figures are
// not carried over.
QString textRoleRule(const char* role, const TextStyle& st)
{
    return QStringLiteral("QLabel[textRole=\"%1\"] { font-size: %2; font-weight: %3; }\n")
        .arg(QLatin1String(role), px(st.size))
        .arg(st.weight);
}

} // namespace

// Copies role by role, so a role added to both structs must be added here too, or its colour stays
// invalid.
ColorScheme ColorScheme::fromArgb(const SchemeColors& c)
{
    ColorScheme s;
    s.dark = c.dark;
    s.primary = argb(c.primary);
    s.onPrimary = argb(c.onPrimary);
    s.primaryContainer = argb(c.primaryContainer);
    s.onPrimaryContainer = argb(c.onPrimaryContainer);
    s.secondary = argb(c.secondary);
    s.onSecondary = argb(c.onSecondary);
    s.secondaryContainer = argb(c.secondaryContainer);
    s.onSecondaryContainer = argb(c.onSecondaryContainer);
    s.tertiary = argb(c.tertiary);
    s.onTertiary = argb(c.onTertiary);
    s.tertiaryContainer = argb(c.tertiaryContainer);
    s.onTertiaryContainer = argb(c.onTertiaryContainer);
    s.error = argb(c.error);
    s.onError = argb(c.onError);
    s.errorContainer = argb(c.errorContainer);
    s.onErrorContainer = argb(c.onErrorContainer);
    s.surface = argb(c.surface);
    s.onSurface = argb(c.onSurface);
    s.onSurfaceVariant = argb(c.onSurfaceVariant);
    s.surfaceDim = argb(c.surfaceDim);
    s.surfaceBright = argb(c.surfaceBright);
    s.surfaceContainerLowest = argb(c.surfaceContainerLowest);
    s.surfaceContainerLow = argb(c.surfaceContainerLow);
    s.surfaceContainer = argb(c.surfaceContainer);
    s.surfaceContainerHigh = argb(c.surfaceContainerHigh);
    s.surfaceContainerHighest = argb(c.surfaceContainerHighest);
    s.outline = argb(c.outline);
    s.outlineVariant = argb(c.outlineVariant);
    s.inverseSurface = argb(c.inverseSurface);
    s.onInverseSurface = argb(c.onInverseSurface);
    s.inversePrimary = argb(c.inversePrimary);
    s.shadow = argb(c.shadow);
    s.scrim = argb(c.scrim);
    s.surfaceTint = argb(c.surfaceTint);
    return s;
}

// Builds on the application's font, so the family comes from there. The size is rounded to whole
// pixels, 14.5 becoming 15, and held to at least 1 because QFont rejects a pixel size of zero or
// less. Line height and tabular figures are not part of the result; a caller that needs the line
// height takes it from lineHeightPx.
QFont TextStyle::font() const
{
    QFont f = QApplication::font();
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// Pill packs get half the height. Other packs get their own radius, capped at that half: for a
// height of 36, a token of 12 stays 12 and a token of 24 becomes 18.
double AppThemeData::buttonRadius(double height) const
{
    return tokens.pillButtons ? height / 2 : std::min(tokens.buttonRadius, height / 2);
}

QPalette AppThemeData::palette() const
{
    const ColorScheme& s = scheme;
    QPalette p;
    // Sets the active, inactive and disabled groups together.
    const auto set = [&p](QPalette::ColorRole role, const QColor& c) { p.setColor(QPalette::All, role, c); };
    set(QPalette::Window, pageBackground);
    set(QPalette::WindowText, s.onSurface);
    set(QPalette::Base, cardColor);
    set(QPalette::AlternateBase, s.surfaceContainer);
    set(QPalette::Text, s.onSurface);
    set(QPalette::Button, s.surfaceContainerHigh);
    set(QPalette::ButtonText, s.onSurface);
    set(QPalette::BrightText, s.error);
    set(QPalette::Highlight, s.primary);
    set(QPalette::HighlightedText, s.onPrimary);
    set(QPalette::ToolTipBase, controls.tooltipBackground);
    set(QPalette::ToolTipText, controls.tooltipText);
    set(QPalette::PlaceholderText, s.outline);
    set(QPalette::Link, s.primary);
    set(QPalette::LinkVisited, s.tertiary);
    set(QPalette::Light, s.surfaceContainerLowest);
    set(QPalette::Midlight, s.surfaceContainerHigh);
    set(QPalette::Mid, s.outlineVariant);
    set(QPalette::Dark, s.outline);
    set(QPalette::Shadow, s.shadow);
    // The disabled texts have to come after the calls above, which write the disabled group as
    // well and would overwrite them. The style sheet uses the same 0.38 for disabled buttons.
    const QColor disabledText = withAlpha(s.onSurface, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

// Builds the sheet as one string whose order is part of its meaning: among rules of equal weight
// the later one wins. General rules therefore come first, then states, then variants; a rule moved
// up or down can change which colour shows.
QString AppThemeData::styleSheet() const
{
    const ColorScheme& s = scheme;
    const ControlTheme& c = controls;
    // Buttons are about 48 px tall (14 + 20 line + 14): a pill is a radius of half that.
    const double filledRadius = buttonRadius(46);
    // Used for compact and text buttons and for tool buttons. In a pill pack this is 18, against
    // 23 for the filled buttons.
    const double smallRadius = buttonRadius(36);
    // The cap keeps chips with a large radius token at 16.
    const double chipRadius = std::min(tokens.chipRadius, 16.0);
    // Mixes the content colour into the fill and gives the mixed colour, for buttons that have a
    // fill of their own. Variants with a transparent background have nothing to mix with and use a
    // translucent colour directly.
    const auto hover = [](const QColor& on, const QColor& base, double a) {
        return styleSheetColor(compositeOver(withAlpha(on, a), base));
    };
    const QString outlined = c.outlinedButtonOutline.isValid()
                                 ? QStringLiteral("%1 solid %2")
                                       .arg(px(c.outlinedButtonOutlineWidth), styleSheetColor(c.outlinedButtonOutline))
                                 : QStringLiteral("1px solid %1").arg(styleSheetColor(s.outline));
    QString q;
    // This selector matches every widget class and weighs no more than QPushButton or QToolTip
    // alone, so it must stay first for their own text colours to win.
    q += QStringLiteral("QWidget { color: %1; }\n").arg(styleSheetColor(s.onSurface));
    q += QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3; padding: 14px 20px;"
                        " font-size: 14px; font-weight: 500; }\n")
             .arg(styleSheetColor(s.primary), styleSheetColor(s.onPrimary), px(filledRadius));
    q += QStringLiteral("QPushButton:hover { background: %1; }\nQPushButton:pressed { background: %2; }\n")
             .arg(hover(s.onPrimary, s.primary, 0.08), hover(s.onPrimary, s.primary, 0.12));
    // Placed after the hover and pressed rules, which weigh the same, so that a disabled button
    // keeps its muted look under the pointer.
    q += QStringLiteral("QPushButton:disabled { background: %1; color: %2; }\n")
             .arg(styleSheetColor(withAlpha(s.onSurface, 0.12)), styleSheetColor(withAlpha(s.onSurface, 0.38)));
    // The property selector makes this outweigh the plain button rule, so only padding and radius
    // need repeating; colours and font come from there.
    q += QStringLiteral("QPushButton[size=\"compact\"] { padding: 8px 18px; border-radius: %1; }\n")
             .arg(px(smallRadius));
    q += QStringLiteral("QPushButton[variant=\"tonal\"] { background: %1; color: %2; }\n"
                        "QPushButton[variant=\"tonal\"]:hover { background: %3; }\n")
             .arg(styleSheetColor(s.secondaryContainer), styleSheetColor(s.onSecondaryContainer),
                  hover(s.onSecondaryContainer, s.secondaryContainer, 0.08));
    q += QStringLiteral("QPushButton[variant=\"danger\"] { background: %1; color: %2; }\n"
                        "QPushButton[variant=\"danger\"]:hover { background: %3; }\n")
             .arg(styleSheetColor(s.error), styleSheetColor(s.onError), hover(s.onError, s.error, 0.08));
    // The border is passed in as a finished width, style and colour, so the sticker outline and
    // the default share one rule.
    q += QStringLiteral("QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: %2; }\n"
                        "QPushButton[variant=\"outlined\"]:hover { background: %3; }\n")
             .arg(styleSheetColor(s.primary), outlined, styleSheetColor(withAlpha(s.primary, 0.08)));
    q += QStringLiteral("QPushButton[variant=\"text\"] { background: transparent; color: %1; padding: 8px 12px;"
                        " border-radius: %2; }\n"
                        "QPushButton[variant=\"text\"]:hover { background: %3; }\n"
                        "QPushButton[variant=\"text\"]:pressed { background: %4; }\n")
             .arg(styleSheetColor(s.primary), px(smallRadius), styleSheetColor(withAlpha(s.primary, 0.08)),
                  styleSheetColor(withAlpha(s.primary, 0.12)));
    // The variants' colours would otherwise win over the disabled rule above (same weight, later).
    q += QStringLiteral("QPushButton[variant=\"text\"]:disabled { color: %1; }\n")
             .arg(styleSheetColor(withAlpha(s.onSurface, 0.38)));
    q += QStringLiteral("QPushButton[variant=\"tonal\"]:disabled, QPushButton[variant=\"danger\"]:disabled"
                        " { background: %1; color: %2; }\n"
                        "QPushButton[variant=\"outlined\"]:disabled { color: %2; border-color: %1; }\n")
             .arg(styleSheetColor(withAlpha(s.onSurface, 0.12)), styleSheetColor(withAlpha(s.onSurface, 0.38)));
    // A chip is an ordinary button with this variant; its selected look follows the checked state,
    // so the button must be checkable to show it.
    q += QStringLiteral("QPushButton[variant=\"chip\"] { background: %1; color: %2; border: %3 solid %4;"
                        " border-radius: %5; padding: 6px 14px; font-weight: 400; }\n"
                        "QPushButton[variant=\"chip\"]:checked { background: %6; color: %7; }\n")
             .arg(styleSheetColor(c.chipBackground), styleSheetColor(s.onSurface), px(c.chipOutlineWidth),
                  styleSheetColor(c.chipOutline), px(chipRadius), styleSheetColor(c.chipSelected),
                  styleSheetColor(s.onSecondaryContainer));
    q += QStringLiteral("QToolButton { background: transparent; border: none; border-radius: %1; padding: 6px; }\n"
                        "QToolButton:hover { background: %2; }\n")
             .arg(px(smallRadius), styleSheetColor(withAlpha(s.onSurface, 0.08)));
    const QString inputs = QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox");
    // The transparent border takes up the same 1.5 pixels as the focus border below. Gaining focus
    // then only changes its colour, and the text does not shift.
    q += QStringLiteral("%1 { background: %2; color: %3; border: 1.5px solid transparent; border-radius: %4;"
                        " padding: 12px 14px; selection-background-color: %5; selection-color: %6; }\n")
             .arg(inputs, styleSheetColor(c.inputFill), styleSheetColor(s.onSurface), px(tokens.inputRadius),
                  styleSheetColor(s.primary), styleSheetColor(s.onPrimary));
    // The classes are written out again because a state added after the shared list would apply to
    // its last class only.
    q += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QSpinBox:focus"
                        " { border: 1.5px solid %1; }\n")
             .arg(styleSheetColor(s.primary));
    q += QStringLiteral("QMenu { background: %1; border: 1px solid %2; padding: 4px; }\n"
                        "QMenu::item { padding: 8px 20px; border-radius: %3; }\n"
                        "QMenu::item:selected { background: %4; }\n")
             .arg(styleSheetColor(c.menuBackground), styleSheetColor(s.outlineVariant), px(tokens.buttonRadius / 2),
                  styleSheetColor(withAlpha(s.onSurface, 0.08)));
    q += QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 6px 8px; font-size: %3; }\n")
             .arg(styleSheetColor(c.tooltipBackground), styleSheetColor(c.tooltipText), px(text.bodySmall.size));
    q += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { border: none; background: %1;"
                        " max-height: 1px; }\n")
             .arg(styleSheetColor(c.divider));
    // A width of 8 less a margin of 2 on each side leaves a handle 4 pixels wide, so its radius of
    // 2 rounds the ends fully. The zero-height line rules remove the arrow buttons.
    q += QStringLiteral("QScrollArea { background: transparent; border: none; }\n"
                        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }\n"
                        "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }\n"
                        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }\n"
                        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }\n")
             .arg(styleSheetColor(withAlpha(s.onSurface, 0.25)));
    q += QStringLiteral("QLabel[textRole=\"secondary\"] { color: %1; }\n").arg(styleSheetColor(s.onSurfaceVariant));
    // The title of a finished item in a list (struck through by its font).
    q += QStringLiteral("QLabel[textRole=\"finished\"] { color: %1; }\n").arg(styleSheetColor(s.outline));
    // One rule for each role of the type scale. The names are what widgets put in their textRole
    // property, so renaming one here leaves those labels without their size and weight.
    q += textRoleRule("labelSmall", text.labelSmall);
    q += textRoleRule("bodySmall", text.bodySmall);
    q += textRoleRule("labelMedium", text.labelMedium);
    q += textRoleRule("bodyMedium", text.bodyMedium);
    q += textRoleRule("labelLarge", text.labelLarge);
    q += textRoleRule("titleSmall", text.titleSmall);
    q += textRoleRule("bodyLarge", text.bodyLarge);
    q += textRoleRule("titleMedium", text.titleMedium);
    q += textRoleRule("titleLarge", text.titleLarge);
    q += textRoleRule("headlineSmall", text.headlineSmall);
    q += textRoleRule("headlineMedium", text.headlineMedium);
    return q;
}

namespace AppTheme {

// The generated scheme gives every role a starting value, and the pack's palette for this
// brightness is applied on top. A pack without that palette keeps the generated colours unchanged.
SchemeColors schemeOf(const ThemePack& pack, bool dark)
{
    SchemeColors s = generateScheme(pack.seed, pack.variant, dark);
    const std::optional<SkinPalette>& palette = dark ? pack.darkPalette : pack.lightPalette;
    return palette ? palette->apply(s) : s;
}

AppThemeData light(const ThemePack& pack)
{
    return build(pack, false);
}

AppThemeData dark(const ThemePack& pack)
{
    return build(pack, true);
}

// The values are size, weight, line height factor and letter spacing, in the order of TextStyle's
// fields. Only titleMedium, titleLarge and headlineSmall take their weight and spacing from the
// skin; the other roles are the same in every pack.
TextTheme typeScale(const SkinTokens& t)
{
    TextTheme x;
    x.labelSmall = {11, 500, 1.3, 0};
    x.bodySmall = {12, 400, 1.4, 0};
    x.labelMedium = {12, 500, 1.4, 0};
    x.bodyMedium = {14, 400, 1.5, 0};
    x.labelLarge = {14, 500, 1.4, 0};
    x.titleSmall = {14, 500, 1.4, 0};
    x.bodyLarge = {16, 400, 1.45, 0};
    // The smaller title takes 60 percent of the skin's spacing: a token of 0.5 gives 0.3 here and
    // 0.5 in the two larger roles below.
    x.titleMedium = {16, t.titleWeight, 1.35, 0.6 * t.titleLetterSpacing};
    x.titleLarge = {18, t.titleWeight, 1.35, t.titleLetterSpacing};
    x.headlineSmall = {22, t.titleWeight, 1.25, t.titleLetterSpacing};
    // The last value asks for tabular figures, digits of equal width, and this is the one role
    // that sets it.
    x.headlineMedium = {28, 700, 1.15, 0, true};
    return x;
}

} // namespace AppTheme
