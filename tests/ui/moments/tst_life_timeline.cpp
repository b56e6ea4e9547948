/*
 * Tests the life timeline in two ways. The static helpers that merge pins and build texts are
 * called directly with fixed ages and widths, and their results are compared as strings. The
 * widget itself is fed through a rig's state, rendered into an image of known size and checked by
 * sampling pixels at computed positions. Blended colours are worked out by the same formula as
 * alpha painting, then compared with a tolerance. Sampling coordinates depend on the birth date,
 * the lifespan and the track width, so these must be changed together.
 */
#include "life/life_rig.h"
#include "moments/life_timeline.h"
#include "test_registry.h"

#include <QImage>

using namespace Qt::StringLiterals;

namespace {

// The title is passed twice, as the first two constructor arguments, so goals in one test need
// different titles to stay distinct. An empty targetAge makes a goal that gets no pin.
LifeGoal goalAt(const QString& title, std::optional<int> targetAge)
{
    LifeGoal goal(title, title, LifeGoalCategory::other, 0xFF3E63DD, FakeClock::at(2025, 1, 1));
    goal.targetAge = targetAge;
    return goal;
}

QString shape(const QList<LifeTimeline::PinCluster>& clusters)
{
    QStringList out;
    for (const auto& cluster : clusters) {
        QStringList titles;
        for (const LifeGoal& goal : cluster.goals)
            titles << goal.title;
        out << titles.join(u'+') + u'@' + QString::number(cluster.meanX(), 'f', 1);
    }
    return out.join(u' ');
}

const QColor kDark(0x11, 0x15, 0x27);

// Blends a translucent colour over an opaque base, channel by channel. White at 0.12 over kDark
// gives red 255 * 0.12 + 17 * 0.88, about 46. The result is opaque, so it can be compared directly
// with a pixel read from the image.
QColor over(const QColor& top, double alpha, const QColor& base)
{
    return QColor::fromRgbF(float(top.redF() * alpha + base.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + base.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + base.blueF() * (1 - alpha)));
}

// The tolerance applies to each channel separately and includes its bound. It absorbs the rounding
// of blended colours and small antialiasing differences. Alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c)
{
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

class TstLifeTimeline : public QObject {
    Q_OBJECT
private slots:
    // Width 100 for 100 years unless the row says otherwise: one pixel per year.
    void clusterPins_data()
    {
        QTest::addColumn<QList<int>>("ages"); // -1: no target age
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("expected");
        QTest::addRow("15.9 px apart merge") << QList<int>{0, 10} << 159.0 << u"g0+g1@8.0"_s;
        QTest::addRow("exactly 16 px apart stay apart") << QList<int>{0, 10} << 160.0 << u"g0@0.0 g1@16.0"_s;
        // The 10 joins 0 (mean 5), then 20 is 15 px from that mean and joins too (mean 10). The 30
        // is 20 px from the new mean, so it starts its own cluster. Comparing with the previous
        // pin would have merged none, as they are 10 px apart only in pairs with the mean left
        // out.
        QTest::addRow("only the last cluster's mean counts")
            << QList<int>{0, 10, 20, 30} << 100.0 << u"g0+g1+g2@10.0 g3@30.0"_s;
        // Age 120 is clamped to the lifespan of 100 and lands at x 100 instead of off the track.
        // The input is unsorted, so the row also shows that clusters come out from left to right.
        QTest::addRow("beyond the lifespan at the right end, 0 at the left")
            << QList<int>{120, 0} << 100.0 << u"g1@0.0 g0@100.0"_s;
        // The youngest age comes first, but g0 stays before g2 within the shared pin, so sorting
        // by age has to be stable.
        QTest::addRow("same age keeps goal order") << QList<int>{50, 30, 50} << 100.0 << u"g1@30.0 g0+g2@50.0"_s;
        QTest::addRow("goals without an age are not placed") << QList<int>{-1, 40} << 100.0 << u"g1@40.0"_s;
        QTest::addRow("none") << QList<int>{} << 100.0 << QString();
    }
    void clusterPins()
    {
        QFETCH(QList<int>, ages);
        QFETCH(double, width);
        QFETCH(QString, expected);
        QList<LifeGoal> goals;
        // Titles are numbered by input position, so the expected strings reveal both the sorting
        // and which goals were left out.
        for (qsizetype i = 0; i < ages.size(); ++i)
            goals << goalAt(u"g"_s + QString::number(i), ages.at(i) < 0 ? std::nullopt : std::optional(ages.at(i)));
        QCOMPARE(shape(LifeTimeline::_clusterPins(goals, 100, width)), expected);
    }

    void textsAndTooltips()
    {
        // The fraction is shown as a percentage with one decimal: 0.1234 becomes 12.3%, and a
        // whole number keeps its ".0".
        QCOMPARE(LifeTimeline::nowText(30, 0.1234), u"现在 30 岁 · 已走过 12.3%"_s);
        QCOMPARE(LifeTimeline::nowText(80, 1.0), u"现在 80 岁 · 已走过 100.0%"_s);
        LifeGoal done = goalAt(u"写一本书"_s, 40);
        done.achievedAt = FakeClock::at(2024, 5, 1);
        QCOMPARE(LifeTimeline::_clusterMessage(done), u"写一本书 · 40 岁前（已圆梦）"_s);
        QCOMPARE(LifeTimeline::_clusterMessage(goalAt(u"看极光"_s, 35)), u"看极光 · 35 岁前"_s);
    }

    void nothingWithoutBirthDate()
    {
        LifeRig rig;
        // A goal with a target age exists from the start, so it is the missing birth date alone
        // that leaves the timeline without data.
        await(rig.state->addLifeGoal(LifeGoalCategory::travel, u"看极光"_s, {std::nullopt, std::nullopt, 35}));
        LifeTimeline timeline(*rig.state);
        QVERIFY(timeline.isHidden());
        QVERIFY(!timeline.hasData());
        QCOMPARE(timeline.sizeHint().height(), 0);
        // The same widget has to pick up the settings; it is not built again. Born on 10 March
        // 1995 with a span of 80 years, 30 years are lived by 10 March 2025, and 30 / 80 is the
        // 37.5% expected below.
        rig.state->setLifeSettings(QDate(1995, 3, 10), 80);
        QVERIFY(timeline.hasData());
        QVERIFY(timeline.sizeHint().height() > LifeTimeline::kAreaHeight);
        QCOMPARE(timeline.middleText(), u"现在 30 岁 · 已走过 37.5%"_s);
    }

    // Drawn on the card's dark colour: the lived part gold, the rest the faint track, the now mark white, an
    // open goal's pin in its colour, an achieved one faded with a white check, a merged pin gold.
    void paintsProgressAndPins()
    {
        LifeRig rig;
        rig.state->setLifeSettings(QDate(1975, 3, 10), 100); // half of the life lived on 10 March 2025
        const QColor blue(0x3E, 0x63, 0xDD);
        const QColor red(0xE5, 0x48, 0x4D);
        await(rig.state->addLifeGoal(LifeGoalCategory::travel, u"A"_s, {0xFF3E63DD, std::nullopt, 20}));
        const LifeGoal achieved =
            await(rig.state->addLifeGoal(LifeGoalCategory::career, u"D"_s, {0xFFE5484D, std::nullopt, 60}));
        // Ages 80 and 82 fall at 160 and 164 px on the 200 px track. Being 4 px apart, they merge
        // into one pin at 162.
        await(rig.state->addLifeGoal(LifeGoalCategory::family, u"B"_s, {0xFF3E63DD, std::nullopt, 80}));
        await(rig.state->addLifeGoal(LifeGoalCategory::health, u"C"_s, {0xFF3E63DD, std::nullopt, 82}));
        await(rig.state->toggleLifeGoalAchieved(achieved.id));

        // The host is declared after the rig, so it and its child timeline are destroyed before
        // the state the timeline follows. It is never shown, as render() also works on a hidden
        // widget.
        QWidget host;
        auto* timeline = new LifeTimeline(*rig.state, &host);
        // The side pads are added to the width so that the track is exactly 200 px. With a
        // lifespan of 100 years that makes 2 px per year, the scale behind all x positions below.
        timeline->setGeometry(0, 0, 200 + 2 * LifeTimeline::kSidePad, timeline->sizeHint().height());
        QCOMPARE(timeline->trackRect().width(), 200.0);
        QImage image(timeline->size(), QImage::Format_ARGB32);
        image.fill(kDark);
        // Passing DrawChildren alone leaves out DrawWindowBackground. The widget's own background
        // would otherwise cover the kDark fill that the expected blends start from.
        timeline->render(&image, QPoint(), QRegion(), QWidget::RenderFlags(QWidget::DrawChildren));
        // Here x counts from the start of the track while y counts from the top of the widget.
        const auto at = [&](double x, int y) {
            return QColor(image.pixel(int(LifeTimeline::kSidePad + x), y));
        };

        const QColor gold(0xF5, 0xB5, 0x02);
        // The sample points avoid the pins and the now mark: 60 lies between the pin at 40 and the
        // mark at 100, and 185 lies to the right of the merged pin at 162. The lived part is
        // checked against a range of golds, not one exact colour.
        const QColor lived = at(60, 16);
        QVERIFY2(lived.red() > 150 && lived.green() > 100 && lived.blue() < 60, qPrintable(describe(lived)));
        QVERIFY2(near(at(185, 16), over(Qt::white, 0.12, kDark), 4), qPrintable(describe(at(185, 16))));
        QVERIFY2(near(at(100, 8), over(Qt::white, 0.9, kDark), 6), qPrintable(describe(at(100, 8))));
        // At the same height as the now mark but 30 px to its left nothing is painted, so the mark
        // is a narrow line and not a band.
        QVERIFY(near(at(70, 8), kDark, 2));

        const QList<LifeTimeline::PinCluster> clusters = timeline->clusters();
        QCOMPARE(shape(clusters), u"A@40.0 D@120.0 B+C@162.0"_s);
        // Inside each pin's rim, clear of the count and the check mark.
        QVERIFY2(near(at(40 - 4, 17), blue), qPrintable(describe(at(36, 17))));
        QVERIFY2(near(at(120, 22), over(red, 0.45, kDark), 10), qPrintable(describe(at(120, 22))));
        // The check is a thin stroke, so its brightest pixel may shift slightly. Four neighbouring
        // pixels are searched instead of relying on one.
        int brightest = 0;
        for (int dx = -2; dx <= 1; ++dx)
            brightest = std::max(brightest, at(120 + dx, 19).lightness());
        QVERIFY2(brightest > 200, "the achieved pin carries a white check");
        QVERIFY2(near(at(162 - 4, 13), gold, 12), qPrintable(describe(at(158, 13))));
        QVERIFY(near(at(40, 9), kDark, 30)); // the rim in the card's colour

        QCOMPARE(timeline->tooltipAt(timeline->pinCenter(clusters.at(2))), u"B · 80 岁前\nC · 82 岁前"_s);
        QCOMPARE(timeline->tooltipAt(timeline->pinCenter(clusters.at(1))), u"D · 60 岁前（已圆梦）"_s);
        // x 90 is 50 px from the pin at 40 and 30 px from the one at 120, so no pin is hit and the
        // tooltip stays empty.
        QVERIFY(timeline->tooltipAt(QPointF(LifeTimeline::kSidePad + 90, 17)).isEmpty());
    }

    // All goals of a merged pin achieved: the gold fades; one open among them keeps it full.
    void mergedPinFadesOnlyWhenAllAchieved()
    {
        LifeRig rig;
        rig.state->setLifeSettings(QDate(1975, 3, 10), 100);
        const LifeGoal a = await(rig.state->addLifeGoal(LifeGoalCategory::travel, u"A"_s, {0xFF3E63DD, {}, 70}));
        // Ages 70 and 71 are 2 px apart on the 200 px track, so both goals share a single cluster,
        // the one pinPixel reads.
        const LifeGoal b = await(rig.state->addLifeGoal(LifeGoalCategory::travel, u"B"_s, {0xFF3E63DD, {}, 71}));
        await(rig.state->toggleLifeGoalAchieved(a.id));
        QWidget host;
        auto* timeline = new LifeTimeline(*rig.state, &host);
        timeline->setGeometry(0, 0, 200 + 2 * LifeTimeline::kSidePad, timeline->sizeHint().height());
        // Renders a new image and asks for the clusters again on each call, so that it reflects
        // the state after the latest toggle. The point 4 px up and left of the centre keeps clear
        // of the number in the middle.
        const auto pinPixel = [&] {
            QImage image(timeline->size(), QImage::Format_ARGB32);
            image.fill(kDark);
            timeline->render(&image, QPoint(), QRegion(), QWidget::RenderFlags(QWidget::DrawChildren));
            const QPointF c = timeline->pinCenter(timeline->clusters().constFirst());
            return QColor(image.pixel(int(c.x()) - 4, int(c.y()) - 4));
        };
        const QColor gold(0xF5, 0xB5, 0x02);
        QVERIFY2(near(pinPixel(), gold, 12), qPrintable(describe(pinPixel())));
        await(rig.state->toggleLifeGoalAchieved(b.id));
        QVERIFY2(near(pinPixel(), over(gold, 0.45, kDark), 12), qPrintable(describe(pinPixel())));
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same translation unit.
PLINDO_TEST(TstLifeTimeline)
#include "tst_life_timeline.moc"
