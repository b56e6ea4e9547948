/*
 * Tests the small focus window, first as a bare FocusMiniView over the rig's timer, then through
 * the window service that swaps it in for the navigator. The view keeps no timer of its own:
 * clicks go to FocusTimerState, and titles, clock, buttons and background follow from its state.
 * In the window test the control must be attached to the root and given to the service before
 * enterMini(). Entering hides the navigator and pauses its animations, and restoring undoes both.
 */
#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "focus/clock_text.h"
#include "focus/focus_mini_view.h"
#include "focus_ui_rig.h"
#include "kit/controls/elided_label.h"
#include "shell/widget_window_control.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QToolButton>
#include <QVariantAnimation>

namespace {

// Gives the background a view should have for an accent. Focus and break share the same mix, so a
// table row just has to say which accent applies.
QColor mixedTowardsBlack(const QColor& accent)
{
    return lerpColor(accent, Qt::black, 0.72);
}

// The states of the table below, reached through the timer's own operations.
void reach(FocusUiRig& r, const QString& state)
{
    // An idle pomodoro is how the rig starts, so there is nothing to do and nothing to settle.
    if (state == u"idle pomodoro")
        return;
    if (state == u"running pomodoro") {
        r.timer.start();
        r.run(1); // 24:59 left
    } else if (state == u"paused pomodoro") {
        r.timer.start();
        // 90 s off 25:00 leaves 23:30, and the pause then holds it there for the comparison.
        r.run(90);
        r.timer.pause();
    } else if (state == u"running break") {
        r.timer.start();
        // Running out the 1500 s of focus lands exactly on the start of the break, so its clock
        // still shows the full 05:00.
        r.run(25 * 60); // the break starts by itself
    } else if (state == u"idle countdown 180") {
        r.timer.updateConfig(r.timer.config().copyWith({.countdownMinutes = 180}));
        r.timer.setMode(FocusMode::countdown);
    } else if (state == u"running stopwatch") {
        r.timer.setMode(FocusMode::stopwatch);
        r.timer.start();
        // 3600 + 120 + 3 = 3723 s reads 1:02:03, which puts a different digit in hours, minutes
        // and seconds.
        r.run(3600 + 120 + 3);
    }
    settle();
}

} // namespace

class FocusMiniViewTest final : public QObject {
    Q_OBJECT

private slots:
    void statesAndButtons_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary"); // empty: hidden
        QTest::addColumn<bool>("brk");
        // The size follows the length of the text: five characters such as 25:00 get 42 pixels,
        // the six of 180:00 and the seven of 1:02:03 get 34.
        QTest::addRow("idle") << "idle pomodoro" << "专注" << "25:00" << 42 << "开始" << "" << false;
        QTest::addRow("running") << "running pomodoro" << "专注" << "24:59" << 42 << "暂停" << "提前完成" << false;
        QTest::addRow("paused") << "paused pomodoro" << "专注" << "23:30" << 42 << "继续" << "提前完成" << false;
        QTest::addRow("break") << "running break" << "短休息" << "05:00" << 42 << "暂停" << "跳过休息" << true;
        QTest::addRow("countdown 180") << "idle countdown 180" << "倒计时" << "180:00" << 34 << "开始" << ""
                                       << false;
        QTest::addRow("stopwatch") << "running stopwatch" << "正计时" << "1:02:03" << 34 << "暂停" << "结束"
                                   << false;
    }
    // The name, the clock at its size by length, the buttons of each state, and the phase's background.
    void statesAndButtons()
    {
        QFETCH(QString, state);
        QFETCH(QString, title);
        QFETCH(QString, clock);
        QFETCH(int, size);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        QFETCH(bool, brk);
        FocusUiRig r;
        FocusMiniView view(&r.timer);
        view.resize(280, 168);
        view.show();
        // The view is already on screen when the state changes, so the test also proves that it
        // follows the timer and does not just read it once when built.
        reach(r, state);
        QCOMPARE(view.titleLabel()->fullText(), title);
        QCOMPARE(view.clock()->text(), clock);
        QCOMPARE(view.clock()->pixelSize(), size);
        QCOMPARE(view.primaryButton()->text(), primary);
        // isVisible() is false for a child whose window is not shown, so the view.show() above is
        // needed for this check to mean anything.
        QCOMPARE(view.secondaryButton()->isVisible(), !secondary.isEmpty());
        if (!secondary.isEmpty())
            QCOMPARE(view.secondaryButton()->text(), secondary);
        const AppThemeData& theme = currentTheme();
        const QColor accent = brk ? AppSemanticColors::of(theme).success : theme.scheme.primary;
        QCOMPARE(view.background(), mixedTowardsBlack(accent));
        QCOMPARE(view.restoreButton()->toolTip(), QStringLiteral("还原窗口"));
    }

    // The buttons drive the timer: start, pause, continue, skip the break.
    void buttonsDriveTheTimer()
    {
        FocusUiRig r;
        FocusMiniView view(&r.timer);
        view.show();
        view.primaryButton()->click();
        QVERIFY(r.timer.running());
        QCOMPARE(view.primaryButton()->text(), QStringLiteral("暂停"));
        r.run(5);
        view.primaryButton()->click();
        QVERIFY(!r.timer.running());
        QCOMPARE(view.primaryButton()->text(), QStringLiteral("继续"));
        view.primaryButton()->click();
        // The focus has already used 5 s, so these 1500 s finish its remaining 1495 s and go 5 s
        // into the break. Skipping therefore happens in a running break, not at its edge.
        r.run(25 * 60);
        QCOMPARE(r.timer.phase(), FocusPhase::shortBreak);
        view.secondaryButton()->click();
        QCOMPARE(r.timer.phase(), FocusPhase::focus);
        // Skipping must lead to a fresh focus, not to one already counting. At the start there is
        // nothing to finish early, hence the hidden button below.
        QVERIFY(r.timer.atStart());
        QVERIFY(!view.secondaryButton()->isVisible());
    }

    // A target's trimmed title stands in for the mode's name.
    void targetTitle()
    {
        FocusUiRig r;
        r.timer.setFocusTarget(FocusTarget(FocusTargetKind::item, QStringLiteral("i"), QStringLiteral("  Write ")));
        FocusMiniView view(&r.timer);
        // The full text is compared, as the label may shorten what it draws. The first title is
        // set before the view exists and the second after, so both reading and following are
        // covered.
        QCOMPARE(view.titleLabel()->fullText(), QStringLiteral("Write"));
        r.timer.setFocusTarget(FocusTarget(FocusTargetKind::item, QStringLiteral("i"), QStringLiteral("   ")));
        QCOMPARE(view.titleLabel()->fullText(), QStringLiteral("专注"));
    }

    // Entering the mini mode shows the view filling the 280×168 window; finishing a 30-minute stopwatch there
    // records it and shows the finish bar while the window stays small; "还原窗口" brings the window back.
    void miniWindowThroughTheWindowService()
    {
        FocusUiRig r;
        // The control is attached while it is still held here; after the move this pointer is
        // empty.
        auto control = std::make_unique<WidgetWindowControl>();
        control->attach(r.root.get());
        r.window.setControl(std::move(control));
        r.timer.setMode(FocusMode::stopwatch);
        r.timer.start();
        r.run(30 * 60);
        // Stands for an animation on a page that the mini mode hides. A minute is long enough that
        // it cannot end during the test, so its state shows whether the window service paused or
        // resumed it.
        auto* fade = new QVariantAnimation(r.root->navigator()->top());
        fade->setDuration(60000);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start();

        r.window.enterMini();
        settle();
        QCOMPARE(fade->state(), QAbstractAnimation::Paused);
        QCOMPARE(r.root->size(), QSize(280, 168));
        auto* view = qobject_cast<FocusMiniView*>(r.root->miniView());
        QVERIFY(view);
        QCOMPARE(view->geometry(), r.root->rect());
        QVERIFY(view->isVisible());
        QVERIFY(!r.root->navigator()->isVisible());
        // The hidden navigator is laid out at a fixed size of its own. Squeezing its pages into
        // 280×168 would lay them out for a room they are not made for.
        QCOMPARE(r.root->navigator()->size(), MyApp::kHiddenLayoutSize);
        QCOMPARE(view->clock()->text(), QStringLiteral("30:00"));

        QCOMPARE(view->secondaryButton()->text(), QStringLiteral("结束"));
        view->secondaryButton()->click();
        QTRY_COMPARE(r.sessions.size(), 1);
        QCOMPARE(r.sessions.first().minutes, 30);
        // The bar must find its place in the small window without the navigator being visible and
        // without leaving the mini mode to show it.
        QTRY_VERIFY(r.bar());
        QVERIFY2(r.barText().startsWith(QStringLiteral("正计时结束，")), qPrintable(r.barText()));
        QVERIFY(r.window.isMini());
        QCOMPARE(r.root->size(), QSize(280, 168));

        view->restoreButton()->click();
        settle();
        QVERIFY(!r.window.isMini());
        // The view is gone after restoring, so the view pointer above must not be used from here
        // on.
        QVERIFY(!r.root->miniView());
        QVERIFY(r.root->navigator()->isVisible());
        QCOMPARE(r.root->size(), QSize(900, 700));
        // The animation goes on from where it was paused, which shows that hiding did not stop it
        // for good.
        QCOMPARE(fade->state(), QAbstractAnimation::Running);
    }

    // The root's page for the mini mode is the view over the root's timer.
    void pageOfTheRoot()
    {
        FocusUiRig r;
        // The page is made without being handed a timer, so the rig must exist first. That 24:59
        // appears after one second proves the page watches this rig's timer and not another.
        std::unique_ptr<QWidget> page(AppPages::focusMiniView());
        auto* view = qobject_cast<FocusMiniView*>(page.get());
        QVERIFY(view);
        r.timer.start();
        r.run(1);
        QCOMPARE(view->clock()->text(), QStringLiteral("24:59"));
    }

    // Digits sit in cells of one width, so "1" and "8" take the same room.
    void clockDigitsInEqualCells()
    {
        ClockText a;
        a.setText(QStringLiteral("11:11"));
        ClockText b;
        b.setText(QStringLiteral("88:88"));
        QCOMPARE(a.sizeHint().width(), b.sizeHint().width());
        const QList<QRectF> cells = a.cells();
        // Cell 2 holds the colon, so 0 and 3 are the first digits on either side of it. Equal
        // cells keep the clock from shifting as its digits change.
        QCOMPARE(cells.at(0).width(), cells.at(3).width());
    }
};

PLINDO_TEST(FocusMiniViewTest)
#include "tst_focus_mini_view.moc"
