/*
 * Covers the full-screen focus view pushed over the root: its sizes, its self-hiding controls, the
 * question on leaving and the screen wake lock. The screen shares the rig's FocusTimerState and
 * takes its hide delay from the rig's hand-moved timers, so r.run() moves the focus and
 * r.timers.advance() moves the controls, each independently in these tests. Leaving goes through
 * the navigator, and the screen is deleted a little later, which is why its end is awaited. The
 * last two tests enter by the app's own ways, open() and the timer card, and first attach the
 * navigator to the global key.
 */
#include "app/app_navigator.h"
#include "focus/clock_text.h"
#include "focus/focus_dial.h"
#include "focus/focus_immersive_screen.h"
#include "focus/focus_timer_card.h"
#include "focus/focus_timer_panel.h"
#include "focus_ui_rig.h"
#include "kit/controls/elided_label.h"
#include "kit/sheets/confirm_dialog.h"
#include "services/platform/screen_wake_lock.h"
#include "services/platform/system_service.h"
#include "test_registry.h"

#include <QKeyEvent>
#include <QToolButton>

namespace {

// The screen over the root, on the rig's hand-moved timers.
FocusImmersiveScreen* pushScreen(FocusUiRig& r)
{
    // The navigator takes the pushed screen, so tests keep a plain pointer and must not use it
    // after the screen is popped. settle() lets the layout finish before sizes are read.
    auto* screen = new FocusImmersiveScreen(&r.timer, &r.timers);
    r.root->navigator()->push(screen);
    settle();
    return screen;
}

// Stands in for the platform's lock. held is the latest state, while holds counts the requests to
// switch on, so a screen that asks twice is noticed even though held looks the same.
struct RecordingLock final : ScreenWakeLock {
    bool held = false;
    int holds = 0;
    void setHeld(bool on) override
    {
        held = on;
        holds += on ? 1 : 0;
    }
};

void pressEscape(QWidget* screen)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The event is sent straight to the screen and handled before sendEvent returns, so the test
    // does not depend on which widget has the keyboard focus.
    QCoreApplication::sendEvent(screen, &press);
    settle();
}

} // namespace

class FocusImmersiveTest final : public QObject {
    Q_OBJECT

private slots:
    // The first two areas land on the limits, 420 at the top and 180 at the bottom; 900×500 gives
    // 330, between them, and so tests the formula itself.
    void dialSizes_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<int>("side");
        QTest::addRow("1280x720 clamped") << QSize(1280, 720) << 420;
        QTest::addRow("400x250 clamped") << QSize(400, 250) << 180;
        QTest::addRow("900x500") << QSize(900, 500) << 330;
    }
    void dialSizes()
    {
        QFETCH(QSize, area);
        QFETCH(int, side);
        QCOMPARE(FocusImmersiveScreen::dialSide(area), side);
    }

    // The clock's size by its length, on the dial shown in a 1280×720 window.
    void clockSizes()
    {
        FocusUiRig r;
        r.root->resize(1280, 720);
        FocusImmersiveScreen* screen = pushScreen(r);
        QCOMPARE(screen->size(), QSize(1280, 720));
        QCOMPARE(screen->dial()->width(), 420);
        QCOMPARE(screen->clock()->text(), QStringLiteral("25:00"));
        // The cast drops the fraction: 420 × 0.27 = 113.4 gives 113 pixels for the five characters
        // of 25:00. The longer texts below use 0.2, which gives 84.
        QCOMPARE(screen->clock()->pixelSize(), int(420 * 0.27));
        QCOMPARE(screen->titleText(), QStringLiteral("专注"));

        // The length is set before the mode changes, so the countdown starts out at 120 minutes.
        // Its text has six characters, enough for the smaller size.
        r.timer.updateConfig(r.timer.config().copyWith({.countdownMinutes = 120}));
        r.timer.setMode(FocusMode::countdown);
        settle();
        QCOMPARE(screen->clock()->text(), QStringLiteral("120:00"));
        QCOMPARE(screen->clock()->pixelSize(), int(420 * 0.2));
        QCOMPARE(screen->titleText(), QStringLiteral("倒计时"));

        r.timer.setMode(FocusMode::stopwatch);
        r.timer.setFocusTarget(FocusTarget(FocusTargetKind::item, QStringLiteral("i"), QStringLiteral("  ")));
        r.timer.start();
        // 3605 s is one hour and five seconds, which moves the clock to the form with hours. Its
        // seven characters keep the smaller size.
        r.run(3605);
        QCOMPARE(screen->clock()->text(), QStringLiteral("1:00:05"));
        QCOMPARE(screen->clock()->pixelSize(), int(420 * 0.2));
        QCOMPARE(screen->titleText(), QStringLiteral("正计时")); // a blank target adds nothing
        QCOMPARE(screen->captionText(), QStringLiteral("已专注"));
    }

    // A short window scales the column down, never up.
    void shortWindowScalesDown()
    {
        FocusUiRig r;
        r.root->resize(400, 250);
        FocusImmersiveScreen* screen = pushScreen(r);
        QVERIFY(screen->columnScale() < 1);
        QVERIFY(screen->dial()->geometry().bottom() <= screen->height());
        // Growing the window again must bring the scale back to exactly 1; there is room to spare
        // at 1280×900, and the column must not use it to grow.
        r.root->resize(1280, 900);
        settle();
        QCOMPARE(screen->columnScale(), 1.0);
    }

    // Taps alternate; controls left alone hide after 4 s; each use restarts the 4 s.
    void controlsHideAfterFourSeconds()
    {
        FocusUiRig r;
        FocusImmersiveScreen* screen = pushScreen(r);
        QVERIFY(!screen->controlsShown());
        // Hidden controls let mouse events through to the screen beneath, so a tap in their place
        // brings them up instead of pressing an unseen button.
        QVERIFY(screen->controls()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(screen->controlsShown());
        QVERIFY(!screen->thirdButton()->isVisible()); // an untouched focus keeps only the space
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!screen->controlsShown());
        // Hiding by a tap must also drop the pending hide. Left behind, it would fire later and
        // cut short the next showing.
        QCOMPARE(r.timers.pendingCount(), 0);

        screen->_showControls();
        r.timers.advance(std::chrono::milliseconds(3000));
        screen->primaryButton()->click(); // starts, and the 4 s begin again
        QVERIFY(r.timer.running());
        // The click came 3000 ms after showing. 3999 ms later the controls have been up for 6999
        // ms and still stand, since the count began again at the click; one more millisecond
        // completes the 4000.
        r.timers.advance(std::chrono::milliseconds(3999));
        QVERIFY(screen->controlsShown());
        r.timers.advance(std::chrono::milliseconds(1));
        QVERIFY(!screen->controlsShown());
        // The focus is now running, so the third button has a use and a label, unlike in the
        // untouched state above.
        QCOMPARE(screen->thirdButton()->text(), QStringLiteral("提前完成"));
    }

    void exitQuestion_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("asks");
        QTest::addRow("untouched focus") << "idle" << false;
        QTest::addRow("running focus") << "running" << true;
        QTest::addRow("paused half-way") << "paused" << true;
        QTest::addRow("untouched break") << "break" << false;
    }
    // Back (Esc) asks only while a focus is under way; closing never changes the timer.
    void exitQuestion()
    {
        QFETCH(QString, state);
        QFETCH(bool, asks);
        FocusUiRig r;
        if (state != u"idle") {
            r.timer.start();
            // 25 minutes end the focus and let the break begin by itself, while 12 minutes stop
            // about half-way. The break is then paused and reset, which leaves it untouched at its
            // full length.
            r.run(state == u"break" ? 25 * 60 : 12 * 60);
            if (state != u"running")
                r.timer.pause();
            if (state == u"break")
                r.timer.reset();
        }
        FocusImmersiveScreen* screen = pushScreen(r);
        // The guard turns null when the screen is deleted, so the test can tell closed from open
        // without touching a dead pointer.
        QPointer<FocusImmersiveScreen> guard(screen);
        // Taken before leaving, because closing must keep the timer as it was: running stays
        // running and paused stays paused.
        const bool running = r.timer.running();
        pressEscape(screen);
        auto* dialog = r.overlay<DangerConfirmDialog>();
        QCOMPARE(dialog != nullptr, asks);
        if (dialog) {
            QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("退出"));
            // Cancelling keeps the screen open, and the next Esc must ask afresh. The second
            // dialog is looked up again, as the first one has been closed.
            dialog->cancelButton()->click();
            settle();
            QVERIFY(guard);
            pressEscape(screen);
            r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        }
        QTRY_VERIFY(!guard);
        // A depth of 1 means just the root's first page is left, so leaving popped one screen and
        // no more.
        QCOMPARE(r.root->navigator()->depth(), 1);
        QCOMPARE(r.timer.running(), running);
    }

    void keepsTheScreenAwakeWhileShown_data()
    {
        QTest::addColumn<bool>("byBack");
        QTest::addRow("left by back") << true;
        QTest::addRow("page removed") << false;
    }
    void keepsTheScreenAwakeWhileShown()
    {
        QFETCH(bool, byBack);
        RecordingLock lock;
        SystemService::setScreenWakeLock(&lock);
        {
            FocusUiRig r;
            FocusImmersiveScreen* screen = pushScreen(r);
            QVERIFY(lock.held);
            // Esc goes through the screen's own key handling, whereas pop() takes the page away
            // from outside. The lock has to be released both ways, so releasing cannot hang on the
            // key handling.
            if (byBack)
                pressEscape(screen);
            else
                r.root->navigator()->pop();
            QTRY_VERIFY(!lock.held);
            // Checked after the release: one showing asks for the lock a single time.
            QCOMPARE(lock.holds, 1);
        }
        // The inner block has destroyed the rig and its screen by now, while the lock was still
        // installed. The service is cleared before lock goes out of scope, so it keeps no pointer
        // to a dead object.
        SystemService::setScreenWakeLock(nullptr);
    }

    // "提前完成" records the focus, shows the bar and the controls again; open() waits until the screen goes.
    void finishEarlyAndOpen()
    {
        FocusUiRig r;
        // open() gets no widget to start from, so the navigator must be attached to the key before
        // the task starts.
        appNavigatorKey().attach(r.root->navigator());
        bool closed = false;
        // The coroutine reads closed through the lambda's capture after it resumes. The lambda is
        // therefore a named local that lives on while the task is suspended; a temporary one would
        // be gone by then.
        auto opening = [&closed]() -> QCoro::Task<void> {
            co_await FocusImmersiveScreen::open(nullptr);
            closed = true;
        };
        QCoro::Task<void> task = opening();
        settle();
        auto* screen = qobject_cast<FocusImmersiveScreen*>(r.root->navigator()->top());
        QVERIFY(screen);
        r.timer.start();
        r.run(10 * 60);
        screen->thirdButton()->click();
        QTRY_COMPARE(r.sessions.size(), 1);
        QCOMPARE(r.sessions.first().minutes, 10);
        QTRY_VERIFY(r.bar());
        // The tap on the third button did not hide the controls: after the finish they are up, so
        // the user can go on from there.
        QVERIFY(screen->controlsShown());
        QVERIFY(!closed);
        pressEscape(screen); // nothing under way any more: closes at once
        QTRY_VERIFY(closed);
    }

    // The card's "沉浸专注" opens the screen over the root.
    void openedFromTheCard()
    {
        FocusUiRig r;
        appNavigatorKey().attach(r.root->navigator());
        // The card sits on the navigator's first page, and the immersive screen must end up above
        // that page as the new top.
        auto* card = new FocusTimerCard(&r.timer, r.root->navigator()->first());
        card->show();
        card->setExpanded(true);
        card->panel()->headerButton(QStringLiteral("沉浸专注"))->click();
        settle();
        QVERIFY(qobject_cast<FocusImmersiveScreen*>(r.root->navigator()->top()));
    }
};

PLINDO_TEST(FocusImmersiveTest)

#include "tst_focus_immersive.moc"
