/*
 * Checks the built-in theme packs first as plain data and then as colour schemes. The data tests
 * read the shared list behind ThemePack::all() and ThemePack::byId(); the scheme tests pass a pack
 * through AppTheme::schemeOf and compare the result with generateScheme or with literal colours.
 * Nothing here changes a pack, so the tests do not depend on each other's order. Expected values
 * are written out by hand, so changing a tested token or colour means changing it here too.
 */
#include "test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_pack.h"

#include <QTest>

class TstThemePack : public QObject {
    Q_OBJECT
private slots:
    void packsInOrder()
    {
        const QList<ThemePack>& all = ThemePack::all();
        QStringList ids;
        for (const ThemePack& p : all)
            ids << p.id;
        // Order comes first because the checks below reach packs by index, such as all[2] for
        // candy. A failed QCOMPARE leaves the test, so a shorter or reordered list is never
        // indexed.
        QCOMPARE(ids, (QStringList{"indigo", "ink", "candy", "aurora", "journal"}));
        QCOMPARE(all[1].name, QStringLiteral("水墨 · 宣纸"));
        QCOMPARE(all[4].tagline, QStringLiteral("贴纸、缝线和手作的温度"));
        QCOMPARE(all[2].seed, 0xFFD84F76u);
        QCOMPARE(all[1].variant, SchemeVariant::neutral);
        QCOMPARE(all[3].variant, SchemeVariant::tonalSpot);
        // The first pack carries no palette in either brightness, which is why its scheme can
        // equal the generated one in indigoSchemeIsTheGeneratedOne.
        QVERIFY(!all[0].lightPalette && !all[0].darkPalette);
        for (int i = 1; i < 5; ++i)
            QVERIFY(all[i].lightPalette && all[i].darkPalette);
    }

    // Lookup is exact: neither case nor spaces are forgiven, so "Ink" and " ink" land on indigo
    // just like an empty or unknown id.
    void byId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::addRow("exact") << "ink"
                               << "ink";
        QTest::addRow("last") << "journal"
                              << "journal";
        QTest::addRow("capitalised") << "Ink"
                                     << "indigo";
        QTest::addRow("empty") << ""
                               << "indigo";
        QTest::addRow("unknown") << "sunset"
                                 << "indigo";
        QTest::addRow("padded") << " ink"
                                << "indigo";
    }
    void byId()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(ThemePack::byId(id).id, expected);
    }

    void skinTokensAsTabled()
    {
        const auto& ink = ThemePack::byId("ink").skin;
        QCOMPARE(ink.cardRadius, 10.0);
        QCOMPARE(ink.chipRadius, 6.0);
        QCOMPARE(ink.titleWeight, 600);
        QCOMPARE(ink.titleLetterSpacing, 1.2);
        QCOMPARE(ink.ornament, SectionHeaderOrnament::inkBar);
        QCOMPARE(ink.progressFlavor, ProgressFlavor::brush);
        QCOMPARE(*ink.lightBackground, 0xFFF6F2E6u);
        const auto& candy = ThemePack::byId("candy").skin;
        QVERIFY(candy.pillButtons);
        QCOMPARE(candy.cardFace, CardFace::soft);
        QCOMPARE(candy.cardBorderWidth, 0.0);
        QCOMPARE(candy.gradientAccentAlpha, 0.09);
        QCOMPARE(candy.sheetRadius, 32.0);
        const auto& aurora = ThemePack::byId("aurora").skin;
        QVERIFY(aurora.auroraNight);
        QCOMPARE(aurora.gradientTertiaryAlpha, 0.24);
        QCOMPARE(*aurora.darkBackground, 0xFF0D1220u);
        const auto& journal = ThemePack::byId("journal").skin;
        QCOMPARE(journal.cardFace, CardFace::sticker);
        QCOMPARE(journal.cardBorderWidth, 1.2);
        QCOMPARE(journal.fabRadius, 14.0);
        const auto& indigo = ThemePack::byId("indigo").skin;
        // Both backgrounds may be unset, so code that reads them for an arbitrary pack has to test
        // before dereferencing.
        QVERIFY(!indigo.lightBackground && !indigo.darkBackground);
        QCOMPARE(indigo.backgroundKind, SkinBackgroundKind::plain);
        QCOMPARE(int(ProgressFlavor::stitch), 4); // position matters to callers
        QCOMPARE(int(PageFlavor::checkin), 4);
    }

    void palettesEndUpInTheScheme()
    {
        const ThemePack& ink = ThemePack::byId("ink");
        // Same seed, variant and brightness as the pack, without its palette: the baseline that
        // shows which roles the palette leaves alone, here error and inverseSurface.
        const SchemeColors generated = generateScheme(ink.seed, ink.variant, false);
        const SchemeColors s = AppTheme::schemeOf(ink, false);
        QCOMPARE(s.primary, 0xFF33312Bu);
        QCOMPARE(s.surfaceContainerHigh, 0xFFEFE9D9u);
        QCOMPARE(s.outlineVariant, 0xFFD9D3BFu);
        QCOMPARE(s.error, generated.error);
        QCOMPARE(s.inverseSurface, generated.inverseSurface);
        const SchemeColors d = AppTheme::schemeOf(ThemePack::byId("journal"), true);
        QCOMPARE(d.onTertiaryContainer, 0xFFFFDBD0u);
        QCOMPARE(d.surface, 0xFF221B10u);
        QVERIFY(d.dark);
    }

    void indigoSchemeIsTheGeneratedOne()
    {
        const ThemePack& indigo = ThemePack::byId("indigo");
        for (bool dark : {false, true}) {
            const SchemeColors a = AppTheme::schemeOf(indigo, dark);
            // The seed and variant are literals, not indigo.seed and indigo.variant, so a changed
            // pack fails here instead of moving both sides together.
            const SchemeColors b = generateScheme(0xFF4F5BD5, SchemeVariant::tonalSpot, dark);
            QCOMPARE(a.primary, b.primary);
            QCOMPARE(a.surfaceContainerLow, b.surfaceContainerLow);
            QCOMPARE(a.outlineVariant, b.outlineVariant);
        }
    }
};

PLINDO_TEST(TstThemePack)
#include "tst_theme_pack.moc"
