/*
 * Checks the colour code in two ways: against fixed ARGB values for pure blue, and against bounds
 * on tone, contrast and hue for several other seeds. Each _data function fills a table that Qt
 * Test feeds row by row to the slot of the same name, so column names and types must match the
 * QFETCH lines there. The fixed-value tests build a palette or a whole scheme and compare hex text
 * exactly. The round trip ties Hct::fromArgb and Hct::solve together, and the seed test reads
 * tones back from the finished colours.
 */
#include "test_registry.h"
#include "theme_color/contrast.h"
#include "theme_color/dynamic_scheme.h"
#include "theme_color/tonal_palette.h"

#include <QTest>

namespace {
// Pads to eight digits, so 0x0000003c gives "0000003c". Comparing these strings instead of the
// numbers makes a failed QCOMPARE print colours in hex rather than in decimal.
QString hex(quint32 argb)
{
    return QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0'));
}
// The tone is read back from a finished colour whose channels are already rounded to 8 bits, so it
// can differ slightly from the tone that was asked for.
double toneOf(quint32 argb)
{
    return colorMath::lstarFromArgb(argb);
}
} // namespace

// Lets the enum be held in a QVariant, as a test column needs. The macro specialises a template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SchemeVariant)

// Reference values are those published with the dynamic-colour algorithm for the seed 0xFF0000FF.
class TstDynamicColor : public QObject {
    Q_OBJECT
private slots:
    void paletteOfBlue_data()
    {
        QTest::addColumn<double>("chroma"); // < 0: the seed's own chroma
        QTest::addColumn<double>("tone");
        QTest::addColumn<quint32>("argb");
        // Pairs of tone and expected colour at one hue and chroma. At the two ends the tone alone
        // decides: 0 is black and 100 is white, however strong the chroma.
        const quint32 full[][2] = {{0, 0xff000000},  {3, 0xff00003c},  {10, 0xff00006e}, {20, 0xff0001ac},
                                   {30, 0xff0000ef}, {40, 0xff343dff}, {50, 0xff5a64ff}, {60, 0xff7c84ff},
                                   {70, 0xff9da3ff}, {80, 0xffbec2ff}, {90, 0xffe0e0ff}, {95, 0xfff1efff},
                                   {99, 0xfffffbff}, {100, 0xffffffff}};
        // -1.0 is a marker, not a chroma; the test swaps it for the chroma measured on the seed.
        // The cast to double is needed because Qt Test checks the type of each streamed value
        // against its column, and t is a quint32.
        for (const auto& [t, c] : full)
            QTest::addRow("seed chroma, tone %u", t) << -1.0 << double(t) << c;
        // The same hue at a fixed low chroma. At tone 40 the result is 0xff5c5d72, far greyer than
        // the 0xff343dff of the table above.
        const quint32 soft[][2] = {{90, 0xffe1e0f9}, {80, 0xffc5c4dd}, {70, 0xffa9a9c1},
                                   {60, 0xff8f8fa6}, {50, 0xff75758b}, {40, 0xff5c5d72},
                                   {30, 0xff444559}, {20, 0xff2e2f42}, {10, 0xff191a2c}};
        for (const auto& [t, c] : soft)
            QTest::addRow("chroma 16, tone %u", t) << 16.0 << double(t) << c;
    }
    void paletteOfBlue()
    {
        QFETCH(double, chroma);
        QFETCH(double, tone);
        QFETCH(quint32, argb);
        const Hct blue = Hct::fromArgb(0xff0000ff);
        // Hue comes from the seed in both tables; only the chroma switches. A row with -1 takes
        // blue.chroma, a row with 16 uses 16 as it stands.
        const TonalPalette palette{blue.hue, chroma < 0 ? blue.chroma : chroma};
        QCOMPARE(hex(palette.tone(tone)), hex(argb));
    }

    void hctRoundTrip()
    {
        // A colour that sRGB can show comes back unchanged from its own hue, chroma and tone.
        for (quint32 argb : {0xff6750a4u, 0xff4f5bd5u, 0xffd84f76u, 0xffb26a00u, 0xff123456u, 0xff7e57c2u}) {
            // The result must match in every channel bit, so both directions have to be precise
            // enough to land on the same 8-bit colour again.
            const Hct h = Hct::fromArgb(argb);
            QCOMPARE(hex(Hct::solve(h.hue, h.chroma, h.tone)), hex(argb));
        }
    }

    void referenceSchemes_data()
    {
        QTest::addColumn<SchemeVariant>("variant");
        QTest::addColumn<bool>("dark");
        // The role is a string that referenceSchemes looks up in its own map, so a new role here
        // needs an entry there as well.
        QTest::addColumn<QString>("role");
        QTest::addColumn<quint32>("argb");
        const auto ts = SchemeVariant::tonalSpot;
        const auto nt = SchemeVariant::neutral;
        QTest::addRow("tonal light primary") << ts << false << "primary" << 0xff555992u;
        QTest::addRow("tonal light primaryContainer") << ts << false << "primaryContainer" << 0xffe0e0ffu;
        QTest::addRow("tonal light onPrimaryContainer") << ts << false << "onPrimaryContainer" << 0xff11144bu;
        QTest::addRow("tonal light surface") << ts << false << "surface" << 0xfffbf8ffu;
        QTest::addRow("tonal light onSurface") << ts << false << "onSurface" << 0xff1b1b21u;
        QTest::addRow("tonal light onSecondary") << ts << false << "onSecondary" << 0xffffffffu;
        QTest::addRow("tonal light onTertiary") << ts << false << "onTertiary" << 0xffffffffu;
        QTest::addRow("tonal light onError") << ts << false << "onError" << 0xffffffffu;
        // This is also the palette's value for the seed's own chroma at tone 80. The two tables
        // part at tone 40, where the palette has 0xff343dff but the light primary is the softer
        // 0xff555992.
        QTest::addRow("tonal dark primary") << ts << true << "primary" << 0xffbec2ffu;
        QTest::addRow("tonal dark primaryContainer") << ts << true << "primaryContainer" << 0xff3e4278u;
        QTest::addRow("tonal dark onPrimaryContainer") << ts << true << "onPrimaryContainer" << 0xffe0e0ffu;
        QTest::addRow("tonal dark onTertiaryContainer") << ts << true << "onTertiaryContainer" << 0xffffd8eeu;
        // White in the light rows, these three roles turn dark here because their backgrounds
        // change sides. 0xff2e2f42 is the chroma 16 palette at tone 20.
        QTest::addRow("tonal dark onSecondary") << ts << true << "onSecondary" << 0xff2e2f42u;
        QTest::addRow("tonal dark onTertiary") << ts << true << "onTertiary" << 0xff46263bu;
        QTest::addRow("tonal dark onError") << ts << true << "onError" << 0xff690005u;
        QTest::addRow("tonal dark surface") << ts << true << "surface" << 0xff131318u;
        QTest::addRow("tonal dark onSurface") << ts << true << "onSurface" << 0xffe4e1e9u;
        QTest::addRow("neutral light primary") << nt << false << "primary" << 0xff5d5d6cu;
        QTest::addRow("neutral light primaryContainer") << nt << false << "primaryContainer" << 0xffe2e1f3u;
        QTest::addRow("neutral light onPrimaryContainer") << nt << false << "onPrimaryContainer" << 0xff1a1b27u;
        QTest::addRow("neutral light surface") << nt << false << "surface" << 0xfffcf8fau;
        QTest::addRow("neutral dark primary") << nt << true << "primary" << 0xffc6c5d6u;
        QTest::addRow("neutral dark primaryContainer") << nt << true << "primaryContainer" << 0xff454654u;
        QTest::addRow("neutral dark onPrimaryContainer") << nt << true << "onPrimaryContainer" << 0xffe2e1f3u;
        // Equal to the chroma 16 palette at tone 90, whereas the tonal variant gives a pink,
        // 0xffffd8ee, for the same role.
        QTest::addRow("neutral dark onTertiaryContainer") << nt << true << "onTertiaryContainer" << 0xffe1e0f9u;
        QTest::addRow("neutral dark surface") << nt << true << "surface" << 0xff131315u;
    }
    void referenceSchemes()
    {
        QFETCH(SchemeVariant, variant);
        QFETCH(bool, dark);
        QFETCH(QString, role);
        QFETCH(quint32, argb);
        const SchemeColors s = generateScheme(0xff0000ff, variant, dark);
        // Maps the role text of a row to the matching field, which lets one test body serve all
        // the rows.
        const QHash<QString, quint32> roles{{"primary", s.primary},
                                            {"primaryContainer", s.primaryContainer},
                                            {"onPrimaryContainer", s.onPrimaryContainer},
                                            {"surface", s.surface},
                                            {"onSurface", s.onSurface},
                                            {"onSecondary", s.onSecondary},
                                            {"onTertiary", s.onTertiary},
                                            {"onTertiaryContainer", s.onTertiaryContainer},
                                            {"onError", s.onError}};
        // value() would return 0 for an unknown key, and a mistyped role would then look like a
        // wrong colour. This check reports it as a missing role instead.
        QVERIFY(roles.contains(role));
        QCOMPARE(hex(roles.value(role)), hex(argb));
    }

    // For the seeds the packs use: tones land where the roles put them and text roles read on their backgrounds.
    void packSeedInvariants_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<SchemeVariant>("variant");
        QTest::addColumn<bool>("dark");
        // The variant belongs to the seed: the greyish 0xFF5C5F66 is run as neutral, the other
        // four as tonalSpot.
        const std::pair<quint32, SchemeVariant> seeds[] = {{0xFF4F5BD5, SchemeVariant::tonalSpot},
                                                           {0xFF5C5F66, SchemeVariant::neutral},
                                                           {0xFFD84F76, SchemeVariant::tonalSpot},
                                                           {0xFF7E57C2, SchemeVariant::tonalSpot},
                                                           {0xFFB26A00, SchemeVariant::tonalSpot}};
        // Each seed is tested light and dark, so five seeds make ten rows, named like "ff4f5bd5
        // light".
        for (const auto& [seed, variant] : seeds) {
            QTest::addRow("%08x light", seed) << seed << variant << false;
            QTest::addRow("%08x dark", seed) << seed << variant << true;
        }
    }
    void packSeedInvariants()
    {
        QFETCH(quint32, seed);
        QFETCH(SchemeVariant, variant);
        QFETCH(bool, dark);
        const SchemeColors s = generateScheme(seed, variant, dark);
        // The margin of 0.6 takes up the rounding to 8-bit channels while still telling
        // neighbouring tones apart; the closest pair below, 4 and 6 in the dark scheme, differs by
        // 2.
        const auto near = [](double actual, double expected) { return std::abs(actual - expected) < 0.6; };
        QVERIFY(near(toneOf(s.surface), dark ? 6 : 98));
        // From lowest to highest the containers get darker in a light scheme (100 to 90) and
        // lighter in a dark one (4 to 22). The plain surface, 98 or 6, lies between the lowest and
        // the low container.
        QVERIFY(near(toneOf(s.surfaceContainerLowest), dark ? 4 : 100));
        QVERIFY(near(toneOf(s.surfaceContainerLow), dark ? 10 : 96));
        QVERIFY(near(toneOf(s.surfaceContainer), dark ? 12 : 94));
        QVERIFY(near(toneOf(s.surfaceContainerHigh), dark ? 17 : 92));
        QVERIFY(near(toneOf(s.surfaceContainerHighest), dark ? 22 : 90));
        QVERIFY(near(toneOf(s.primary), dark ? 80 : 40));
        QVERIFY(near(toneOf(s.primaryContainer), dark ? 30 : 90));
        QCOMPARE(hex(s.shadow), hex(0xff000000));
        // Passes when the contrast reaches the wanted ratio less 0.05, so 4.45 is enough for 4.5.
        // The slack is again for rounded channels.
        const auto readable = [](quint32 fg, quint32 bg, double ratio) {
            return contrast::ratioOfTones(toneOf(fg), toneOf(bg)) >= ratio - 0.05;
        };
        QVERIFY(readable(s.onPrimary, s.primary, 4.5));
        QVERIFY(readable(s.onPrimaryContainer, s.primaryContainer, 4.5));
        QVERIFY(readable(s.onSecondaryContainer, s.secondaryContainer, 4.5));
        QVERIFY(readable(s.onTertiaryContainer, s.tertiaryContainer, 4.5));
        QVERIFY(readable(s.onErrorContainer, s.errorContainer, 4.5));
        QVERIFY(readable(s.onSurface, s.surface, 7.0));
        // The highest container is the hardest of these backgrounds for this text: the darkest in
        // light mode and the lightest in dark mode. Passing here covers the plain surface and the
        // other containers too.
        QVERIFY(readable(s.onSurfaceVariant, s.surfaceContainerHighest, 4.5));
        QVERIFY(readable(s.onInverseSurface, s.inverseSurface, 7.0));
        // The seed's hue survives in the primary.
        const double hueGap = std::abs(Hct::fromArgb(s.primary).hue - Hct::fromArgb(seed).hue);
        // Hue is an angle, so the gap is taken the short way round: hues 358 and 2 differ by 356,
        // and 360 - 356 gives 4, which passes. The neutral variant is exempt from the limit.
        QVERIFY(std::min(hueGap, 360 - hueGap) < 5 || variant == SchemeVariant::neutral);
    }
};

PLINDO_TEST(TstDynamicColor)
#include "tst_dynamic_color.moc"
