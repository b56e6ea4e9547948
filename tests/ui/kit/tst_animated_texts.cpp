/*
 * Tests two animated text widgets: a marquee that scrolls text too wide for its box, and a number
 * that rolls to its new value. Each test gets a fresh window with motion switched on. Marquee
 * tests wait briefly for the measurement, then read the scrolling state and progress; the number
 * tests drive the animation by hand.
 */
#include "checkins/rolling_number.h"
#include "kit/controls/marquee_text.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QFontMetricsF>
#include <QTest>
#include <QVariantAnimation>
#include <cmath>
#include <memory>

class TstAnimatedTexts : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> m_window;

    MarqueeText* marquee(const QString& text, int boxWidth)
    {
        auto* m = new MarqueeText(text, m_window.get());
        // A pause of 60 ms outlasts the 5 ms wait below, so a test still finds the text standing
        // still, yet it is short enough to wait for the movement.
        m->setPauseMs(60);
        m->setGeometry(0, 0, boxWidth, 18);
        m->show();
        QTest::qWait(5); // the measurement runs after the frame
        return m;
    }
    static double widthOf(const MarqueeText* m, const QString& text)
    {
        return QFontMetricsF(m->font()).horizontalAdvance(text);
    }

private slots:
    void init()
    {
        motion::setReduceMotion(false);
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 200);
        m_window->show();
    }
    // Deleting the window also deletes the marquees made as its children.
    void cleanup() { m_window.reset(); }

    // A pass covers the text plus the gap of 48 at the given speed: (300 + 48) / 24 is 14.5 s, or
    // 14500 ms. At 2000 wide it would take about 85 s and is capped at 60 s; (210 + 48) / 400 is
    // 0.645 s and is raised to 2 s. (500 + 48) / 26 rounds to 21077 ms.
    void passDuration_data()
    {
        QTest::addColumn<double>("textWidth");
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("ms");
        QTest::addRow("300 wide at 24") << 300.0 << 24.0 << 14500;
        QTest::addRow("2000 wide is capped") << 2000.0 << 24.0 << 60000;
        QTest::addRow("short overflow at high speed") << 210.0 << 400.0 << 2000;
        QTest::addRow("life quote speed") << 500.0 << 26.0 << 21077;
    }
    void passDuration()
    {
        QFETCH(double, textWidth);
        QFETCH(double, speed);
        QFETCH(int, ms);
        QCOMPARE(MarqueeText::passDurationMs(textWidth, 48, speed), ms);
    }

    void scrollsOnlyWhenWiderThanBoxPlusOne()
    {
        const QString text = QStringLiteral("专注二十五分钟，然后休息一下");
        // A first marquee is built just for its font, so the boxes below are sized from the width
        // the widget will really use.
        auto* probe = marquee(text, 100);
        const double w = widthOf(probe, text);
        delete probe;
        // For a text 182.4 wide the boxes are 183, 182 and 180. The overflow is none, then 0.4,
        // which is tolerated, then 2.4, which scrolls.
        auto* fits = marquee(text, int(std::ceil(w)));
        QVERIFY(!fits->isScrolling());
        auto* oneOver = marquee(text, int(std::ceil(w)) - 1); // wider by at most 1
        QVERIFY(!oneOver->isScrolling());
        auto* twoOver = marquee(text, int(std::floor(w)) - 2);
        QVERIFY(twoOver->isScrolling());
        QCOMPARE(twoOver->currentPassDurationMs(), MarqueeText::passDurationMs(twoOver->measuredTextWidth(), 48, 24));
    }

    void pausesBeforeEachPassAndRestartsOnChange()
    {
        auto* m = marquee(QStringLiteral("一段很长很长很长很长很长很长很长很长的文字"), 80);
        QVERIFY(m->isScrolling());
        QCOMPARE(m->passProgress(), 0.0); // standing still during the pause
        QTRY_VERIFY(m->passProgress() > 0.0);
        // Changing the text in mid-pass has to drop the progress made so far, otherwise the new
        // text would start shifted.
        m->setText(QStringLiteral("另一段很长很长很长很长很长很长很长很长的文字"));
        QTest::qWait(5);
        QVERIFY(m->isScrolling());
        QCOMPARE(m->passProgress(), 0.0); // measured again: back to the first pause
        QTRY_VERIFY(m->passProgress() > 0.0);
    }

    void followsTheBoxWidth()
    {
        const QString text = QStringLiteral("今天也要好好生活");
        auto* m = marquee(text, 400);
        QVERIFY(!m->isScrolling());
        // The text stays the same here, so the box alone decides: narrowing starts the scrolling,
        // and widening stops it and returns the text to its start.
        m->resize(40, 18);
        QTest::qWait(5);
        QVERIFY(m->isScrolling());
        m->resize(400, 18);
        QTest::qWait(5);
        QVERIFY(!m->isScrolling());
        QCOMPARE(m->passProgress(), 0.0);
    }

    void reducedMotionStandsStill()
    {
        motion::setReduceMotion(true);
        auto* m = marquee(QStringLiteral("一段很长很长很长很长很长很长很长很长的文字"), 80);
        QVERIFY(!m->isScrolling());
    }

    void rollingNumberRollsUpBothWays_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addRow("grows") << 12 << 13;
        QTest::addRow("shrinks") << 13 << 12;
    }
    void rollingNumberRollsUpBothWays()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        RollingNumber n(from, m_window.get());
        n.resize(40, 30);
        n.show();
        n.setValue(to);
        QVERIFY(n.isRolling());
        QCOMPARE(n.animation()->duration(), RollingNumber::kDurationMs);
        // Pausing and setting the time to the middle makes the offsets independent of how fast the
        // machine is. With a height of 30, both values must then be partly inside the box.
        n.animation()->pause();
        n.animation()->setCurrentTime(RollingNumber::kDurationMs / 2);
        QVERIFY(n.incomingOffset() > 0); // the new value comes from below
        QVERIFY(n.outgoingOffset() < 0); // the old one leaves upwards
        QVERIFY(n.incomingOffset() < 30 && n.outgoingOffset() > -30);
        QVERIFY(n.incomingOpacity() > 0 && n.incomingOpacity() < 1);
        // Reaching the full duration ends the animation, after which the target is the value.
        n.animation()->setCurrentTime(RollingNumber::kDurationMs);
        QTRY_VERIFY(!n.isRolling());
        QCOMPARE(n.value(), to);
    }

    void rollingNumberAtOnceWithReducedMotion()
    {
        // init() switches motion on again before the next test.
        motion::setReduceMotion(true);
        RollingNumber n(12, m_window.get());
        n.setValue(13);
        QVERIFY(!n.isRolling());
        QCOMPARE(n.value(), 13);
        n.setValue(13); // the same value again changes nothing
        QVERIFY(!n.isRolling());
    }
};

PLINDO_TEST(TstAnimatedTexts)
#include "tst_animated_texts.moc"
