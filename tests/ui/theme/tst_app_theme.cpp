/*
 * Checks the theme data computed for each pack, and that ThemeController applies it to running
 * widgets. Most slots call AppTheme::light() or dark() on a pack and compare the result, without
 * touching shared state. The last two go through the controller singleton and real windows. There
 * is no cleanup slot, so those two have to set the pack and brightness they need and leave the
 * controller in light indigo.
 */
#include "test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
const ThemePack& pack(const char* id)
{
    return ThemePack::byId(QString::fromLatin1(id));
}

// Whether any pixel of the picture is within a few steps of `colour`.
bool shows(const QImage& picture, const QColor& colour)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Adds up the differences of the three channels, so being off by 4 in each (12) still
            // matches and 5, 4 and 4 (13) does not. Alpha is not looked at.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <=
                12)
                return true;
        }
    }
    // An empty or blank picture also ends here, so a "not shown" check means little unless the
    // colour was found in a similar picture first.
    return false;
}
} // namespace

class TstAppTheme : public QObject {
    Q_OBJECT
private slots:
    void indigoLight()
    {
        const AppThemeData t = AppTheme::light(pack("indigo"));
        QCOMPARE(t.pageBackground, t.scheme.surfaceContainerLow);
        QCOMPARE(t.cardColor, t.scheme.surface);
        QCOMPARE(t.card.radius, 16.0);
        QCOMPARE(t.card.outlineWidth, 1.0);
        // The outline is the scheme colour made translucent, so colour and alpha are compared
        // apart. An opacity of 0.4 gives 0.4 * 255 = 102.
        QCOMPARE(t.card.outline.rgb(), t.scheme.outlineVariant.rgb());
        QCOMPARE(t.card.outline.alpha(), qRound(0.4 * 255));
        QCOMPARE(t.card.elevation, 0.0);
        const AppShapes s = AppShapes::of(t);
        // The parentheses around each list keep its commas from being read as further macro
        // arguments.
        QCOMPARE((QList<double>{s.xs, s.sm, s.md, s.lg, s.xl}), (QList<double>{6, 12, 16, 24, 28}));
    }

    void pageBackgroundAndCardColours()
    {
        const AppThemeData inkLight = AppTheme::light(pack("ink"));
        QCOMPARE(inkLight.pageBackground, QColor(0xFFF6F2E6));
        const AppThemeData indigoDark = AppTheme::dark(pack("indigo"));
        // Dark mode changes the roles: the page takes surface, which is the card colour in light
        // indigo, and cards take surfaceContainerHigh.
        QCOMPARE(indigoDark.pageBackground, indigoDark.scheme.surface);
        QCOMPARE(indigoDark.cardColor, indigoDark.scheme.surfaceContainerHigh);
        QCOMPARE(indigoDark.controls.navBarBackground, indigoDark.scheme.surfaceContainer);
        QCOMPARE(inkLight.controls.dialogBackground, inkLight.scheme.surface);
    }

    void candyIsSoftAndRound()
    {
        const AppThemeData light = AppTheme::light(pack("candy"));
        QVERIFY(light.tokens.pillButtons);
        QVERIFY(light.controls.fabStadium);
        // A pill's radius is half the button height, so 48 gives 24. Packs without pill buttons
        // have a fixed radius, such as ink's 8 below.
        QCOMPARE(light.buttonRadius(48), 24.0);
        QCOMPARE(light.card.elevation, 10.0);
        QCOMPARE(light.card.shadowColor.rgb(), light.scheme.primary.rgb());
        QCOMPARE(light.card.shadowColor.alpha(), qRound(0.3 * 255));
        QVERIFY(!light.card.outline.isValid());
        QCOMPARE(light.text.titleLarge.weight, 800);
        QCOMPARE(light.text.headlineSmall.weight, 800);
        // In the dark, candy cards swap their coloured shadow for a thin white outline at 7%
        // opacity, which rounds from 17.85 to an alpha of 18.
        const AppThemeData dark = AppTheme::dark(pack("candy"));
        QCOMPARE(dark.card.elevation, 0.0);
        QCOMPARE(dark.card.outline.rgba(), qRgba(255, 255, 255, qRound(0.07 * 255)));
        QCOMPARE(dark.card.outlineWidth, 1.0);
        // Other packs keep a rounded rectangle.
        QCOMPARE(AppTheme::light(pack("ink")).buttonRadius(48), 8.0);
    }

    void journalSticker()
    {
        const AppThemeData t = AppTheme::light(pack("journal"));
        QCOMPARE(t.card.elevation, 2.0);
        QCOMPARE(t.card.shadowColor.rgb(), QColor(0xFF4A3218).rgb());
        QCOMPARE(t.card.shadowColor.alpha(), qRound(0.3 * 255));
        QCOMPARE(t.controls.chipOutlineWidth, 1.5);
        QCOMPARE(t.controls.chipOutline.rgb(), t.scheme.onSurface.rgb());
        QCOMPARE(t.controls.outlinedButtonOutlineWidth, 1.5);
        QVERIFY(t.controls.outlinedButtonOutline.isValid());
        // An invalid colour here means the pack gives outlined buttons no outline colour of its
        // own, as with indigo.
        QVERIFY(!AppTheme::light(pack("indigo")).controls.outlinedButtonOutline.isValid());
        QCOMPARE(AppTheme::light(pack("indigo")).controls.chipOutline,
                 AppTheme::light(pack("indigo")).scheme.outlineVariant);
    }

    // Light glass is white at 52%, an alpha of 133 after rounding. Dark glass takes its colour
    // from the scheme at 55%, an alpha of 140.
    void glassCard()
    {
        const AppThemeData light = AppTheme::light(pack("aurora"));
        QCOMPARE(light.card.fill.rgba(), qRgba(255, 255, 255, qRound(0.52 * 255)));
        QCOMPARE(light.card.outline.rgba(), qRgba(255, 255, 255, qRound(0.8 * 255)));
        const AppThemeData dark = AppTheme::dark(pack("aurora"));
        QCOMPARE(dark.card.fill.rgb(), dark.scheme.surfaceContainerHigh.rgb());
        QCOMPARE(dark.card.fill.alpha(), qRound(0.55 * 255));
    }

    void typeScale()
    {
        const TextTheme ink = AppTheme::typeScale(pack("ink").skin);
        QCOMPARE(ink.titleLarge.letterSpacing, 1.2);
        // titleMedium gets 0.6 of the spacing that titleLarge has, here 0.72.
        QCOMPARE(ink.titleMedium.letterSpacing, 0.6 * 1.2);
        QCOMPARE(ink.titleMedium.weight, 600);
        QCOMPARE(ink.headlineMedium.size, 28.0);
        // Tabular figures share one width, so a changing number does not shift the text around it.
        QVERIFY(ink.headlineMedium.tabularFigures);
        QCOMPARE(ink.bodyLarge.lineHeight, 1.45);
        const TextStyle strong = AppTextRoles::bodyStrong(ink);
        QCOMPARE(strong.size, 16.0);
        QCOMPARE(strong.weight, 500);
    }

    void fallbacksWithoutExtensions()
    {
        // A copy, so dropping its extensions leaves the theme of the pack alone.
        AppThemeData bare = AppTheme::dark(pack("candy"));
        bare.semantic.reset();
        bare.shapes.reset();
        bare.skin.reset();
        QCOMPARE(AppSemanticColors::of(bare), AppSemanticColors::dark());
        // With no semantic set attached, the scheme's dark flag alone decides between the light
        // and dark colours. Flipping it must change the answer.
        bare.scheme.dark = false;
        QCOMPARE(AppSemanticColors::of(bare), AppSemanticColors::light());
        const AppShapes s = AppShapes::of(bare);
        QCOMPARE((QList<double>{s.xs, s.sm, s.md, s.lg, s.xl}), (QList<double>{6, 12, 16, 24, 28}));
        // The fallback skin is always indigo's, even though this data was made from candy.
        QCOMPARE(AppSkinStyle::of(bare), AppSkinStyle::fromSkin(pack("indigo").skin));
        QCOMPARE(AppSemanticColors::light().warningContainer, QColor(0xFFFCEFD4));
        QCOMPARE(AppSemanticColors::dark().info, QColor(0xFFA9B2F5));
    }

    void lerpRules()
    {
        const AppThemeData indigo = AppTheme::light(pack("indigo"));
        const AppThemeData aurora = AppTheme::light(pack("aurora"));
        // lerp() takes a pointer so that null can mean "no target", and &* turns the optional's
        // content into one. Halfway, xs is 6.5 and md is 17.
        const AppShapes mid = indigo.shapes->lerp(&*aurora.shapes, 0.5);
        QCOMPARE(mid.xs, (6 + 7) / 2.0);
        QCOMPARE(mid.md, (16 + 18) / 2.0);
        QCOMPARE(indigo.shapes->lerp(nullptr, 0.7), *indigo.shapes);
        // The skin switches in one step at the midpoint.
        QCOMPARE(indigo.skin->lerp(&*aurora.skin, 0.49), *indigo.skin);
        // The midpoint itself already belongs to the target skin: 0.49 keeps indigo and 0.5 gives
        // aurora.
        QCOMPARE(indigo.skin->lerp(&*aurora.skin, 0.5), *aurora.skin);
        QCOMPARE(aurora.skin->progressFlavor, ProgressFlavor::glow);
        QCOMPARE(indigo.skin->lerp(nullptr, 0.9), *indigo.skin);
        // Semantic colours only change between light and dark, channel by channel.
        QCOMPARE(*indigo.semantic, *aurora.semantic);
        const AppSemanticColors darkSet = AppSemanticColors::dark();
        const AppSemanticColors half = AppSemanticColors::light().lerp(&darkSet, 0.5);
        // Worked by hand: red is (46 + 124) / 2 = 85, blue is (82 + 154) / 2 = 118, and green is
        // 187.5, which the + 1 rounds up to 188.
        QCOMPARE(half.success, QColor((0x2E + 0x7C) / 2, (0x9E + 0xD9 + 1) / 2, (0x52 + 0x9A) / 2));
        QCOMPARE(AppSemanticColors::light().lerp(nullptr, 0.5), AppSemanticColors::light());
    }

    // For each pack in both brightnesses, the gradient must start exactly at the page colour and
    // stay opaque. The second stop has to differ from the first unless the skin's accent alpha is
    // 0.
    void backgroundGradient()
    {
        for (const ThemePack& p : ThemePack::all()) {
            for (bool dark : {false, true}) {
                const AppThemeData t = dark ? AppTheme::dark(p) : AppTheme::light(p);
                const auto stops = t.skin->backgroundGradient(t.scheme, t.pageBackground);
                QCOMPARE(stops[0], t.pageBackground);
                for (const QColor& c : stops)
                    QCOMPARE(c.alpha(), 255);
                QVERIFY(stops[1] != stops[0] || t.skin->gradientAccentAlpha == 0);
            }
        }
        const AppThemeData t = AppTheme::light(pack("aurora"));
        const auto withAccent = t.skin->backgroundGradient(t.scheme, Qt::white, QColor(Qt::red));
        // Red mixed into white keeps the red channel at 255 and lowers green, which shows that the
        // accent passed in was used.
        QVERIFY(withAccent[1].red() == 255 && withAccent[1].green() < 255);
    }

    // A disabled button of any variant loses its colour, as the filled one does: its accent (the fill, or
    // the text of the see-through ones) is nowhere in its picture.
    void disabledButtonsLookDisabled_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("accent");
        QTest::addRow("filled") << QString() << "primary";
        QTest::addRow("outlined") << "outlined" << "primary";
        QTest::addRow("text") << "text" << "primary";
        QTest::addRow("tonal") << "tonal" << "secondaryContainer";
        QTest::addRow("danger") << "danger" << "error";
    }
    void disabledButtonsLookDisabled()
    {
        QFETCH(QString, variant);
        QFETCH(QString, accent);
        // Set here and not assumed, because the expected colour is read from the current theme and
        // the controller is shared between tests.
        ThemeController::instance().setThemePackId(QStringLiteral("indigo"));
        ThemeController::instance().setDark(false);
        const ColorScheme& s = currentTheme().scheme;
        // Any name other than "primary" and "error" ends up as secondaryContainer, so a row with a
        // new accent needs its own branch.
        const QColor colour = accent == u"primary" ? s.primary : accent == u"error" ? s.error : s.secondaryContainer;
        QWidget window;
        window.resize(260, 80);
        auto* button = new QPushButton(QStringLiteral("开始计时"), &window);
        // Set before the window is shown, because style sheet rules that match on a property are
        // resolved when the widget is polished. A later change would need a new polish.
        button->setProperty("variant", variant);
        button->setGeometry(10, 10, 220, 48);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The enabled button is checked first to prove that the accent can be found in the
        // picture. Without that, its absence below would prove nothing.
        QVERIFY(shows(button->grab().toImage(), colour));
        button->setEnabled(false);
        QVERIFY(!shows(button->grab().toImage(), colour));
    }

    void controllerRestylesOpenWindows()
    {
        ThemeController& c = ThemeController::instance();
        QSignalSpy spy(&c, &ThemeController::changed);
        QLabel window(QStringLiteral("页面"));
        window.show();
        c.setThemePackId(QStringLiteral("journal"));
        c.setDark(true);
        // One signal per real change, so this needs a start that is neither journal nor dark. The
        // slot before leaves the controller in light indigo.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(c.themePackId(), QStringLiteral("journal"));
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0xFF221B10));
        QCOMPARE(qApp->styleSheet(), c.theme().styleSheet());
        // An unknown id falls back to indigo. Coming from journal that is a real change, and it
        // sends the third signal.
        c.setThemePackId(QStringLiteral("no-such-pack"));
        QCOMPARE(c.themePackId(), QStringLiteral("indigo"));
        c.setThemePackId(QStringLiteral("indigo"));
        QCOMPARE(spy.count(), 3); // same pack again: nothing to do
        c.setDark(false);
        // Dark mode stayed on through the pack changes, so only now does the open window get
        // indigo's light page colour.
        QCOMPARE(window.palette().color(QPalette::Window), c.theme().scheme.surfaceContainerLow);
    }
};

PLINDO_TEST(TstAppTheme)
#include "tst_app_theme.moc"
