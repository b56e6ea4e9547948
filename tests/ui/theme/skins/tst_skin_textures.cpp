/*
 * Checks the page backgrounds in layers, from the random numbers up to the widgets. A seeded
 * generator gives repeatable numbers, the paper and aurora painters turn a size into lists of
 * marks, and SkinBackgroundPainter chooses wash, gradient, paper or starry night from a theme and
 * a page flavour. SkinBackground shows that picture behind its content and tells widgets below it
 * which flavour they are on. Drawn pictures are kept and shared between pages across the whole
 * process, so the last test compares against the count it found at the start.
 */
#include "kit/paint/paint_kit.h"
#include "kit/paint/skin_background.h"
#include "skin_test_helpers.h"
#include "test_registry.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

class TstSkinTextures : public QObject {
    Q_OBJECT
private slots:
    // Blobs, specks and stars grow with the area between a minimum and a cap. The rows fit one
    // blob per 90 000 square pixels, one speck per 2 200 and one star per 16 000: 1280 × 720 is
    // 921 600, which gives 10.24, 418.9 and 57.6, rounded to 10, 419 and 58. Fibres are a tenth of
    // the specks, rounded down, so 419 specks bring 41.
    void counts_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("blobs");
        QTest::addColumn<int>("specks");
        QTest::addColumn<int>("fibres");
        QTest::addColumn<int>("stars");
        QTest::addColumn<int>("brightStars");
        QTest::addRow("1280 x 720") << QSizeF(1280, 720) << 10 << 419 << 41 << 58 << 6;
        QTest::addRow("2560 x 1440 hits every cap") << QSizeF(2560, 1440) << 16 << 900 << 90 << 70 << 7;
        QTest::addRow("smaller than 400 x 300 keeps the minimums") << QSizeF(390, 290) << 4 << 120 << 12 << 18 << 2;
        // An area of 0 must not mean an empty list: the minimums hold here too, and
        // emptyAreaPutsEverythingAtTheOrigin relies on it to have marks to look at.
        QTest::addRow("empty area keeps the minimums") << QSizeF(0, 0) << 4 << 120 << 12 << 18 << 2;
        // 1100 x 401 = 441 100: 4.9 blobs round to 5, 200.5 specks to 201 (halves away from zero), 27.6 stars
        // to 28.
        QTest::addRow("rounding") << QSizeF(1100, 401) << 5 << 201 << 20 << 28 << 3;
    }
    void counts()
    {
        QFETCH(int, blobs);
        QFETCH(int, specks);
        QFETCH(int, fibres);
        QFETCH(int, stars);
        QFETCH(int, brightStars);
        QFETCH(QSizeF, size);
        const PaperMarks paper = PaperPainter::marks(size);
        QCOMPARE(paper.blobs.size(), blobs);
        QCOMPARE(paper.specks.size(), specks);
        QCOMPARE(paper.fibres.size(), fibres);
        const AuroraNightMarks night = AuroraNightPainter::marks(size);
        QCOMPARE(night.stars.size(), stars);
        QCOMPARE(night.brightStars.size(), brightStars);
    }

    // Lower limits belong to the range and upper limits do not, because the random numbers run
    // from 0 up to but not including 1. The marks depend on the size alone, so these checks give
    // the same result on every run.
    void marksStayInTheirRanges()
    {
        const QSizeF size(1280, 720);
        const QRectF area(QPointF(0, 0), size);
        const PaperMarks paper = PaperPainter::marks(size);
        for (const TextureDot& b : paper.blobs) {
            QVERIFY(area.contains(b.centre));
            QVERIFY(b.radius >= 36 && b.radius < 88);
        }
        for (const TextureDot& s : paper.specks) {
            QVERIFY(area.contains(s.centre));
            QVERIFY(s.radius >= 0.6 && s.radius < 1.6);
        }
        for (const QLineF& f : paper.fibres) {
            // Only the start of a fibre has to lie in the area; the other end may stick out by up
            // to its length.
            QVERIFY(area.contains(f.p1()));
            // The length is worked out again from the two stored end points, so rounding can leave
            // it a hair under 4.
            QVERIFY(f.length() >= 4 - 1e-9 && f.length() < 12);
            QVERIFY(f.dy() >= 0); // angles 0..180 degrees turn downward
        }
        const AuroraNightMarks night = AuroraNightPainter::marks(size);
        for (const TextureDot& s : night.stars) {
            QVERIFY(s.centre.x() >= 0 && s.centre.x() < 1280);
            // Stars fill only the top 72% of the height, and the bright ones further down only the
            // top 60%.
            QVERIFY(s.centre.y() >= 0 && s.centre.y() < 720 * 0.72);
            QVERIFY(s.radius >= 0.5 && s.radius < 1.4);
            QVERIFY(s.alpha >= 0.25 && s.alpha < 0.75);
        }
        for (const QPointF& c : night.brightStars)
            QVERIFY(c.y() >= 0 && c.y() < 720 * 0.6);
        // Stars crowd toward the top: y is the product of two uniform numbers.
        int upperHalf = 0;
        // 0.36 is half of the 0.72 band the stars lie in. A product of two uniform numbers falls
        // below one half in about 85% of cases, so some 49 of the 58 stars are expected here, well
        // clear of the limit of 29.
        for (const TextureDot& s : night.stars)
            upperHalf += s.centre.y() < 720 * 0.36;
        QVERIFY(upperHalf > night.stars.size() / 2);
    }

    // Positions are shares of the width and height, so a size of 0 brings them all to (0, 0). A
    // fibre keeps its length even then, which is why only its first point is compared.
    void emptyAreaPutsEverythingAtTheOrigin()
    {
        const PaperMarks paper = PaperPainter::marks(QSizeF(0, 0));
        for (const TextureDot& s : paper.specks)
            QCOMPARE(s.centre, QPointF(0, 0));
        for (const QLineF& f : paper.fibres)
            QCOMPARE(f.p1(), QPointF(0, 0));
        for (const TextureDot& s : AuroraNightPainter::marks(QSizeF(0, 0)).stars)
            QCOMPARE(s.centre, QPointF(0, 0));
    }

    void oneSizeAlwaysGivesTheSamePicture()
    {
        const PaperPainter paper{QColor(0xFF272620), QColor(0xFFAE402C), false};
        const QSize size(640, 400);
        QCOMPARE(renderPainter(paper, size), renderPainter(paper, size));
        const AuroraNightPainter night{{QColor(0xFF0D1220), QColor(0xFF3B3566), QColor(0xFF124A46)}};
        QCOMPARE(renderPainter(night, size), renderPainter(night, size));
        // Another size moves the marks.
        QVERIFY(PaperPainter::marks(QSizeF(640, 400)).specks.first().centre !=
                PaperPainter::marks(QSizeF(641, 400)).specks.first().centre);
    }

    // Two generators with the same seed must agree on every number, not just the first. Staying
    // below 1 matters to the callers: a share of 1 would place a mark on the far edge, outside the
    // half-open ranges.
    void seededRandomRepeatsAndStaysBelowOne()
    {
        SeededRandom a(20260809), b(20260809), c(7);
        bool differs = false;
        for (int i = 0; i < 1000; ++i) {
            const double x = a.uniform();
            QCOMPARE(x, b.uniform());
            QVERIFY(x >= 0 && x < 1);
            // The operator does not short-circuit, so c moves on in every round and stays in step
            // with a and b. One difference in 1000 draws is enough.
            differs |= x != c.uniform();
        }
        QVERIFY(differs);
    }

    // A blur should move alpha around, not add or remove it. The block of 5 × 5 opaque pixels sits
    // in the middle of an image large enough that nothing runs over the edge.
    void blurSpreadsWithoutLosingInk()
    {
        QImage img(61, 61, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        for (int y = 28; y <= 32; ++y)
            for (int x = 28; x <= 32; ++x)
                img.setPixelColor(x, y, QColor(255, 0, 0, 255));
        const auto alphaSum = [](const QImage& i) {
            double sum = 0;
            for (int y = 0; y < i.height(); ++y)
                for (int x = 0; x < i.width(); ++x)
                    sum += qAlpha(i.pixel(x, y));
            return sum;
        };
        const double before = alphaSum(img);
        gaussianBlur(img, 4);
        // The block starts with 25 × 255 = 6375, so the sum may drift by about 191. Some drift is
        // unavoidable because every pixel is rounded to 8 bits.
        QVERIFY(std::abs(alphaSum(img) - before) < before * 0.03);
        QVERIFY(qAlpha(img.pixel(30, 30)) < 255);
        QVERIFY(qAlpha(img.pixel(30, 40)) > 0);                         // spread 10 px away
        QCOMPARE(qAlpha(img.pixel(30, 20)), qAlpha(img.pixel(30, 40))); // symmetric
        // The corner is 26 pixels from the block on both axes, so the spread has to end before it.
        QCOMPARE(qAlpha(img.pixel(2, 2)), 0);
    }

    // Brightness changes the kind of background only for aurora in this table: a gradient in
    // light, the starry night in dark.
    void backgroundModeFollowsSkinAndBrightness_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("mode");
        using M = SkinBackgroundPainter::Mode;
        QTest::addRow("indigo plain") << "indigo" << false << int(M::wash);
        QTest::addRow("ink paper") << "ink" << true << int(M::paper);
        QTest::addRow("candy gradient dark") << "candy" << true << int(M::gradient);
        QTest::addRow("aurora light: gradient only") << "aurora" << false << int(M::gradient);
        QTest::addRow("aurora dark: starry night") << "aurora" << true << int(M::auroraNight);
        QTest::addRow("journal paper") << "journal" << false << int(M::paper);
    }
    void backgroundModeFollowsSkinAndBrightness()
    {
        QFETCH(int, mode);
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        // The theme data is built directly and handed to of(), so the process theme is never
        // touched and needs no restoring.
        const AppThemeData theme =
            dark ? AppTheme::dark(ThemePack::byId(pack)) : AppTheme::light(ThemePack::byId(pack));
        const SkinBackgroundPainter bg = SkinBackgroundPainter::of(theme, PageFlavor::today);
        QCOMPARE(int(bg.mode), mode);
        QCOMPARE(bg.base, theme.pageBackground);
    }

    void washAndGradientColours()
    {
        AppThemeData light = AppTheme::light(ThemePack::byId(QStringLiteral("indigo")));
        light.skin.reset(); // a theme without a skin style gets the plain wash
        const SkinBackgroundPainter wash = SkinBackgroundPainter::of(light, PageFlavor::schedule);
        QCOMPARE(wash.mode, SkinBackgroundPainter::Mode::wash);
        // rgb() leaves the alpha out and returns an opaque value, so the hue and the strength of
        // the wash can be checked apart.
        QCOMPARE(wash.washColor.rgb(), light.scheme.tertiary.rgb());
        // 0.045 × 255 = 11.475 gives an alpha of 11; the dark wash below is stronger with 0.06 ×
        // 255 = 15.3, so 15.
        QCOMPARE(wash.washColor.alpha(), qRound(0.045 * 255));
        const AppThemeData dark = AppTheme::dark(ThemePack::byId(QStringLiteral("indigo")));
        QCOMPARE(SkinBackgroundPainter::of(dark, PageFlavor::today).washColor.alpha(), qRound(0.06 * 255));

        const AppThemeData candy = AppTheme::light(ThemePack::byId(QStringLiteral("candy")));
        const SkinBackgroundPainter g = SkinBackgroundPainter::of(candy, PageFlavor::capture);
        // The third argument is the page accent. For the capture page that is the secondary
        // colour, so the same skin gives each flavour its own gradient.
        const auto expected =
            candy.skin->backgroundGradient(candy.scheme, candy.pageBackground, candy.scheme.secondary);
        QCOMPARE(g.gradient, expected);

        const AppThemeData ink = AppTheme::light(ThemePack::byId(QStringLiteral("ink")));
        const SkinBackgroundPainter paper = SkinBackgroundPainter::of(ink, PageFlavor::today);
        QCOMPARE(paper.paper.ink, ink.scheme.onSurface);
        QCOMPARE(paper.paper.accent, ink.scheme.primary);
        QVERIFY(!paper.paper.dark);
    }

    // Three flavours take a scheme colour as it is. Moments is the midpoint of tertiary and
    // secondary, checkin the midpoint of primary and tertiary.
    void accentOfEachFlavour()
    {
        const ColorScheme s = AppTheme::light(ThemePack::byId(QStringLiteral("aurora"))).scheme;
        QCOMPARE(PageFlavorAccent::accentOf(PageFlavor::capture, s), s.secondary);
        QCOMPARE(PageFlavorAccent::accentOf(PageFlavor::schedule, s), s.tertiary);
        QCOMPARE(PageFlavorAccent::accentOf(PageFlavor::today, s), s.primary);
        const QColor moments = PageFlavorAccent::accentOf(PageFlavor::moments, s);
        // Dividing by 2.0 keeps the half for qRound: channels of 100 and 201 give 150.5 and so
        // 151, where whole-number division would already have dropped to 150.
        QCOMPARE(moments.red(), qRound((s.tertiary.red() + s.secondary.red()) / 2.0));
        QCOMPARE(moments.blue(), qRound((s.tertiary.blue() + s.secondary.blue()) / 2.0));
        const QColor checkin = PageFlavorAccent::accentOf(PageFlavor::checkin, s);
        QCOMPARE(checkin.green(), qRound((s.primary.green() + s.tertiary.green()) / 2.0));
    }

    // The search goes up through the parents from the widget it is given. A widget with no scope
    // above it, or a null pointer, yields an empty optional rather than a default flavour.
    void scopeIsFoundFromBelowOnly()
    {
        QWidget outside;
        QCOMPARE(PageFlavorScope::maybeOf(&outside), std::nullopt);
        QCOMPARE(PageFlavorScope::maybeOf(nullptr), std::nullopt);
        auto* label = new QLabel();
        SkinBackground page(PageFlavor::checkin, label);
        // The tree is now page, label, inner, deep. The label sits above the inner scope, so it
        // still gets the flavour of the page. Everything on the heap goes when the page is
        // destroyed.
        auto* inner = new PageFlavorScope(PageFlavor::moments, label);
        auto* deep = new QWidget(inner);
        QCOMPARE(PageFlavorScope::maybeOf(label), PageFlavor::checkin);
        QCOMPARE(PageFlavorScope::maybeOf(deep), PageFlavor::moments); // the nearest scope wins
    }

    // The signal is for real changes only, so setting the flavour again is free for whoever
    // listens.
    void sameFlavourNotifiesNobody()
    {
        SkinBackground page(PageFlavor::today);
        QSignalSpy spy(&page, &PageFlavorScope::flavorChanged);
        page.setFlavor(PageFlavor::today);
        QCOMPARE(spy.count(), 0);
        page.setFlavor(PageFlavor::schedule);
        QCOMPARE(spy.count(), 1);
    }

    // The background picture depends on theme, flavour and size, but not on the content in front
    // of it. Each step changes one thing and reads the redraw count, which adds up over the whole
    // test.
    void layerRepaintsOnlyWhenAnInputChanges()
    {
        ScopedTheme theme(QStringLiteral("ink"), false);
        auto* content = new QLabel(QStringLiteral("内容"));
        SkinBackground page(PageFlavor::today, content);
        page.resize(400, 300);
        // Paints page and content into a new image on each call, so two results can be compared
        // after the content has changed.
        const auto render = [&page] {
            QImage img(page.size(), QImage::Format_ARGB32_Premultiplied);
            page.render(&img);
            return img;
        };
        const QImage first = render();
        content->setText(QStringLiteral("换了内容"));
        const QImage second = render();
        QCOMPARE(page.layerRenderCount(), 1); // the paper is not drawn again for new content
        page.setFlavor(PageFlavor::schedule);
        render();
        QCOMPARE(page.layerRenderCount(), 2); // the accent tints the blobs
        page.resize(401, 300);
        render();
        QCOMPARE(page.layerRenderCount(), 3);
        QVERIFY(first != second); // the content itself did repaint
    }

    // The page must look exactly as the painter draws it at full size, whether its picture is a column
    // stretched across (the wash) or the whole page.
    void pageShowsThePainterPixelForPixel_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("pictureWidth");
        QTest::addRow("wash, light") << QStringLiteral("indigo") << false << 1;
        QTest::addRow("wash, dark") << QStringLiteral("indigo") << true << 1;
        QTest::addRow("paper") << QStringLiteral("ink") << false << 333;
        QTest::addRow("gradient") << QStringLiteral("candy") << false << 333;
        QTest::addRow("aurora night") << QStringLiteral("aurora") << true << 333;
    }
    // The odd size is on purpose part of the check: the layer must match the painter at exactly
    // 333 × 517, with no scaling or offset in between.
    void pageShowsThePainterPixelForPixel()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        QFETCH(int, pictureWidth);
        ScopedTheme theme(pack, dark);
        SkinBackground page(PageFlavor::schedule);
        page.resize(333, 517);
        QImage shown(page.size(), QImage::Format_ARGB32_Premultiplied);
        // renderPainter also starts from a transparent image. With the same start, pixels that are
        // not fully opaque come out equal too.
        shown.fill(Qt::transparent);
        page.render(&shown);
        // Read after render(), because the layer is made while painting. The wash varies only from
        // top to bottom, so a column 1 pixel wide is enough to fill the page.
        QCOMPARE(page.layerPixelSize(), QSize(pictureWidth, 517));
        QCOMPARE(shown, renderPainter(page.currentPainter(), page.size()));
    }

    // A picture belongs to a look, not to a page. Visible pages with the same look and size use
    // one copy, and when a page is hidden it gives its copy up to a small store that holds two.
    // Showing a page again draws only if its picture has left that store.
    void pagesOfOneLookShareAPictureAndHiddenOnesLetGo()
    {
        // The count covers the whole process, and earlier tests may have left pictures behind.
        const int keptBefore = SkinBackground::keptLayerCount();
        {
            QWidget window;
            window.resize(300, 200);
            // Five pages but four looks, since capture comes twice. The order matters further
            // down: today and moments are hidden last, so theirs are the pictures that stay.
            const std::array flavors{PageFlavor::capture, PageFlavor::capture, PageFlavor::schedule, PageFlavor::today,
                                     PageFlavor::moments};
            std::vector<SkinBackground*> pages;
            for (PageFlavor flavor : flavors) {
                auto* page = new SkinBackground(flavor, nullptr, &window);
                page->setGeometry(0, 0, 300, 200);
                pages.push_back(page);
            }
            window.show();
            // repaint() does nothing for a widget that is not visible, so the window has to be on
            // screen before the redraws are counted.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            for (SkinBackground* page : pages)
                page->repaint();
            // Only the sum is fixed: one of the two capture pages draws and the other finds the
            // picture ready, whichever comes first.
            QCOMPARE(pages[0]->layerRenderCount() + pages[1]->layerRenderCount(), 1); // the same flavour shares
            QCOMPARE(SkinBackground::keptLayerCount(), keptBefore + 4);
            // Hidden pages keep only the two pictures of the pages hidden last.
            for (SkinBackground* page : pages)
                page->hide();
            // An absolute number, not keptBefore + 2: the limit of two applies to all hidden
            // pictures, so older ones have been pushed out as well.
            QCOMPARE(SkinBackground::keptLayerCount(), 2);
            // The page itself no longer holds its picture, even though the store still does. That
            // is why its layer size is empty here and the next paint needs no redraw.
            QCOMPARE(pages[4]->layerPixelSize(), QSize());
            // Coming back to the page hidden last draws nothing.
            pages[4]->show();
            pages[4]->repaint();
            QCOMPARE(pages[4]->layerRenderCount(), 1);
            // Capture was hidden first and its picture has been dropped, so this paint draws it
            // again and the sum for the pair goes from 1 to 2.
            pages[0]->show();
            pages[0]->repaint();
            QCOMPARE(pages[0]->layerRenderCount() + pages[1]->layerRenderCount(), 2);
        }
    }
};

PLINDO_TEST(TstSkinTextures)
#include "tst_skin_textures.moc"
