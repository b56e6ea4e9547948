/*
 * Checks the progress bar from its arithmetic up to the widget. Static functions of the painter
 * clamp the value and lay out the stitches, a painter value draws one flavour into an image, and
 * the widget picks flavour, height and colours from its own settings, the page and the theme.
 * Values are clamped before they reach a painter here. The widget keeps its picture in a layer,
 * and the redraw count shows when that layer was drawn again.
 */
#include "kit/paint/skin_background.h"
#include "kit/paint/skin_progress_bar.h"
#include "skin_test_helpers.h"
#include "test_registry.h"

#include <QTest>
#include <cmath>
#include <limits>

class TstSkinProgressBar : public QObject {
    Q_OBJECT
private slots:
    // A stitch is 9 wide and followed by a gap of 4, but the last one needs no gap, so the count
    // is (width + 4) / 13 rounded down: 104 / 13 = 8 for 100, and 12 / 13 gives none for 8. The
    // filled share is value × count, rounded to the nearest whole stitch.
    void stitchesPerWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("filled");
        QTest::addRow("100 wide, half") << 100.0 << 0.5 << 8 << 4;
        QTest::addRow("100 wide, 3.52 rounds to 4") << 100.0 << 0.44 << 8 << 4;
        QTest::addRow("100 wide, 0.48 rounds to 0") << 100.0 << 0.06 << 8 << 0;
        QTest::addRow("100 wide, 2.5 rounds up") << 100.0 << 0.3125 << 8 << 3;
        QTest::addRow("full") << 100.0 << 1.0 << 8 << 8;
        QTest::addRow("9 wide holds one stitch") << 9.0 << 1.0 << 1 << 1;
        QTest::addRow("8 wide holds none") << 8.0 << 1.0 << 0 << 0;
        QTest::addRow("no width") << 0.0 << 0.5 << 0 << 0;
        QTest::addRow("negative width") << -20.0 << 0.5 << 0 << 0;
        QTest::addRow("360 wide") << 360.0 << 0.5 << 28 << 14;
    }
    void stitchesPerWidth()
    {
        QFETCH(int, count);
        QFETCH(int, filled);
        QFETCH(double, width);
        QFETCH(double, value);
        const QList<ProgressPainter::Stitch> stitches = ProgressPainter::stitches(width, 6, value);
        QCOMPARE(stitches.size(), count);
        // stitchCount must agree with the list that is really built, also for zero and negative
        // widths.
        QCOMPARE(ProgressPainter::stitchCount(width), stitches.size());
        int drawnFilled = 0;
        for (qsizetype i = 0; i < stitches.size(); ++i) {
            const ProgressPainter::Stitch& s = stitches[i];
            // Each stitch starts 13 after the one before. It takes 0.6 of the height of 6, which
            // is 3.6, and the remaining 2.4 are split into 1.2 above and below.
            QCOMPARE(s.rect, QRectF(13.0 * i, 1.2, 9, 3.6));
            QVERIFY(s.rect.right() <= width); // the last stitch ends at or before the width
            if (s.filled) {
                // Holds only while no empty stitch has come before: after a gap the index would
                // run ahead of the counter.
                QCOMPARE(drawnFilled, int(i)); // filled stitches come first
                ++drawnFilled;
            }
        }
        QCOMPARE(drawnFilled, filled);
    }

    // Every comparison with a NaN is false, so a plain clamp can hand it through. Here it has to
    // end up as 1, the same as infinity, and the painter gets a usable number.
    void valuesAreClamped()
    {
        QCOMPARE(ProgressPainter::clampValue(-0.5), 0.0);
        QCOMPARE(ProgressPainter::clampValue(1.7), 1.0);
        QCOMPARE(ProgressPainter::clampValue(std::numeric_limits<double>::quiet_NaN()), 1.0);
        QCOMPARE(ProgressPainter::clampValue(std::numeric_limits<double>::infinity()), 1.0);
        QCOMPARE(ProgressPainter::clampValue(0.25), 0.25);
    }

    void drawnFillFollowsTheValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("fillAtStart");
        QTest::addColumn<bool>("fillAtEnd");
        QTest::addRow("below zero: track alone") << -1.0 << false << false;
        QTest::addRow("half") << 0.5 << true << false;
        QTest::addRow("above one: full bar") << 3.0 << true << true;
        QTest::addRow("not a number: full bar") << std::numeric_limits<double>::quiet_NaN() << true << true;
    }
    void drawnFillFollowsTheValue()
    {
        QFETCH(bool, fillAtStart);
        QFETCH(bool, fillAtEnd);
        QFETCH(double, value);
        // Red fill on a blue track lets one colour channel tell the two apart.
        const ProgressPainter painter{ProgressFlavor::rounded, ProgressPainter::clampValue(value), QColor(Qt::red),
                                      QColor(Qt::blue)};
        const QImage img = renderPainter(painter, QSize(200, 10));
        // Samples the middle row. With half of 200 filled the fill ends at 100, so x = 20 lies in
        // it and x = 190 in the track, both well away from the rounded ends.
        const auto isFill = [&img](int x) { return img.pixelColor(x, 5).red() > 200; };
        QCOMPARE(isFill(20), fillAtStart);
        QCOMPARE(isFill(190), fillAtEnd);
    }

    // At such a small value the width comes from the height instead: x = 5 is the middle of the
    // pill, and x = 14 lies 4 pixels past its end.
    void jellyFillIsAtLeastOnePill()
    {
        const ProgressPainter painter{ProgressFlavor::jelly, 0.001, QColor(Qt::red), QColor(Qt::blue)};
        const QImage img = renderPainter(painter, QSize(300, 10));
        // A 0.3-pixel fill shows as a pill one height (10) wide.
        QVERIFY(img.pixelColor(5, 7).red() > 200);
        QVERIFY(img.pixelColor(14, 5).blue() > 200);
    }

    void heightsAndFlavourFromTheSkin_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<int>("flavor");
        QTest::addColumn<double>("height");
        QTest::addRow("indigo rounded") << "indigo" << int(ProgressFlavor::rounded) << 5.0;
        QTest::addRow("ink brush") << "ink" << int(ProgressFlavor::brush) << 5.0;
        QTest::addRow("candy jelly") << "candy" << int(ProgressFlavor::jelly) << 10.0;
        QTest::addRow("aurora glow") << "aurora" << int(ProgressFlavor::glow) << 6.0;
        QTest::addRow("journal stitch") << "journal" << int(ProgressFlavor::stitch) << 6.0;
    }
    void heightsAndFlavourFromTheSkin()
    {
        QFETCH(int, flavor);
        QFETCH(double, height);
        QFETCH(QString, pack);
        ScopedTheme theme(pack, false);
        SkinProgressBar bar(0.5);
        QCOMPARE(int(bar.flavor()), flavor);
        QCOMPARE(bar.barHeight(), height);
        // The size hint is in whole pixels and may leave extra room, but must never cut the bar.
        QVERIFY(bar.sizeHint().height() >= bar.barHeight());
    }

    // Journal would give a stitched bar 6 high. Plain replaces both flavour and height, and a
    // height set by hand goes before either.
    void plainOverridesTheSkin()
    {
        ScopedTheme theme(QStringLiteral("journal"), false);
        SkinProgressBar bar(0.5);
        bar.setPlain(true);
        QCOMPARE(bar.flavor(), ProgressFlavor::rounded);
        QCOMPARE(bar.barHeight(), 5.0);
        bar.setBarHeight(8);
        QCOMPARE(bar.barHeight(), 8.0);
        QCOMPARE(bar.sizeHint().height(), 8);
    }

    // The fill colour is chosen in three steps: a colour set on the bar, then the accent of the
    // page around it, then the primary colour. The schedule page's accent is the tertiary colour.
    void fillColourFromColourThenPageThenPrimary()
    {
        const ColorScheme& s = currentTheme().scheme;
        SkinProgressBar loose(0.5);
        QCOMPARE(loose.currentPainter().fill, s.primary);
        QCOMPARE(loose.currentPainter().track, s.surfaceContainerHighest);
        // Created on the heap because the page takes it in as its content and deletes it. The
        // accent is found only through that place in the widget tree.
        auto* onPage = new SkinProgressBar(0.5);
        SkinBackground page(PageFlavor::schedule, onPage);
        QCOMPARE(onPage->currentPainter().fill, s.tertiary);
        onPage->setColor(s.error);
        QCOMPARE(onPage->currentPainter().fill, s.error);
    }

    // Two things must not cost a redraw: painting again with nothing changed, and setting the
    // value the bar already has.
    void layerRepaintsOnlyOnChange()
    {
        SkinProgressBar bar(0.4);
        bar.resize(200, bar.sizeHint().height());
        QImage img(bar.size(), QImage::Format_ARGB32_Premultiplied);
        bar.render(&img);
        bar.render(&img);
        QCOMPARE(bar.layerRenderCount(), 1);
        bar.setValue(0.6);
        bar.render(&img);
        QCOMPARE(bar.layerRenderCount(), 2);
        bar.setValue(0.6);
        bar.render(&img);
        QCOMPARE(bar.layerRenderCount(), 2);
    }

    // The two values must lie far enough apart for the stitched bar, which only changes by whole
    // stitches. Its 160 width holds 12: 0.37 fills 4 of them (4.44) and 0.8 fills 10 (9.6).
    void everyFlavourPaintsTheSamePictureTwice()
    {
        for (ProgressFlavor f : {ProgressFlavor::rounded, ProgressFlavor::brush, ProgressFlavor::jelly,
                                 ProgressFlavor::glow, ProgressFlavor::stitch}) {
            const ProgressPainter painter{f, 0.37, QColor(0xFF7E57C2), QColor(0xFFE0E0E0), 4};
            const QImage a = renderPainter(painter, QSize(160, 16));
            QCOMPARE(a, renderPainter(painter, QSize(160, 16)));
            QVERIFY(a !=
                    renderPainter(ProgressPainter{f, 0.8, QColor(0xFF7E57C2), QColor(0xFFE0E0E0), 4}, QSize(160, 16)));
        }
    }
};

PLINDO_TEST(TstSkinProgressBar)
#include "tst_skin_progress_bar.moc"
