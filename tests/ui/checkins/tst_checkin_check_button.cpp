/*
 * Checks the check-in button from tap to settled state, together with the colour and painting
 * helpers behind its mark and the row controls for other days. A tap runs onCheck, which waits on
 * a CheckGate until the test answers it, so success, failure or an exception comes at a moment the
 * test picks. Meanwhile moveTo puts the fill or shake animation at an exact time, and progress,
 * scale and offset are compared with computed values. The button leaves the checked flag to its
 * caller, and the tests play that caller through setCheckedToday.
 */
#include "checkin_rig.h"
#include "checkins/animation_controller.h"
#include "checkins/checkin_check_button.h"
#include "checkins/checkin_check_mark.h"
#include "checkins/checkin_row_controls.h"
#include "kit/pages/haptics.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>

namespace {

// Jumps the animation to an exact millisecond instead of waiting for it. Reaching the full
// duration also stops it, as at a natural end, so moveTo(fill, 180) on a 180 ms roll-back triggers
// whatever follows it. The QVERIFY leaves just this helper; the calling test carries on after a
// failure.
void moveTo(AnimationController* controller, int ms)
{
    QVERIFY(controller->animation());
    controller->animation()->setCurrentTime(ms);
}

// Undoes one darkening step by adding 0.04 to the HSL lightness. Greys report a hue of -1, which
// fromHslF does not accept, hence the clamp to 0. The trip through rgba() rounds to 8 bits per
// channel, so the result is a colour that could really be painted.
QColor lighterStep(const QColor& color)
{
    const QColor hsl = color.toHsl();
    return QColor::fromRgba(QColor::fromHslF(std::max(0.0f, hsl.hslHueF()), hsl.hslSaturationF(),
                                             std::min(1.0f, hsl.lightnessF() + 0.04f), hsl.alphaF())
                                .rgba());
}

} // namespace

class TstCheckinCheckButton : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CheckinWindow> m_window;
    int m_clicks = 0;

    // Builds a button in the test window, which deletes it when cleanup drops the window. The
    // lambda holds its own share of the gate, so the gate lives as long as the callback.
    // uncheckCalls is a raw pointer to a local of the test, so it must still exist at any click
    // that asks for an undo.
    CheckinCheckButton* button(bool checked, const std::shared_ptr<CheckGate>& gate, int* uncheckCalls = nullptr,
                               bool justChecked = false)
    {
        auto* b = new CheckinCheckButton({.checked = checked,
                                          .color = QColor(0xFF4DABF7),
                                          .onCheck = [gate] { return waitOnGate(gate); },
                                          .onUncheck =
                                              [uncheckCalls] {
                                                  if (uncheckCalls)
                                                      ++*uncheckCalls;
                                              },
                                          .justChecked = justChecked},
                                         m_window->window.get());
        b->move(20, 20);
        b->show();
        return b;
    }

private slots:
    void init()
    {
        m_window = std::make_unique<CheckinWindow>(false);
        m_clicks = 0;
        Haptics::setHandler([this] { ++m_clicks; });
    }
    void cleanup()
    {
        // The handler captures this, so it is taken out before the window goes and cannot count
        // haptics from outside a test.
        Haptics::setHandler(nullptr);
        m_window.reset();
    }

    void solidColorDarkensJustEnough_data()
    {
        // The inputs are light enough to need darkening. White adds the case without a hue, and
        // the last row, with alpha 0x80, shows that transparency survives.
        QTest::addColumn<QColor>("input");
        for (quint32 argb : {0xFFF5B502u, 0xFF4DABF7u, 0xFFFF8787u, 0xFF69DB7Cu, 0xFFDA77F2u, 0xFFFFA94Du, 0xFF3BC9DBu,
                             0xFFF783ACu, 0xFFFFFFFFu, 0x80FFEB3Bu})
            QTest::addRow("%08x", argb) << QColor::fromRgba(argb);
    }
    void solidColorDarkensJustEnough()
    {
        QFETCH(QColor, input);
        QVERIFY(checkinRelativeLuminance(input) > 0.3);
        const QColor out = checkinSolidColor(input);
        QVERIFY2(checkinRelativeLuminance(out) <= 0.3, qPrintable(out.name()));
        // One step less would not have been dark enough: nothing was darkened needlessly.
        QVERIFY2(checkinRelativeLuminance(lighterStep(out)) > 0.3, qPrintable(out.name()));
        QCOMPARE(out.alpha(), input.alpha());
        // A grey has no hue to compare. For the others, 2 degrees leave room for rounding to 8-bit
        // channels.
        if (input.hslSaturation() > 0)
            QVERIFY(std::abs(out.hslHue() - input.hslHue()) <= 2);
        // The lightness lost must be a whole number of 0.04 steps, 12 at most, which is 0.48 in
        // total. The tolerance of 0.15 steps is 0.006 of lightness, about one and a half levels of
        // an 8-bit channel.
        const double steps = (input.lightnessF() - out.lightnessF()) / 0.04;
        QVERIFY2(std::abs(steps - std::round(steps)) < 0.15 && steps <= 12.01, qPrintable(QString::number(steps)));
    }

    void solidColorKeepsDarkColours()
    {
        for (quint32 argb : {0xFF1A237Eu, 0xFF000000u, 0xFF2E7D32u}) {
            const QColor c = QColor::fromRgba(argb);
            // QColor equality includes the colour spec, so a dark input has to come back as the
            // same RGB colour, not as an HSL equivalent.
            QCOMPARE(checkinSolidColor(c), c);
        }
        QCOMPARE(checkinRelativeLuminance(Qt::white), 1.0);
        QCOMPARE(checkinRelativeLuminance(Qt::black), 0.0);
    }

    void markPaintsRingDiscAndTick()
    {
        // Paints on a transparent 100 x 100 image, so R is 50 and alpha 0 proves that nothing was
        // drawn at a pixel. The disc is red and the ring blue, which lets one channel tell them
        // apart.
        const auto render = [](double progress) {
            QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            CheckMarkPainter{progress, QColor(Qt::red), QColor(Qt::blue)}.paint(p, QSizeF(100, 100));
            return image;
        };
        const QImage empty = render(0);
        QCOMPARE(qAlpha(empty.pixel(50, 50)), 0);          // no disc
        QVERIFY(qBlue(empty.pixel(50, 1)) > 100);          // the ring at the top edge
        // The two probes bracket the disc's edge: (50, 35) lies 15 px from the centre, 0.3 R, and
        // (50, 8) lies 42 px away, 0.84 R.
        const QImage half = render(0.3);                   // disc at easeOut(0.545) of the radius
        QCOMPARE(QColor(half.pixel(50, 35)).red(), 255);   // inside the disc
        QCOMPARE(qAlpha(half.pixel(50, 8)), 0);            // outside it, inside the faded ring
        QVERIFY(CheckMarkPainter::tickFraction(0.3) == 0); // the tick starts at 40 %
        const QImage full = render(1);
        QCOMPARE(QColor(full.pixel(50, 4)).rgb(), QColor(Qt::red).rgb()); // the disc covers the ring
        // The tick's corner (c.x − 0.12R, c.y + 0.32R) is white once the tick is drawn.
        const QColor corner = full.pixel(50 - 6, 50 + 16);
        QVERIFY2(corner.red() > 240 && corner.green() > 240, qPrintable(corner.name()));
        const QImage drawing = render(0.7); // the tick has run half way: its end is still red
        // (69, 37) is the far end of the tick, at +0.38 R and -0.26 R from the centre. It is still
        // disc red at 0.7 and turns white at 1.
        QCOMPARE(QColor(drawing.pixel(50 + 19, 50 - 13)).rgb(), QColor(Qt::red).rgb());
        // The tick runs over the last 60 % of the progress: (0.7 - 0.4) / 0.6 = 0.5.
        QCOMPARE(CheckMarkPainter::tickFraction(0.7), 0.5);
        QCOMPARE(QColor(full.pixel(50 + 19, 50 - 13)).rgb(), QColor(Qt::white).rgb());
    }

    void tapFillsAtOnceAndPops()
    {
        auto gate = std::make_shared<CheckGate>();
        CheckinCheckButton* b = button(false, gate);
        QCOMPARE(b->size(), QSize(40, 40));
        QCOMPARE(b->markProgress(), 0.0);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(m_clicks, 1);
        // The request starts within the click itself, before any event loop turn, and the fill
        // does not wait for its answer.
        QCOMPARE(gate->calls, 1);
        QVERIFY(b->isBusy());
        QVERIFY(b->fill()->isAnimating());
        QCOMPARE(b->fill()->animation()->duration(), 420);
        // 210 of 420 ms is half the time and gives exactly half the progress, so progress is
        // linear in time; the swell shows in the scale alone.
        moveTo(b->fill(), 210);
        QCOMPARE(b->markProgress(), 0.5);
        QVERIFY(b->markScale() > 1.1);
        moveTo(b->fill(), 100); // 0.238: before the swell
        QCOMPARE(b->markScale(), 1.0);
        moveTo(b->fill(), 420);
        QCOMPARE(b->markProgress(), 1.0);
        QCOMPARE(b->markScale(), 1.0);
        gate->answer(1);
        // The answer resumes the waiting coroutine, so the test has to let events run before the
        // button is free again.
        QTRY_VERIFY(!b->isBusy());
        QCOMPARE(b->markProgress(), 1.0); // the caller has not passed checked yet: the mark stays full
        b->setCheckedToday(true);
        QVERIFY(!b->fill()->isAnimating()); // and that change does not replay it
        QVERIFY(!b->shake()->isAnimating());
    }

    void failedCheckRollsBackAndShakes_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addRow("false") << 0;
        QTest::addRow("thrown") << -1;
    }
    // A false answer and an exception must look the same to the user: the mark empties first, then
    // shakes. The fill is stopped at 300 of 420 ms, so the roll-back starts from a partly filled
    // mark.
    void failedCheckRollsBackAndShakes()
    {
        QFETCH(int, outcome);
        auto gate = std::make_shared<CheckGate>();
        CheckinCheckButton* b = button(false, gate);
        b->click();
        moveTo(b->fill(), 300);
        gate->answer(outcome);
        QTRY_VERIFY(!b->isBusy());
        QVERIFY(b->fill()->isAnimating());
        QCOMPARE(b->fill()->animation()->duration(), 180);
        QVERIFY(!b->shake()->isAnimating()); // the shake follows the roll-back
        moveTo(b->fill(), 180);
        QCOMPARE(b->markProgress(), 0.0);
        QVERIFY(b->shake()->isAnimating());
        QCOMPARE(b->shake()->animation()->duration(), 360);
        // The offsets follow 4 · sin(6πs) · (1 - s) with s = time / 360, three swings that fade
        // out. At 30 ms that gives 4 · 11/12 = 3.67, and at 90 ms 4 · (-1) · 3/4 = -3.
        moveTo(b->shake(), 30); // s = 1/12: the first swing's peak, 4 · sin(π/2) · 11/12
        QVERIFY(std::abs(b->markOffset() - 4 * 11.0 / 12) < 0.01);
        moveTo(b->shake(), 60); // s = 1/6: back through the middle
        QVERIFY(std::abs(b->markOffset()) < 0.01);
        moveTo(b->shake(), 90); // s = 1/4: the other side, smaller
        QVERIFY(std::abs(b->markOffset() + 3) < 0.01);
        moveTo(b->shake(), 360);
        QCOMPARE(b->markOffset(), 0.0);
        QCOMPARE(gate->calls, 1);
    }

    void secondTapWhileBusyIsIgnored()
    {
        auto gate = std::make_shared<CheckGate>();
        int uncheck = 0;
        CheckinCheckButton* b = button(false, gate, &uncheck);
        b->click();
        moveTo(b->fill(), 100);
        b->setCheckedToday(true); // the caller rebuilds meanwhile
        QVERIFY(b->fill()->isAnimating());
        // The button now counts as checked but is still busy, so these taps must neither start a
        // second check nor ask for an undo.
        b->click();
        b->click();
        QCOMPARE(gate->calls, 1);
        QCOMPARE(uncheck, 0);
        QCOMPARE(m_clicks, 1);
        QVERIFY(b->fill()->isAnimating()); // the fill goes on
        gate->answer(0);
        QTRY_VERIFY(!b->isBusy());
        // The caller says checked: a failed answer does not roll the mark back.
        QVERIFY(!b->shake()->isAnimating());
        QVERIFY(b->fill()->isAnimating());
    }

    void checkedTapHandsOverToUndo()
    {
        auto gate = std::make_shared<CheckGate>();
        int uncheck = 0;
        CheckinCheckButton* b = button(true, gate, &uncheck);
        QCOMPARE(b->markProgress(), 1.0);
        b->click();
        QCOMPARE(uncheck, 1);
        QCOMPARE(gate->calls, 0);
        QCOMPARE(m_clicks, 0);
        QVERIFY(!b->fill()->isAnimating());
        // Asking for the undo leaves the mark full, because the user may still decline. It empties
        // when the caller passes false, at once and without an animation.
        QCOMPARE(b->markProgress(), 1.0);
        b->setCheckedToday(false); // the undo was confirmed
        QCOMPARE(b->markProgress(), 0.0);
        QVERIFY(!b->fill()->isAnimating());
        b->setCheckedToday(true); // checked from elsewhere: the fill plays
        QVERIFY(b->fill()->isAnimating());
    }

    void reducedMotionJumps()
    {
        // Set before the button exists. With reduced motion the mark goes straight to its end
        // values, and a failure empties it with no roll-back and no shake.
        motion::setReduceMotion(true);
        auto gate = std::make_shared<CheckGate>();
        CheckinCheckButton* b = button(false, gate);
        b->click();
        QVERIFY(!b->fill()->isAnimating());
        QCOMPARE(b->markProgress(), 1.0);
        QCOMPARE(b->markScale(), 1.0);
        gate->answer(0);
        QTRY_VERIFY(!b->isBusy());
        QCOMPARE(b->markProgress(), 0.0);
        QVERIFY(!b->fill()->isAnimating());
        QVERIFY(!b->shake()->isAnimating());
        settle();
        QCOMPARE(b->markOffset(), 0.0);

        auto replay = std::make_shared<CheckGate>();
        CheckinCheckButton* just = button(true, replay, nullptr, true);
        settle();
        QCOMPARE(just->markProgress(), 1.0);
    }

    // justChecked matters just for a checked button: it starts empty and fills once events have
    // run. A steady checked button is full from the start, and an unchecked one ignores the flag.
    // The replay is display only, so the gate is not called.
    void justCheckedReplaysTheFill()
    {
        auto gate = std::make_shared<CheckGate>();
        CheckinCheckButton* just = button(true, gate, nullptr, true);
        CheckinCheckButton* steady = button(true, gate);
        CheckinCheckButton* open = button(false, gate, nullptr, true);
        QCOMPARE(just->markProgress(), 0.0);
        QCOMPARE(steady->markProgress(), 1.0);
        QCOMPARE(open->markProgress(), 0.0);
        settle(); // after the first frame
        QVERIFY(just->fill()->isAnimating());
        QVERIFY(!steady->fill()->isAnimating());
        QVERIFY(!open->fill()->isAnimating());
        moveTo(just->fill(), 420);
        QCOMPARE(just->markProgress(), 1.0);
        QCOMPARE(gate->calls, 0);
    }

    void accessibleNameAndState()
    {
        auto gate = std::make_shared<CheckGate>();
        CheckinCheckButton* b = button(false, gate);
        // Qt owns and caches this interface, so the test does not delete it. It reads the button
        // live, which is why the same pointer shows the new name and state after setCheckedToday.
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(b);
        QVERIFY(a11y);
        QCOMPARE(a11y->role(), QAccessible::Button);
        QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("打卡"));
        QVERIFY(a11y->state().checkable);
        QVERIFY(!a11y->state().checked);
        b->setCheckedToday(true);
        QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("已打卡，点按撤销"));
        QVERIFY(a11y->state().checked);
        QVERIFY(a11y->actionInterface());
        QCOMPARE(a11y->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        // Space works as a tap: on a checked goal it only asks for the undo.
        int uncheck = 0;
        CheckinCheckButton* keyed = button(true, gate, &uncheck);
        keyed->setFocus();
        QTest::keyClick(keyed, Qt::Key_Space);
        QCOMPARE(uncheck, 1);
        QVERIFY(keyed->isCheckedToday());
    }

    void buttonGoneWhileCheckingIn()
    {
        auto gate = std::make_shared<CheckGate>();
        QPointer<CheckinCheckButton> b = button(false, gate);
        b->click();
        // Deletes the button while its check is still waiting. The later answer resumes a
        // coroutine whose button is gone, and it must finish without touching it. The test's own
        // share keeps the gate alive after the button's callbacks are destroyed.
        delete b.data();
        gate->answer(0);
        settle();
        QVERIFY(b.isNull());
        QCOMPARE(gate->calls, 1);
    }

    void rowControlsForOtherDays()
    {
        CheckinNotDueLabel notDue;
        QCOMPARE(notDue.text(), QStringLiteral("今日无需"));
        CheckinOpensAtLabel opens(QStringLiteral("05:00"));
        QCOMPARE(opens.text(), QStringLiteral("05:00 后可打"));
        CheckinMakeUpButton makeUp;
        QCOMPARE(makeUp.text(), QStringLiteral("补打"));
        // Busy both relabels and disables the button, and setBusy(false) must restore both.
        makeUp.setBusy(true);
        QCOMPARE(makeUp.text(), QStringLiteral("补打中"));
        QVERIFY(!makeUp.isEnabled());
        makeUp.setBusy(false);
        QCOMPARE(makeUp.text(), QStringLiteral("补打"));
        QVERIFY(makeUp.isEnabled());
    }
};

PLINDO_TEST(TstCheckinCheckButton)
#include "tst_checkin_check_button.moc"
