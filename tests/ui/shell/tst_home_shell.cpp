/*
 * Puts the home shell in a real navigator window and checks how it picks tabs, screens and layout.
 * Tests act on it through clicks, keys, window widths and direct calls, and also through static
 * observables that carry the requested tab and the open item. Those statics and the request
 * counters outlive a shell, so the first are reset before each test and the counters are compared
 * with a value read beforehand. Where the shell answers at once the result is compared directly;
 * where events must run first, the check is retried.
 */
#include "app/app_navigator.h"
#include "checkins/tab/checkin_screen.h"
#include "fakes/fake_notification_service.h"
#include "items/item_detail_controller.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/feedback_host.h"
#include "schedule/schedule_screen.h"
#include "shell/home_shell.h"
#include "shell/home_shell_nav.h"
#include "shell/tab_fade.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "today/today_screen.h"
#include "todo/capture_screen.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// A shell inside a shown navigator window of the given width, as the program has it.
struct ShellWindow {
    // The height stays at 800 because the width alone decides the layout in these tests. The
    // struct deletes just the navigator; shell is a plain pointer, to be used while that window
    // lives.
    explicit ShellWindow(int width)
    {
        shell = new HomeShell;
        navigator = std::make_unique<AppNavigator>(shell);
        navigator->resize(width, 800);
        navigator->show();
        navigator->activateWindow();
    }
    // Waits for the window to become active and gives false if it does not in time. Needed where
    // the test sends shortcuts, which Qt matches in the active window.
    bool active() { return QTest::qWaitForWindowActive(navigator.get()); }

    HomeShell* shell;
    std::unique_ptr<AppNavigator> navigator;
};

} // namespace

class TstHomeShell : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // -1 stands for no request. requestWithoutShellWaits() ends with a request still set,
        // which would otherwise reach the tests after it. Some tests also turn motion back on, so
        // it is reduced again here.
        HomeShell::tabRequest().set(-1);
        ItemDetailController::close();
        motion::setReduceMotion(true);
    }

    void opensOnTodayAndKeepsEveryTabAlive()
    {
        ShellWindow w(1000);
        QCOMPARE(w.shell->currentTab(), int(HomeShell::todayTab));
        // Only the shown tab is made for the first frame; the others wait for their first showing.
        for (int tab = 0; tab < HomeShell::kTabCount; ++tab)
            QCOMPARE(w.shell->tabFade()->isMade(tab), tab == HomeShell::todayTab);
        QVERIFY(qobject_cast<TodayScreen*>(w.shell->shownScreen()));
        // Asking for a screen makes it if need be, so isMade() has to be checked before this loop:
        // after it, every tab has a screen.
        QList<QWidget*> screens;
        for (int tab = 0; tab < HomeShell::kTabCount; ++tab)
            screens.append(w.shell->tabScreen(tab));
        QVERIFY(!screens.contains(nullptr));

        w.shell->switchTab(HomeShell::momentsTab);
        QCOMPARE(w.shell->shownScreen(), screens[HomeShell::momentsTab]);
        // Both steps cross the 840 limit. The pointers are compared afterwards, so a screen that
        // was rebuilt would fail even if it looked the same.
        w.navigator->resize(600, 800); // narrow and back: the same screens, the same tab
        w.navigator->resize(1000, 800);
        QCOMPARE(w.shell->currentTab(), int(HomeShell::momentsTab));
        for (int tab = 0; tab < HomeShell::kTabCount; ++tab)
            QCOMPARE(w.shell->tabScreen(tab), screens[tab]);
    }

    void switchWhileCoveredMakesTheScreen()
    {
        // With motion reduced no fade would run at all, and the last check of this test would pass
        // without proving anything.
        motion::setReduceMotion(false);
        ShellWindow w(1000);
        w.navigator->push(new QWidget);
        QTRY_VERIFY(!w.shell->isVisible());
        // The switch's requests (clipboard check, entered hooks) go to a screen that must exist by then.
        w.shell->switchTab(HomeShell::checkinTab);
        // Read before tabScreen() is called for this tab, since that call would make the screen
        // itself and hide a switch that had not.
        QVERIFY(w.shell->tabFade()->isMade(HomeShell::checkinTab));
        QVERIFY(!w.shell->tabFade()->isMade(HomeShell::momentsTab));
        w.navigator->pop();
        QTRY_VERIFY(w.shell->isVisible());
        QCOMPARE(w.shell->shownScreen(), w.shell->tabScreen(HomeShell::checkinTab));
        QVERIFY(w.shell->shownScreen()->isVisible());
        QVERIFY(!w.shell->tabFade()->isAnimating()); // nobody saw the tab it left
    }

    // Each limit is tested at its first width and one below it: 839 is narrow and 840 wide, 1199
    // keeps the 320 panel and 1200 gets 360. The 0 in the first row is never compared, as a narrow
    // window has no panel.
    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("panel");
        QTest::addRow("839") << 839 << false << 0;
        QTest::addRow("840") << 840 << true << 320;
        QTest::addRow("1199") << 1199 << true << 320;
        QTest::addRow("1200") << 1200 << true << 360;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(int, panel);
        ShellWindow w(width);
        QCOMPARE(w.shell->isWide(), wide);
        QCOMPARE(w.shell->rail()->isVisible(), wide);
        QCOMPARE(w.shell->bottomBar()->isVisible(), !wide);

        // The same id is set in both layouts. A narrow shell must make no panel for it, while a
        // wide one names its panel after the id.
        ItemDetailController::selectedId().set(QStringLiteral("item-1"));
        QCOMPARE(w.shell->detailPanel() != nullptr, wide);
        if (wide) {
            QTRY_COMPARE(w.shell->detailPanel()->width(), panel);
            QCOMPARE(w.shell->detailPanel()->objectName(), QStringLiteral("item_detail:item-1"));
        }
    }

    void detailPanelFollowsTheOpenItem()
    {
        ShellWindow w(1300);
        QVERIFY(!w.shell->detailPanel());
        ItemDetailController::selectedId().set(QStringLiteral("a"));
        // A QPointer turns null when its widget is deleted. The old panel may go a little after
        // the new one appears, so its end is waited for below.
        QPointer<QWidget> first = w.shell->detailPanel();
        QVERIFY(first);
        ItemDetailController::selectedId().set(QStringLiteral("b"));
        QVERIFY(w.shell->detailPanel() && w.shell->detailPanel() != first); // another id, a new panel
        QTRY_VERIFY(!first);
        ItemDetailController::close();
        QVERIFY(!w.shell->detailPanel());

        // Switching tabs closes the panel; staying on the tab keeps it.
        ItemDetailController::selectedId().set(QStringLiteral("c"));
        // Today is already the current tab, so this call changes nothing and "c" stays open. The
        // switch to the schedule is a real one and clears it.
        w.shell->switchTab(HomeShell::todayTab);
        QCOMPARE(ItemDetailController::selectedId().value(), std::optional<QString>(QStringLiteral("c")));
        w.shell->switchTab(HomeShell::scheduleTab);
        QCOMPARE(ItemDetailController::selectedId().value(), std::nullopt);
    }

    void railAndBottomBarSwitchTabs()
    {
        ShellWindow wide(1000);
        // The numbers are tab indexes in the order shown, so 5 stands before 4 in both layouts.
        // The bottom bar leaves out 1, which the rail has.
        QCOMPARE(wide.shell->railGroups(), (QList<QList<int>>{{0, 1, 2}, {3, 5}, {4}}));
        RailButton* quadrants = wide.shell->rail()->buttonFor(HomeShell::quadrantsTab);
        QVERIFY(quadrants);
        QTest::mouseClick(quadrants, Qt::LeftButton);
        QCOMPARE(wide.shell->currentTab(), int(HomeShell::quadrantsTab));
        QVERIFY(quadrants->isSelected());
        QVERIFY(!wide.shell->rail()->buttonFor(HomeShell::todayTab)->isSelected());
        QCOMPARE(wide.shell->shownScreen(), wide.shell->tabScreen(HomeShell::quadrantsTab));

        ShellWindow narrow(600);
        BottomNavBar* bar = narrow.shell->bottomBar();
        QCOMPARE(bar->destinations(), (QList<int>{0, 2, 3, 5, 4}));
        // The click goes to the bar itself, so it must be aimed at the entry's own rectangle; the
        // rail has a button widget to click instead.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->entryRect(HomeShell::momentsTab).center());
        QCOMPARE(narrow.shell->currentTab(), int(HomeShell::momentsTab));
        QCOMPARE(bar->selectedTab(), int(HomeShell::momentsTab));
    }

    void tabRequests()
    {
        ShellWindow narrow(600);
        // The quadrants on a narrow window are the to-do tab's matrix mode: the to-do entry and screen.
        HomeShell::tabRequest().set(HomeShell::quadrantsTab);
        // The request is handled inside set(), so the value is already back at -1 with no event
        // loop run in between.
        QCOMPARE(HomeShell::tabRequest().value(), -1);
        QCOMPARE(narrow.shell->currentTab(), int(HomeShell::quadrantsTab));
        QCOMPARE(narrow.shell->narrowSelected(), int(HomeShell::todoTab));
        QCOMPARE(narrow.shell->shownScreen(), narrow.shell->tabScreen(HomeShell::todoTab));

        narrow.navigator->resize(1000, 800);
        // The current tab stayed on the quadrants while the to-do screen stood in for it, so
        // widening the window brings up their own screen without another switch.
        QCOMPARE(narrow.shell->shownScreen(), narrow.shell->tabScreen(HomeShell::quadrantsTab));

        // Reset at once, so a second request for the same tab is heard too.
        narrow.shell->switchTab(HomeShell::todayTab);
        HomeShell::tabRequest().set(HomeShell::scheduleTab);
        narrow.shell->switchTab(HomeShell::todayTab);
        HomeShell::tabRequest().set(HomeShell::scheduleTab);
        QCOMPARE(narrow.shell->currentTab(), int(HomeShell::scheduleTab));
        // No tab has this number: the request is ignored and the schedule stays current.
        HomeShell::tabRequest().set(17);
        QCOMPARE(narrow.shell->currentTab(), int(HomeShell::scheduleTab));
    }

    void requestWithoutShellWaits()
    {
        {
            // A shell is made and destroyed first, to show that it stops listening when it goes.
            // Had something still taken the request below, the value would be back at -1, and
            // setting it a second time would count as a change.
            ShellWindow w(1000);
        }
        HomeShell::tabRequest().set(HomeShell::momentsTab);
        QSignalSpy spy(&HomeShell::tabRequest(), &ObservableBase::changed);
        HomeShell::tabRequest().set(HomeShell::momentsTab); // same value: nobody hears it
        QCOMPARE(spy.count(), 0);
        ShellWindow w(1000);
        QCOMPARE(w.shell->currentTab(), int(HomeShell::todayTab)); // a new shell does not act on it
        QCOMPARE(HomeShell::tabRequest().value(), int(HomeShell::momentsTab));
    }

    void switchEffects()
    {
        ShellWindow w(1000);
        int entered = 0;
        int left = 0;
        w.shell->setCheckinTabHooks({[&entered] { ++entered; }, [&left] { ++left; }});
        // The counters are static and earlier tests have raised them, so the checks look at the
        // difference. They are read after the shell is built, which keeps anything counted during
        // its start out of the result.
        const int todayEntered = TodayScreen::enteredCount().value();
        const int clipboardChecks = CheckinScreen::clipboardJoinChecks().value();

        w.shell->switchTab(HomeShell::todayTab); // already there
        QCOMPARE(TodayScreen::enteredCount().value(), todayEntered);
        // Entering the tab runs the first hook and asks for one clipboard check. The second hook
        // waits until the tab is left, further down.
        w.shell->switchTab(HomeShell::checkinTab);
        QCOMPARE(entered, 1);
        QCOMPARE(CheckinScreen::clipboardJoinChecks().value(), clipboardChecks + 1);
        w.shell->switchTab(HomeShell::checkinTab); // 5 to 5 does nothing
        QCOMPARE(entered, 1);
        QCOMPARE(left, 0);
        w.shell->switchTab(HomeShell::todayTab);
        QCOMPARE(left, 1);
        QCOMPARE(TodayScreen::enteredCount().value(), todayEntered + 1);
    }

    void checkinTabOff()
    {
        ShellWindow w(1000);
        // Starts on the very tab that is about to be removed, so the shell has to fall back to
        // today. That move is not a visit: today's entered count stays as it was.
        w.shell->switchTab(HomeShell::checkinTab);
        const int todayEntered = TodayScreen::enteredCount().value();
        w.shell->setCheckinTabEnabled(false);
        QCOMPARE(w.shell->currentTab(), int(HomeShell::todayTab));
        QCOMPARE(TodayScreen::enteredCount().value(), todayEntered); // no switch effects
        // Index 5 is gone from both layouts, and its rail group keeps 3 alone.
        QCOMPARE(w.shell->railGroups(), (QList<QList<int>>{{0, 1, 2}, {3}, {4}}));
        QVERIFY(!w.shell->rail()->buttonFor(HomeShell::checkinTab));
        QCOMPARE(w.shell->narrowDestinations(), (QList<int>{0, 2, 3, 4}));
    }

    void badge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Zero gives an empty text, 1 to 9 show as they are, and from 10 on the text stays "9+".
        QTest::addRow("0") << 0 << "";
        QTest::addRow("1") << 1 << "1";
        QTest::addRow("9") << 9 << "9";
        QTest::addRow("10") << 10 << "9+";
        QTest::addRow("120") << 120 << "9+";
    }
    void badge()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(navBadgeText(count), text);
        ShellWindow w(1000);
        w.shell->setCheckinBadgeCount(count);
        // The button keeps the full number: for 120 it still reports 120, and the shortening is
        // left to the text.
        QCOMPARE(w.shell->rail()->buttonFor(HomeShell::checkinTab)->badgeCount(), count);
        QCOMPARE(w.shell->rail()->buttonFor(HomeShell::todayTab)->badgeCount(), 0); // only on check-in
    }

    void shortcuts()
    {
        ShellWindow w(1000);
        // On a platform that cannot activate windows the keys would go unheard, so the test is
        // skipped there instead of failing.
        if (!w.active())
            QSKIP("the window cannot be activated on this platform");
        QList<std::pair<QString, Quadrant>> moved;
        w.shell->setQuadrantHandler([&moved](const QString& id, Quadrant q) { moved.append({id, q}); });

        // Ctrl+N depends on the current tab. Today and the schedule raise their own request count
        // and stay; the quadrants first switch to the to-do tab, and the request goes to the
        // capture screen there.
        const int todayQuickAdd = TodayScreen::quickAddRequests().value();
        QTest::keyClick(w.shell, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(TodayScreen::quickAddRequests().value(), todayQuickAdd + 1);

        w.shell->switchTab(HomeShell::scheduleTab);
        const int scheduleQuickAdd = ScheduleScreen::quickAddRequests().value();
        QTest::keyClick(w.shell, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(ScheduleScreen::quickAddRequests().value(), scheduleQuickAdd + 1);

        w.shell->switchTab(HomeShell::quadrantsTab);
        const int captureFocus = CaptureScreen::quickAddFocusRequests().value();
        QTest::keyClick(w.shell, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(w.shell->currentTab(), int(HomeShell::todoTab));
        QCOMPARE(CaptureScreen::quickAddFocusRequests().value(), captureFocus + 1);

        QTest::keyClick(w.shell, Qt::Key_1, Qt::ControlModifier); // nothing open: nothing moves
        QVERIFY(moved.isEmpty());
        ItemDetailController::selectedId().set(QStringLiteral("i1"));
        QTest::keyClick(w.shell, Qt::Key_1, Qt::ControlModifier);
        QTest::keyClick(w.shell, Qt::Key_2, Qt::ControlModifier);
        QTest::keyClick(w.shell, Qt::Key_3, Qt::ControlModifier);
        QTest::keyClick(w.shell, Qt::Key_4, Qt::ControlModifier);
        // Keys 1 to 4 follow this order, and each press moves the item that is open at that
        // moment. The earlier Ctrl+1 left no entry, so the list holds exactly these four.
        const QList<std::pair<QString, Quadrant>> expected{{"i1", Quadrant::importantUrgent},
                                                           {"i1", Quadrant::importantNotUrgent},
                                                           {"i1", Quadrant::notImportantUrgent},
                                                           {"i1", Quadrant::notImportantNotUrgent}};
        QCOMPARE(moved, expected);
        QTest::keyClick(w.shell, Qt::Key_Escape);
        QCOMPARE(ItemDetailController::selectedId().value(), std::nullopt);

        QTest::keyClick(w.shell, Qt::Key_I, Qt::ControlModifier);
        // The shell is the first page of the navigator and the new one lies on top of it, which
        // makes two.
        QCOMPARE(w.navigator->depth(), 2);
        QCOMPARE(w.navigator->top()->objectName(), QStringLiteral("inspiration"));
        w.navigator->pop();

        // Narrow windows have no shortcuts.
        w.navigator->resize(600, 800);
        // Puts the focus back in the shell after the page was popped, so that an unanswered key is
        // due to the width and not to keys landing elsewhere.
        w.shell->setFocus();
        w.shell->switchTab(HomeShell::todayTab);
        QTest::keyClick(w.shell, Qt::Key_N, Qt::ControlModifier);
        // Still one above the value read at the start: that one came from the wide window's first
        // Ctrl+N.
        QCOMPARE(TodayScreen::quickAddRequests().value(), todayQuickAdd + 1);
        ItemDetailController::selectedId().set(QStringLiteral("i2"));
        QTest::keyClick(w.shell, Qt::Key_Escape);
        QCOMPARE(ItemDetailController::selectedId().value(), std::optional<QString>(QStringLiteral("i2")));
    }

    void railPagesAndPermission()
    {
        // Nothing hands the fake to the window, so it has to exist before the shell is built.
        // Declared first, it also outlives the window.
        FakeNotificationService notifications;
        ShellWindow w(1000);
        QTRY_COMPARE(notifications.permissionRequests, 1);
        QTest::mouseClick(w.shell->rail()->settingsButton(), Qt::LeftButton);
        QCOMPARE(w.navigator->top()->objectName(), QStringLiteral("settings"));
        w.navigator->pop();
        QTest::mouseClick(w.shell->rail()->inspirationButton(), Qt::LeftButton);
        QCOMPARE(w.navigator->top()->objectName(), QStringLiteral("inspiration"));
        // The inspiration opens as a page over the shell and is not a tab, so its rail button does
        // not take the selected look.
        QVERIFY(!w.shell->rail()->inspirationButton()->isSelected());
    }

    // A bar covers neither the rail (its "设置" at the foot) nor the bottom bar: it floats over the tab
    // content, also once the window changes between the layouts while it shows.
    void feedbackBarStaysOverTheContent_data()
    {
        // The two widths of a row lie on opposite sides of 840, so every row goes through both
        // layouts, starting from a different one.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("otherWidth");
        QTest::addRow("wide") << 1400 << 600;
        QTest::addRow("very wide") << 1920 << 700;
        QTest::addRow("narrow") << 600 << 1000;
    }
    void feedbackBarStaysOverTheContent()
    {
        QFETCH(int, width);
        QFETCH(int, otherWidth);
        ShellWindow w(width);
        QVERIFY(w.active());
        showInfoBar(w.shell->shownScreen(), QStringLiteral("已排期到 3月5日 09:00"),
                    {.actionLabel = QStringLiteral("撤销时间"), .onAction = [] {}});
        FeedbackBar* bar = FeedbackHost::of(w.shell)->currentBar();
        QVERIFY(bar);
        // The bar, the content and the buttons have different parents, so their boxes are mapped
        // to the navigator's coordinates before they are compared.
        const auto inWindow = [&w](const QWidget* widget) {
            return QRect(widget->mapTo(w.navigator.get(), QPoint(0, 0)), widget->size());
        };
        // The first pass checks the starting width and the second the other one. The boxes are
        // read anew in each pass, because the resize moves both the bar and the content.
        for (int pass = 0; pass < 2; ++pass) {
            const QRect barBox = inWindow(bar);
            const QRect content = inWindow(w.shell->tabFade());
            QVERIFY2(content.contains(barBox), qPrintable(QStringLiteral("bar %1,%2 %3x%4 outside the content")
                                                              .arg(barBox.x()).arg(barBox.y())
                                                              .arg(barBox.width()).arg(barBox.height())));
            if (w.shell->isWide())
                QVERIFY(!barBox.intersects(inWindow(w.shell->rail()->settingsButton())));
            else
                QVERIFY(!barBox.intersects(inWindow(w.shell->bottomBar())));
            // The bar fills the content but for a margin of at most 16 on each side: content 600
            // wide needs a bar of 568 or more.
            QVERIFY(barBox.width() >= content.width() - 2 * 16);
            w.navigator->resize(otherWidth, 800);
            QTRY_COMPARE(w.shell->isWide(), otherWidth >= HomeShell::kWideFrom);
        }
    }

    void fadeOnSwitch()
    {
        motion::setReduceMotion(false);
        ShellWindow w(1000);
        QVERIFY(!w.shell->tabFade()->isAnimating()); // the first build shows the tab at once
        w.shell->switchTab(HomeShell::momentsTab);
        // Read straight after the switch, before any event is handled, so the fade is still near
        // its start. A limit is used instead of an exact value because the first step may already
        // have been taken.
        QVERIFY(w.shell->tabFade()->isAnimating());
        QVERIFY(w.shell->tabFade()->opacity() < 0.5);
        QVERIFY(w.shell->tabFade()->shift() > 0);
        QTRY_VERIFY(!w.shell->tabFade()->isAnimating());
        QCOMPARE(w.shell->tabFade()->opacity(), 1.0);
        QCOMPARE(w.shell->tabFade()->shift(), 0.0);

        motion::setReduceMotion(true);
        w.shell->switchTab(HomeShell::todayTab);
        // With motion reduced the switch lands on the final state at once, so nothing is waited
        // for here, unlike the fade above.
        QVERIFY(!w.shell->tabFade()->isAnimating());
        QCOMPARE(w.shell->tabFade()->opacity(), 1.0);
    }
};

PLINDO_TEST(TstHomeShell)
#include "tst_home_shell.moc"
