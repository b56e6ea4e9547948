/*
 * Pins the colours and Chinese labels that QuadrantInfo gives for the five Quadrant values used
 * here. Qt Test runs readableColor() once per row of readableColor_data(), checking both themes
 * each time, while the other two slots hold their expected values inline. The listColor() checks
 * expect the first row's colours for importantUrgent and the caller's fallback for the other four,
 * so a change to that row's colours must be made in both places.
 */
#include "items/quadrant_info.h"
#include "test_registry.h"

#include <QTest>

class TstQuadrantInfo : public QObject {
    Q_OBJECT
private slots:
    void readableColor_data()
    {
        QTest::addColumn<Quadrant>("quadrant");
        QTest::addColumn<quint32>("light");
        QTest::addColumn<quint32>("dark");
        QTest::addRow("important urgent") << Quadrant::importantUrgent << 0xFFE5484Du << 0xFFEE868Au;
        QTest::addRow("important not urgent") << Quadrant::importantNotUrgent << 0xFF3E63DDu << 0xFF8098E9u;
        QTest::addRow("not important urgent") << Quadrant::notImportantUrgent << 0xFFF5A623u << 0xFFF8C46Eu;
        // The same pair is expected for unsorted below, so these two quadrants can't be told apart
        // by colour, only by label.
        QTest::addRow("neither") << Quadrant::notImportantNotUrgent << 0xFF8B8D98u << 0xFFB2B4BBu;
        QTest::addRow("unsorted") << Quadrant::unsorted << 0xFF8B8D98u << 0xFFB2B4BBu;
    }
    void readableColor()
    {
        QFETCH(Quadrant, quadrant);
        QFETCH(quint32, light);
        QFETCH(quint32, dark);
        QCOMPARE(QuadrantInfo::readableColor(quadrant, ThemeBrightness::light), light);
        QCOMPARE(QuadrantInfo::readableColor(quadrant, ThemeBrightness::dark), dark);
    }

    void labels()
    {
        QCOMPARE(QuadrantInfo::label(Quadrant::importantUrgent), QStringLiteral("重要且紧急"));
        QCOMPARE(QuadrantInfo::label(Quadrant::importantNotUrgent), QStringLiteral("重要不紧急"));
        QCOMPARE(QuadrantInfo::label(Quadrant::notImportantUrgent), QStringLiteral("不重要但紧急"));
        QCOMPARE(QuadrantInfo::label(Quadrant::notImportantNotUrgent), QStringLiteral("不重要不紧急"));
        QCOMPARE(QuadrantInfo::label(Quadrant::unsorted), QStringLiteral("未归类"));
    }

    void listColorHighlightsOnlyUrgentImportant()
    {
        // Differs from each colour in the table, even in its top byte (0x80 against 0xFF), so a
        // match in the loop shows that the argument came back unaltered.
        const quint32 fallback = 0x80123456u;
        QCOMPARE(QuadrantInfo::listColor(Quadrant::importantUrgent, ThemeBrightness::dark, fallback), 0xFFEE868Au);
        QCOMPARE(QuadrantInfo::listColor(Quadrant::importantUrgent, ThemeBrightness::light, fallback), 0xFFE5484Du);
        for (Quadrant q : {Quadrant::importantNotUrgent, Quadrant::notImportantUrgent, Quadrant::notImportantNotUrgent,
                           Quadrant::unsorted}) {
            QCOMPARE(QuadrantInfo::listColor(q, ThemeBrightness::light, fallback), fallback);
            QCOMPARE(QuadrantInfo::listColor(q, ThemeBrightness::dark, fallback), fallback);
        }
    }
};

PLINDO_TEST(TstQuadrantInfo)
#include "tst_quadrant_info.moc"
