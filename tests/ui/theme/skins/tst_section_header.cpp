/*
 * Checks a section title with its small ornament: which ornament and colour a theme pack gives,
 * where the title starts, how it is shortened, and how high the header is. The pack tests set the
 * process theme first and create the widgets afterwards, because the header takes its look from
 * the current theme and, for some ornaments, from the page it sits on. The last test leaves the
 * widget out and examines the outline and picture of the tape painter directly.
 */
#include "kit/controls/section_header.h"
#include "kit/paint/skin_background.h"
#include "skin_test_helpers.h"
#include "test_registry.h"

#include <QFontMetricsF>
#include <QTest>

class TstSectionHeader : public QObject {
    Q_OBJECT
private:
    // Stands for a colour in the data table. The rows are built before the test switches the
    // theme, so the real colours are not known yet; colorOf looks them up once the pack is active.
    enum class Role { none, primary, tertiary, error, onSecondaryContainer, pageSchedule };
    static QColor colorOf(Role role, const ColorScheme& s)
    {
        switch (role) {
        case Role::none:
            return {};
        case Role::primary:
            return s.primary;
        case Role::tertiary:
            return s.tertiary;
        case Role::error:
            return s.error;
        case Role::onSecondaryContainer:
            return s.onSecondaryContainer;
        case Role::pageSchedule:
            return PageFlavorAccent::accentOf(PageFlavor::schedule, s);
        }
        // Reached only by a number outside the enum, which the cast from int would let through.
        return {};
    }

private slots:
    // A colour set on the header wins over everything else. Without one, candy, aurora and journal
    // take the accent of the page, or their own scheme colour when there is no page. Enums travel
    // through the table as int and are cast back in the test.
    void ornamentAndColour_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<bool>("onPage");
        QTest::addColumn<bool>("errorColour");
        QTest::addColumn<int>("ornament");
        QTest::addColumn<int>("expected");
        using O = SectionHeaderOrnament;
        QTest::addRow("indigo has none") << "indigo" << true << false << int(O::none) << int(Role::none);
        QTest::addRow("ink bar ignores the page") << "ink" << true << false << int(O::inkBar) << int(Role::tertiary);
        QTest::addRow("ink bar takes a colour") << "ink" << true << true << int(O::inkBar) << int(Role::error);
        QTest::addRow("candy dot outside a page")
            << "candy" << false << false << int(O::candyDot) << int(Role::primary);
        QTest::addRow("candy dot on a page") << "candy" << true << false << int(O::candyDot) << int(Role::pageSchedule);
        QTest::addRow("candy dot red for overdue") << "candy" << true << true << int(O::candyDot) << int(Role::error);
        QTest::addRow("glow dot outside a page")
            << "aurora" << false << false << int(O::glowDot) << int(Role::tertiary);
        QTest::addRow("glow dot on a page") << "aurora" << true << false << int(O::glowDot) << int(Role::pageSchedule);
        QTest::addRow("tape outside a page")
            << "journal" << false << false << int(O::tape) << int(Role::onSecondaryContainer);
        QTest::addRow("tape on a page") << "journal" << true << false << int(O::tape) << int(Role::pageSchedule);
    }
    void ornamentAndColour()
    {
        QFETCH(bool, errorColour);
        QFETCH(int, ornament);
        QFETCH(int, expected);
        QFETCH(QString, pack);
        QFETCH(bool, onPage);
        // Declared before the widgets so that it is destroyed after them: they live and die under
        // the pack being tested.
        ScopedTheme theme(pack, false);
        const ColorScheme& s = currentTheme().scheme;
        auto* header = new SectionHeader(QStringLiteral("今天"));
        SkinBackground page(PageFlavor::schedule);
        QWidget loose;
        // The header was created without a parent. From here the page or the loose widget owns it
        // and deletes it at the end of the test.
        header->setParent(onPage ? static_cast<QWidget*>(&page) : &loose);
        if (errorColour)
            header->setColor(s.error);
        const SectionOrnamentPainter o = header->ornamentPainter();
        QCOMPARE(int(o.ornament), ornament);
        // For indigo the expected colour is an invalid QColor, so a header without an ornament
        // must not carry a leftover colour.
        QCOMPARE(o.color, colorOf(Role(expected), s));
        if (o.ornament == SectionHeaderOrnament::tape)
            QCOMPARE(o.paper, s.secondaryContainer);
        QCOMPARE(header->titleColor(), errorColour ? s.error : s.onSurface);
    }

    // The title starts at the ornament's width plus a gap of 8. The gap goes away together with
    // the ornament, so both indigo and a switched-off candy dot start at 0.
    void titleStartsAfterOrnamentAndGap_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<bool>("show");
        QTest::addColumn<double>("left");
        QTest::addRow("no ornament, no gap") << "indigo" << true << 0.0;
        QTest::addRow("ornament switched off") << "candy" << false << 0.0;
        QTest::addRow("ink bar 3.5 + 8") << "ink" << true << 11.5;
        QTest::addRow("candy dot 9 + 8") << "candy" << true << 17.0;
        QTest::addRow("tape 20 + 8") << "journal" << true << 28.0;
    }
    void titleStartsAfterOrnamentAndGap()
    {
        QFETCH(QString, pack);
        QFETCH(bool, show);
        QFETCH(double, left);
        ScopedTheme theme(pack, false);
        SectionHeader header(QStringLiteral("例行"));
        header.setShowOrnament(show);
        QCOMPARE(header.titleLeft(), left);
        header.setInsets(QMargins(5, 4, 0, 8));
        // The left inset is added on top: the candy title moves from 17 to 22.
        QCOMPARE(header.titleLeft(), left + 5);
    }

    void longTitleEndsInAnEllipsis()
    {
        SectionHeader header(QStringLiteral("今天要完成的例行事项与愿望计划里的每一个小步骤"));
        header.resize(120, header.sizeHint().height());
        const QString shown = header.shownTitle();
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(QFontMetricsF(currentTheme().text.titleMedium.font()).horizontalAdvance(shown) <= 120);
        // sizeHint() must ask for the full title even while the header is only 120 wide. If it
        // measured the shortened text, the title could never grow back.
        header.resize(header.sizeHint());
        QCOMPARE(header.shownTitle(), header.title());
    }

    // The line height is rounded up before the insets are added, so a line of 23.4 would give 24 +
    // 12 = 36. The 12 are the default top and bottom insets together.
    void heightHoldsTitleAndInsets()
    {
        SectionHeader header(QStringLiteral("逾期"));
        const double line = currentTheme().text.titleMedium.lineHeightPx();
        QCOMPARE(header.sizeHint().height(), int(std::ceil(line)) + 12);
        header.setInsets(QMargins());
        QCOMPARE(header.sizeHint().height(), int(std::ceil(line)));
    }

    // One moveTo, eleven lines to the other corners and one line back make the 13 elements. The
    // outline still touches all four sides of its box, although the pixel in the top left corner
    // stays empty.
    void tapeOutlineAndPicture()
    {
        const QPainterPath outline = TapePainter::outline(QSizeF(20, 11));
        QCOMPARE(outline.elementCount(), 13); // 12 corners and the closing line
        QCOMPARE(outline.boundingRect(), QRectF(0, 0, 20, 11));
        const TapePainter tape{QColor(0xFFB26A00), QColor(0xFFE6ECC3)};
        const QImage img = renderPainter(tape, QSize(20, 11));
        QCOMPARE(img, renderPainter(tape, QSize(20, 11)));
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);    // torn corner stays empty
        QVERIFY(qAlpha(img.pixel(12, 5)) > 200); // paper inside
    }
};

PLINDO_TEST(TstSectionHeader)
#include "tst_section_header.moc"
