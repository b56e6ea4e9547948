/*
 * Checks the sand-clock logo and its finishing animation on three levels: the values a painter
 * computes, two path helpers, and the widgets that show the result. The painter tests set progress
 * and doneProgress by hand and read parts() back, so they test what would be drawn without looking
 * at pixels. The widget tests render a mark into an image and count its layer redraws, or show it
 * and follow the animation to its end. The reduce-motion switch applies to the whole process, so
 * the animation tests need it in a known state when they start.
 */
#include "kit/controls/brand_mark.h"
#include "skin_test_helpers.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QTest>
#include <cmath>

class TstBrandMark : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and data row, also when a check failed and
    // returned early. Without it, reducedMotionShowsTheEndAtOnce would leave the switch on and
    // playsOnceWhenShown would find no running animation.
    void cleanup() { motion::setReduceMotion(false); }

    // Below 64 the scale is 1 + 0.6 × (64 − size) / 64, from 64 up it stays 1. For 26 that gives 1
    // + 0.6 × 38 / 64 = 1.35625.
    void scaleAndDetailPerSize_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QSize>("box");
        QTest::addRow("26: lines 1.36 times thicker") << 26.0 << 1.35625 << false << QSize(21, 26);
        QTest::addRow("34, the all-done card: 1.28") << 34.0 << 1.28125 << false << QSize(27, 34);
        QTest::addRow("40: grains from here") << 40.0 << 1.225 << true << QSize(32, 40);
        // The box is already the same as for 40, yet the grains are off: the limit looks at the
        // size asked for, not at the rounded box.
        QTest::addRow("39.9: still no grains") << 39.9 << 1.0 + 0.6 * 24.1 / 64 << false << QSize(32, 40);
        QTest::addRow("64: base width") << 64.0 << 1.0 << true << QSize(51, 64);
        QTest::addRow("72: base width") << 72.0 << 1.0 << true << QSize(57, 72);
    }
    void scaleAndDetailPerSize()
    {
        QFETCH(double, scale);
        QFETCH(bool, detail);
        QFETCH(QSize, box);
        QFETCH(double, size);
        BrandMark mark(size);
        const BrandMarkPainter p = mark.currentPainter();
        QVERIFY(std::abs(p.strokeScale - scale) < 1e-9);
        QCOMPARE(p.detail, detail);
        QCOMPARE(mark.size(), box);
        // In its own box the unit is size × 400/427 both ways, and the line 0.054 units times the scale.
        const QSizeF own(size * BrandMarkPainter::kAspect, size);
        // Uses the exact box because mark.size() is in whole pixels: for 39.9 it is 40 high, too
        // far off for a tolerance of 1e-9.
        const BrandMarkPainter::Frame f = p.frame(own);
        QVERIFY(std::abs(f.unit - size * 400 / 427) < 1e-9);
        QVERIFY(std::abs(f.lineWidth - 0.054 * f.unit * p.strokeScale) < 1e-9);
        QVERIFY(std::abs(f.map(0.31, 0.5).x() - own.width() / 2) < 1e-9);
    }

    // Without a progress value the mark is the resting logo with a full check. With one, the run
    // has two phases. Below 1 the sand falls and the check stays at 0 whatever done says, which is
    // why those rows pass done 1. At 1 done takes over: the pile fades as 1 − done while the check
    // grows as done, so done 0.5 gives 0.5 for both.
    void partsDrawnForProgress_data()
    {
        QTest::addColumn<bool>("hasProgress");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("done");
        QTest::addColumn<bool>("sand");
        QTest::addColumn<bool>("grains");
        QTest::addColumn<bool>("pile");
        QTest::addColumn<double>("pileOpacity");
        QTest::addColumn<double>("check");
        QTest::addRow("resting logo") << false << 0.0 << 1.0 << true << true << false << 0.0 << 1.0;
        QTest::addRow("progress 0") << true << 0.0 << 1.0 << true << false << false << 0.0 << 0.0;
        QTest::addRow("progress 0.1: pile too low") << true << 0.1 << 1.0 << true << true << false << 1.0 << 0.0;
        QTest::addRow("progress 0.5") << true << 0.5 << 1.0 << true << true << true << 1.0 << 0.0;
        QTest::addRow("progress 0.9: a little sand") << true << 0.9 << 1.0 << true << true << true << 1.0 << 0.0;
        QTest::addRow("progress 0.99: no sand") << true << 0.99 << 1.0 << false << true << true << 1.0 << 0.0;
        QTest::addRow("done 0") << true << 1.0 << 0.0 << false << false << true << 1.0 << 0.0;
        QTest::addRow("done 0.5") << true << 1.0 << 0.5 << false << false << true << 0.5 << 0.5;
        QTest::addRow("done 1") << true << 1.0 << 1.0 << false << false << false << 0.0 << 1.0;
        QTest::addRow("progress above 1 counts as 1") << true << 4.0 << 1.0 << false << false << false << 0.0 << 1.0;
        QTest::addRow("negative progress counts as 0") << true << -2.0 << 1.0 << true << false << false << 0.0 << 0.0;
    }
    void partsDrawnForProgress()
    {
        QFETCH(bool, hasProgress);
        QFETCH(double, progress);
        QFETCH(double, done);
        QFETCH(bool, sand);
        QFETCH(bool, grains);
        QFETCH(bool, pile);
        QFETCH(double, pileOpacity);
        QFETCH(double, check);
        BrandMarkPainter p = BrandMarkPainter::forSize(72);
        // Leaving progress unset is a state of its own. Setting it to 0 would mean the start of a
        // run, which has neither grains nor check.
        if (hasProgress)
            p.progress = progress;
        p.doneProgress = done;
        const BrandMarkPainter::Parts parts = p.parts();
        QCOMPARE(parts.sand, sand);
        QCOMPARE(parts.grains, grains);
        QCOMPARE(parts.pile, pile);
        // Opacity has no meaning without a pile, so the 1.0 in the row for progress 0.1 is never
        // compared.
        if (parts.pile)
            QCOMPARE(parts.pileOpacity, pileOpacity);
        QCOMPARE(parts.checkShare, check);
    }

    // The depth of the sand goes with the square root of what is left. At half it is 0.23 × 0.7071
    // = 0.163, which puts the surface at 0.45 − 0.163 = 0.287.
    void halfRunSand()
    {
        BrandMarkPainter p = BrandMarkPainter::forSize(72);
        p.progress = 0.5;
        const BrandMarkPainter::Parts parts = p.parts();
        QVERIFY(std::abs(parts.sandSurface - (0.45 - 0.23 * std::sqrt(0.5))) < 1e-12);
        QVERIFY(std::abs(parts.sandSurface - 0.287) < 1e-3);
        QVERIFY(std::abs(parts.pileHeight - 0.085) < 1e-12);
        // Small marks never show grains.
        BrandMarkPainter small = BrandMarkPainter::forSize(34);
        small.progress = 0.5;
        QVERIFY(!small.parts().grains);
    }

    void roundedCornersAreCircular()
    {
        // A 100 square with corners of radius 10: the corner point is cut away, the arc passes 10 from
        // the corner's centre (10, 10).
        const QPainterPath square = roundedPolygon({{{0, 0}, 10}, {{100, 0}, 10}, {{100, 100}, 10}, {{0, 100}, 10}});
        QVERIFY(!square.contains(QPointF(1, 1)));
        QVERIFY(square.contains(QPointF(50, 50)));
        QVERIFY(square.contains(QPointF(10, 0.5)));
        // A true arc crosses the diagonal at 10 − 10/√2 = 2.93 on both axes, and the two checks
        // bracket that point. A single quadratic curve between the same ends would cross at 2.5
        // and fail the second one.
        const double d = 10 - 10 / std::sqrt(2.0);
        QVERIFY(square.contains(QPointF(d + 0.15, d + 0.15)));
        QVERIFY(!square.contains(QPointF(d - 0.15, d - 0.15)));
        // A radius larger than half the shorter edge is cut to it; a zero radius stays sharp.
        const QPainterPath thin = roundedPolygon({{{0, 0}, 50}, {{10, 0}, 50}, {{10, 100}, 0}, {{0, 100}, 0}});
        // The top edge is 10 long, so both radii of 50 shrink to 5 and the arcs meet at x = 5.
        QVERIFY(!thin.contains(QPointF(0.3, 0.3)));
        QVERIFY(thin.contains(QPointF(5, 5.5)));
        QVERIFY(thin.contains(QPointF(9.7, 99.7)));
        QVERIFY(roundedPolygon({}).isEmpty());
    }

    void partialPathByLength()
    {
        QPainterPath l;
        l.moveTo(0, 0);
        l.lineTo(30, 0);
        l.lineTo(30, 40);
        QVERIFY(partialPath(l, 0).isEmpty());
        QCOMPARE(partialPath(l, 1), l);
        const QPainterPath half = partialPath(l, 0.5);
        QCOMPARE(half.currentPosition(), QPointF(30, 5)); // 35 of 70
        QPainterPath two;
        two.moveTo(0, 0);
        two.lineTo(10, 0);
        two.moveTo(0, 10);
        two.lineTo(10, 10);
        // The jump between the lines adds no length: 0.75 of 20 is 15, the whole first line and 5
        // of the second. The second moveTo must survive, or the jump would turn into a drawn line.
        const QPainterPath share = partialPath(two, 0.75);
        QCOMPARE(share.toSubpathPolygons().size(), 2);
        QCOMPARE(share.currentPosition(), QPointF(5, 10));
    }

    // The widget keeps its drawn layer until an input changes, which only works if equal inputs
    // give equal pictures.
    void samePictureTwiceAndLayerReuse()
    {
        BrandMarkPainter p = BrandMarkPainter::forSize(58);
        p.color = QColor(0xFF4F5BD5);
        p.progress = 0.5;
        const QSize box(46, 58);
        QCOMPARE(renderPainter(p, box), renderPainter(p, box));
        BrandMark mark(58);
        mark.setProgress(0.5);
        QImage img(mark.size(), QImage::Format_ARGB32_Premultiplied);
        mark.render(&img);
        mark.render(&img);
        QCOMPARE(mark.layerRenderCount(), 1);
        mark.setDoneProgress(0.5); // not drawn before the sand has run through, but an input all the same
        mark.render(&img);
        QCOMPARE(mark.layerRenderCount(), 2);
    }

    // frameAt returns progress and check as a pair. Progress runs from 0.6 to 1 first, and only
    // then does the check grow from 0 to 1, so the two never move at the same time.
    void doneAnimationFrames()
    {
        QCOMPARE(BrandDoneMark::frameAt(0), std::make_pair(0.6, 0.0));
        QCOMPARE(BrandDoneMark::frameAt(1), std::make_pair(1.0, 1.0));
        const auto [midProgress, midCheck] = BrandDoneMark::frameAt(0.5); // eased 0.5: sand still running
        QVERIFY(midProgress > 0.6 && midProgress < 1.0);
        QCOMPARE(midCheck, 0.0);
        const auto [lateProgress, lateCheck] = BrandDoneMark::frameAt(0.9);
        QCOMPARE(lateProgress, 1.0);
        QVERIFY(lateCheck > 0 && lateCheck < 1);
    }

    // With the switch on before the mark is built, show() has to land on the last frame directly:
    // controller at 1, sand and pile gone, check complete.
    void reducedMotionShowsTheEndAtOnce()
    {
        motion::setReduceMotion(true);
        BrandDoneMark done(34);
        done.show();
        QVERIFY(!done.isPlaying());
        QCOMPARE(done.controllerValue(), 1.0);
        const BrandMarkPainter::Parts parts = done.mark()->currentPainter().parts();
        QVERIFY(!parts.sand);
        QVERIFY(!parts.pile);
        QCOMPARE(parts.checkShare, 1.0);
    }

    void playsOnceWhenShown()
    {
        BrandDoneMark done(34);
        QCOMPARE(done.mark()->progress(), 0.6);
        done.show();
        QVERIFY(done.isPlaying());
        // The waiting macro keeps the event loop turning, which the animation needs to advance.
        // The 5000 ms are an upper limit, not a fixed wait.
        QTRY_VERIFY_WITH_TIMEOUT(!done.isPlaying(), 5000);
        QCOMPARE(done.mark()->progress(), 1.0);
        QCOMPARE(done.mark()->doneProgress(), 1.0);
        done.hide();
        done.show();
        QVERIFY(!done.isPlaying()); // shown again: no replay
    }
};

// The moc include has to follow the class: Q_OBJECT in a .cpp file means the generated code is
// compiled here, and it needs the full class definition.
PLINDO_TEST(TstBrandMark)
#include "tst_brand_mark.moc"
