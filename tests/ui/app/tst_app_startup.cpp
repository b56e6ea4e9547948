#include "../../core/state/app_state_fixture.h"
#include "account/auth_gate.h"
#include "account/auth_screen.h"
#include "app/app_navigator.h"
#include "app/app_startup.h"
#include "app/my_app.h"
#include "app/start_window.h"
#include "auth/api_auth_service.h"
#include "fake_clock.h"
#include "fakes/failing_prefs_store.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/manual_timer_source.h"
#include "fakes/memory_prefs_store.h"
#include "fakes/task_result.h"
#include "fakes/wait_outcome.h"
#include "focus/focus_timer_card.h"
#include "items/quick_add_bar.h"
#include "kit/pages/feedback_bar.h"
#include "models/record_limits.h"
#include "render_shot.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/window_service.h"
#include "services/wish_plan_api.h"
#include "shared/shared_list_entry_card.h"
#include "shell/home_shell.h"
#include "shell/window_pin_handle.h"
#include "startup_rig.h"
#include "state/app_state.h"
#include "state/shared_list_state.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace startup_rig;

class TstAppStartup : public QObject {
    Q_OBJECT
private slots:
    void init() { motion::setReduceMotion(true); }

    void signedOutStart()
    {
        StartupFixture f;
        f.launchedBy(QStringLiteral("checkin"));
        AppStartup startup(f.options());
        startup.start();
        QVERIFY(startup.root().isVisible());
        QCOMPARE(startup.root().windowTitle(), QStringLiteral("Plindo"));
        QCOMPARE(appNavigatorKey().navigator(), startup.root().navigator());
        QCOMPARE(startup.appState().dataOwner(), AppState::localOwner);
        QVERIFY(startup.appState().loaded());
        QCOMPARE(startup.root().navigator()->first(), &startup.gate());
        QVERIFY(qobject_cast<AuthScreen*>(startup.gate().currentScreen()));
        QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
        // Qt's own dialogs and menus speak Chinese too.
        QDialogButtonBox stock(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        QCOMPARE(stock.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QVERIFY2(stock.button(QDialogButtonBox::Open)->text().startsWith(QStringLiteral("打开")),
                 qPrintable(stock.button(QDialogButtonBox::Open)->text()));

        // The launching click is taken at once and replayed after the first frame, where the router
        // ignores it: nobody is signed in.
        QCOMPARE(f.notifications.launchPayload, std::nullopt);
        QCOMPARE(f.notifications.launchNotificationId, std::nullopt);
        settle();
        QCOMPARE(HomeShell::tabRequest().value(), -1);
    }

    // A save the store refused: the window shows the store's error bar, and the change is stored when the
    // program quits, once the store takes it again.
    void aFailedSaveIsShownAndStoredAtQuit()
    {
        StartupFixture f;
        const QString userId = f.storeSession();
        FailingPrefsStore failing(f.prefs);
        PrefsStore::setInstance(&failing);
        {
            AppStartup startup(f.options());
            startSignedIn(startup);
            const QString key = QStringLiteral("u:%1:items_v1").arg(userId);
            failing.failingKeys.insert(key);
            QVERIFY(!runTask(startup.appState().addItem(QStringLiteral("没存上的"))).ok());
            QStringList bars;
            for (FeedbackBar* bar : startup.root().findChildren<FeedbackBar*>()) {
                if (bar->isVisible())
                    bars.append(bar->messageText());
            }
            QCOMPARE(bars.size(), 1);
            QVERIFY2(bars.first().startsWith(QStringLiteral("保存失败")), qPrintable(bars.first()));
            QVERIFY(!f.prefs.text(key).value_or(QString()).contains(QStringLiteral("没存上的")));

            failing.failingKeys.clear();
            QVERIFY(startup.flushSavesBeforeQuit());
            QVERIFY(f.prefs.text(key).value_or(QString()).contains(QStringLiteral("没存上的")));
        }
        PrefsStore::setInstance(&f.prefs);
    }

    // A start on a store that takes no write (a full disk) binding the account's data: no account shows, neither
    // the account's nor the local data under the account; a 「无法启动」 box says the disk is full and tries again
    // when asked, until the store takes the write. Quitting there shows nothing.
    void aStartOnAFullDiskShowsNoAccountUntilTheStoreTakesWrites_data()
    {
        QTest::addColumn<bool>("roomMade");
        QTest::addRow("room made, then tried again") << true;
        QTest::addRow("quit at the box") << false;
    }
    void aStartOnAFullDiskShowsNoAccountUntilTheStoreTakesWrites()
    {
        QFETCH(bool, roomMade);
        StartupFixture f;
        const QString userId = f.storeSession();
        // The last run ended signed out: this start binds the account, which writes.
        f.prefs.setText(QStringLiteral("data_owner_v1"), QStringLiteral("local"));
        FailingPrefsStore failing(f.prefs);
        failing.writesBeforeFailure = 0;
        PrefsStore::setInstance(&failing);
        {
            StartProblemAnswers answers([&failing, roomMade](int shownBefore) {
                if (!roomMade)
                    return QStringLiteral("退出");
                // Tried again once on the full disk, which asks again; then with room.
                if (shownBefore == 1)
                    failing.writesBeforeFailure = -1;
                return QStringLiteral("重试");
            });
            AppStartup startup(f.options());
            QCOMPARE(startup.start(), roomMade);
            QCOMPARE(answers.texts.size(), roomMade ? 2 : 1);
            for (const QString& text : answers.texts)
                QVERIFY2(text.startsWith(QStringLiteral("没能读写本机数据：磁盘空间已满。")), qPrintable(text));
            if (roomMade) {
                QVERIFY(startup.root().isVisible());
                QVERIFY(startup.signedIn());
                QCOMPARE(startup.appState().dataOwner(), userId);
                QVERIFY(startup.appState().loaded());
                QVERIFY(shellOf(startup));
            } else {
                QVERIFY(!startup.frontWindow());
                for (QWidget* window : QApplication::topLevelWidgets())
                    QVERIFY2(!window->isVisible(), window->metaObject()->className());
            }
            settle();
        }
        PrefsStore::setInstance(&f.prefs);
    }

    // A keyring that never answers (one that asks to be unlocked, with nobody to do it): the start window shows
    // what the start waits for, then the start gives up at its bound and runs signed out, saying why. What the
    // keyring answers later is not taken, and the stored session stays whole for the next start.
    void aKeyringThatNeverAnswersShowsTheStartWindowAndRunsSignedOut()
    {
        StartupFixture f;
        f.storeSession();
        f.secure.holdReads = true;
        ManualTimerSource timers;
        AppStartup::Options options = f.options();
        options.timers = &timers;
        const auto startWindowSays = [] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* start = qobject_cast<StartWindow*>(window); start && start->isVisible())
                    return start->waitingFor();
            }
            return QString();
        };
        QStringList shown;
        QTimer waiting;
        QObject::connect(&waiting, &QTimer::timeout, &waiting, [&] {
            if (timers.pendingCount() == 0)
                return; // the start is not waiting on the keyring yet
            waiting.stop();
            timers.advance(AppStartup::kStartWindowAfter - std::chrono::milliseconds(1));
            shown.append(startWindowSays());
            timers.advance(std::chrono::milliseconds(1));
            shown.append(startWindowSays());
            timers.advance(AppStartup::kSessionReadBound - AppStartup::kStartWindowAfter);
        });
        waiting.start(5);
        AppStartup startup(options);
        QVERIFY(startup.start());
        QCOMPARE(shown, QStringList({QString(), QStringLiteral("正在从系统钥匙环读取登录信息…\n"
                                                               "如果系统请你解锁钥匙环，请先解锁。")}));
        QCOMPARE(startWindowSays(), QString());
        QVERIFY(!startup.signedIn());
        QVERIFY(qobject_cast<AuthScreen*>(startup.gate().currentScreen()));
        QStringList bars;
        for (FeedbackBar* bar : startup.root().findChildren<FeedbackBar*>()) {
            if (bar->isVisible())
                bars.append(bar->messageText());
        }
        QVERIFY2(bars.join(u'|').contains(QStringLiteral("系统钥匙环没有应答，本次以未登录状态打开")),
                 qPrintable(bars.join(u'|')));

        f.secure.holdReads = false;
        f.secure.releaseHeldReads();
        settle();
        QVERIFY(!startup.signedIn());
        QVERIFY(qobject_cast<AuthScreen*>(startup.gate().currentScreen()));
        QCOMPARE(f.secure.removeCalls, 0);
        QCOMPARE(QCoro::waitFor(f.secure.read(QStringLiteral("api_token_v1"))), std::optional(f.account.token));
    }

    // The item list at its bound takes no more: a quick add is refused, the window says why, and the typed text
    // stays in the field.
    void aFullListRefusesAnAdditionAndSaysSo()
    {
        StartupFixture f;
        f.storeSession();
        AppStartup startup(f.options());
        startSignedIn(startup);
        AppState& state = startup.appState();
        QList<Item>& items = AppStateTestAccess::items(state);
        const DateTime now = clockNow();
        while (items.size() < RecordLimits::kItems.records)
            items.append(Item(QStringLiteral("full-%1").arg(items.size()), QStringLiteral("旧事"), now, now));
        auto* bar = shellOf(startup)->tabScreen(HomeShell::todoTab)->findChild<QuickAddBar*>();
        QVERIFY(bar);
        bar->field()->setText(QStringLiteral("再买一盒牛奶"));
        QVERIFY(runTask(bar->submit()).ok());
        settle();
        QCOMPARE(AppStateTestAccess::itemList(state).size(), qsizetype(RecordLimits::kItems.records));
        QCOMPARE(bar->field()->text(), QStringLiteral("再买一盒牛奶"));
        QStringList bars;
        for (FeedbackBar* shown : startup.root().findChildren<FeedbackBar*>()) {
            if (shown->isVisible())
                bars.append(shown->messageText());
        }
        QCOMPARE(bars, QStringList{QStringLiteral(
                           "待办已达上限 100000 条，回收站里的也算在内：删除一些并在回收站彻底删除后再添加")});
    }

    // The quit's own pass brings an item completed and one added on another device: the reminders follow
    // them before the agent is given the duty, and nothing changes them once it has it. With nothing of this
    // device's own to send as well.
    void theQuitsPassChangesTheRemindersBeforeTheHandOver_data()
    {
        QTest::addColumn<bool>("unsentHere");
        QTest::addRow("with a change of this device") << true;
        QTest::addRow("with nothing unsent") << false;
    }
    void theQuitsPassChangesTheRemindersBeforeTheHandOver()
    {
        QFETCH(bool, unsentHere);
        StartupFixture f;
        f.storeSession();
        Item done(QStringLiteral("srvA"), QStringLiteral("别处做完的事"), clockNow(), clockNow());
        done.remindAt = clockNow().addSecs(2 * 3600);
        f.pushFromAnotherDevice(done);
        AppStartup startup(f.options());
        startSignedIn(startup);
        QTRY_VERIFY(f.notifications.reminderFor(done.id));

        f.clock.advanceSecs(60);
        done.status = ItemStatus::done;
        done.completedAt = clockNow();
        done.updatedAt = clockNow();
        f.pushFromAnotherDevice(done);
        Item added(QStringLiteral("srvB"), QStringLiteral("别处新加的事"), clockNow(), clockNow());
        added.remindAt = clockNow().addSecs(3 * 3600);
        f.pushFromAnotherDevice(added);
        if (unsentHere)
            QVERIFY(runTask(startup.appState().addItem(QStringLiteral("关窗前加的事"))).ok());
        QCOMPARE(startup.appState().pendingChanges(), qsizetype(unsentHere ? 1 : 0));
        f.notifications.clearLog();

        startup.finishAtQuit();
        const QStringList log = f.notifications.log();
        QCOMPARE(log.count(QStringLiteral("handOver")), 1);
        QCOMPARE(log.last(), QStringLiteral("handOver"));
        QVERIFY2(log.contains(QStringLiteral("schedule:%1").arg(NotificationService::idFor(added.id))),
                 qPrintable(log.join(u' ')));
        QVERIFY(f.notifications.reminderFor(added.id));
        QVERIFY(!f.notifications.reminderFor(done.id));
    }

    void signedInStartBindsAndRoutes()
    {
        StartupFixture f;
        const QString userId = f.storeSession();
        f.launchedBy(QStringLiteral("specialday:s1"));
        AppStartup startup(f.options());
        startup.start();
        QSignalSpy passEnded(startup.gate().driver(), &AuthGateDriver::passEnded);
        QVERIFY(startup.signedIn());
        QCOMPARE(startup.appState().dataOwner(), userId);
        HomeShell* shell = shellOf(startup);
        QVERIFY(shell);
        QCOMPARE(shell->currentTab(), int(HomeShell::todayTab));

        settle(); // the launching click, once
        QCOMPARE(shell->currentTab(), int(HomeShell::momentsTab));

        // Later clicks and links reach the routers.
        f.notifications.tap(QStringLiteral("checkin"));
        settle();
        QCOMPARE(shell->currentTab(), int(HomeShell::checkinTab));
        f.links.deliver(QUrl(QStringLiteral("tavrel://capture")));
        settle();
        QCOMPARE(shell->currentTab(), int(HomeShell::todoTab));

        // The shell follows the central state's check-in tab setting.
        shell->switchTab(HomeShell::checkinTab);
        startup.appState().setCheckinTabEnabled(false);
        QCOMPARE(shell->currentTab(), int(HomeShell::todayTab));
        QVERIFY(passEnded.count() > 0 || passEnded.wait(10'000)); // the set-up's pass
    }

    void wishPlanClientIsInItsSlotFromStartOn()
    {
        StartupFixture f;
        f.storeSession();
        {
            AppStartup startup(f.options());
            QVERIFY(!sharedWishPlanApi());
            startSignedIn(startup);
            WishPlanApi* api = sharedWishPlanApi();
            QVERIFY(api);
            QCOMPARE(api->baseUrl(), f.service.baseUrl());
            // It carries the session's token.
            const auto status = waitOutcome(api->status());
            QVERIFY2(status.value, qPrintable(status.error));
            QVERIFY(status.value->enabled);
        }
        QVERIFY(!sharedWishPlanApi());
    }

    void themeFollowsTheCentralState()
    {
        StartupFixture f;
        AppStartup startup(f.options());
        startup.start();
        startup.appState().setThemePack(QStringLiteral("candy"));
        QCOMPARE(ThemeController::instance().themePackId(), QStringLiteral("candy"));
        startup.appState().setThemeMode(ThemeMode::dark);
        QVERIFY(ThemeController::instance().isDark());
        startup.appState().setThemeMode(ThemeMode::system);
        QVERIFY(!ThemeController::instance().isDark());
        startup.appState().setThemePack(QStringLiteral("indigo"));
    }

    void storedSessionShowsTheShell()
    {
        StartupFixture f;
        f.storeSession();
        AppStartup startup(f.options());
        startSignedIn(startup);
        QVERIFY(shellOf(startup));
        QVERIFY(startup.signedIn());
        f.links.deliver(QUrl(QStringLiteral("tavrel://schedule")));
        settle();
        QCOMPARE(shellOf(startup)->currentTab(), int(HomeShell::scheduleTab));
    }

    void signOutCleansUpOncePerSignOut()
    {
        StartupFixture f;
        const QString userId = f.storeSession();
        AppStartup startup(f.options());
        startSignedIn(startup);
        QCOMPARE(startup.appState().dataOwner(), userId);
        f.notifications.clearLog();
        startup.root().navigator()->push(new QWidget);

        // The gate shows the sign-in screen with nothing of the account's pages above it.
        const auto signedOut = runTask(startup.auth().signOut());
        QVERIFY(signedOut.ok());
        QVERIFY(qobject_cast<AuthScreen*>(startup.gate().currentScreen()));
        QCOMPARE(startup.root().navigator()->depth(), 1);
        QTRY_COMPARE(startup.appState().dataOwner(), AppState::localOwner);
        QTRY_COMPARE(f.notifications.log().count(QStringLiteral("cancelAll")), 1);

        // Another "nobody" event is no transition: nothing runs again.
        emit startup.auth().authStateChanges(std::nullopt);
        settle();
        QCOMPARE(f.notifications.log().count(QStringLiteral("cancelAll")), 1);
    }

    void sharedListsFollowTheAccount()
    {
        StartupFixture f;
        const QString userId = f.storeSession();
        AppStartup startup(f.options());
        startSignedIn(startup);
        QCOMPARE(appObjects().sharedListState, &startup.sharedLists());
        QCOMPARE(startup.sharedLists().owner(), userId);
        // The set-up pass ends with a quiet refresh of the shared lists.
        QVERIFY(startup.sharedLists().loaded());
        QCOMPARE(f.service.service().requests(QStringLiteral("/shared/lists")).size(), 1);

        QVERIFY(runTask(startup.auth().signOut()).ok());
        QTRY_COMPARE(startup.sharedLists().owner(), SharedListState::kLocalOwner);
        QVERIFY(!startup.sharedLists().myUserId());
    }

    void miniWindowHidesPagesWithoutLosingThem()
    {
        StartupFixture f;
        f.storeSession();
        AppStartup startup(f.options());
        startSignedIn(startup);
        MyApp& root = startup.root();
        root.resize(1280, 720);
        QVERIFY(root.pinHandle()->isVisible());
        QCOMPARE(root.pinHandle()->geometry().right(), root.width() - 1);
        QCOMPARE(root.pinHandle()->y(), MyApp::kPinHandleTop);
        HomeShell* shell = shellOf(startup);
        shell->switchTab(HomeShell::momentsTab);
        root.navigator()->push(new QWidget);

        f.window.enterMini();
        QVERIFY(root.miniView() && root.miniView()->isVisible());
        QVERIFY(!root.navigator()->isVisible());
        QVERIFY(!root.pinHandle()->isVisible());
        QCOMPARE(root.navigator()->size(), MyApp::kHiddenLayoutSize);

        f.window.exitMini();
        settle();
        QVERIFY(!root.miniView());
        QVERIFY(root.navigator()->isVisible());
        QCOMPARE(root.navigator()->depth(), 2);
        QCOMPARE(shellOf(startup), shell);
        QCOMPARE(shell->currentTab(), int(HomeShell::momentsTab));
    }

    // The pin handle keeps its place on the right edge and leaves the to-do tab's quick-add send button
    // free at every width (narrow windows put the bar in the handle's band).
    void pinHandleLeavesTheQuickAddFree()
    {
        StartupFixture f;
        f.storeSession();
        AppStartup startup(f.options());
        startSignedIn(startup);
        MyApp& root = startup.root();
        HomeShell* shell = shellOf(startup);
        shell->switchTab(HomeShell::todoTab);
        for (const int width : {420, 600, 839, 1000, 1400}) {
            root.resize(width, 800);
            settle();
            QCOMPARE(root.pinHandle()->geometry().right(), root.width() - 1);
            QCOMPARE(root.pinHandle()->y(), MyApp::kPinHandleTop);
            auto* bar = shell->tabScreen(HomeShell::todoTab)->findChild<QuickAddBar*>();
            QVERIFY(bar && bar->sendButton()->isVisible());
            const QRect send(bar->sendButton()->mapTo(&root, QPoint(0, 0)), bar->sendButton()->size());
            QVERIFY2(!send.intersects(root.pinHandle()->geometry()),
                     qPrintable(QStringLiteral("%1 px: send button at x %2..%3, y %4..%5")
                                    .arg(width)
                                    .arg(send.left())
                                    .arg(send.right())
                                    .arg(send.top())
                                    .arg(send.bottom())));
        }
    }

    // On a kept session the shell is built with the gate, before the root: its cards still see the root's
    // objects (the shared-list card shows). Both cards stay clear of the pin handle at every width (each
    // lies in its band on some widths).
    void pinHandleLeavesTheTabCardsFree()
    {
        StartupFixture f;
        f.storeSession();
        AppStartup startup(f.options());
        startSignedIn(startup);
        MyApp& root = startup.root();
        HomeShell* shell = shellOf(startup);
        const auto checkClear = [&root](QWidget* card, int width) {
            QVERIFY2(card && card->isVisible(), qPrintable(QString::number(width)));
            const QRect box(card->mapTo(&root, QPoint(0, 0)), card->size());
            QVERIFY2(!box.intersects(root.pinHandle()->geometry()),
                     qPrintable(QStringLiteral("%1 at %2 px: x %3..%4, y %5..%6")
                                    .arg(card->metaObject()->className())
                                    .arg(width)
                                    .arg(box.left())
                                    .arg(box.right())
                                    .arg(box.top())
                                    .arg(box.bottom())));
        };
        for (const int width : {420, 600, 839, 1000, 1400}) {
            root.resize(width, 800);
            shell->switchTab(HomeShell::todayTab);
            settle();
            checkClear(shell->tabScreen(HomeShell::todayTab)->findChild<FocusTimerCard*>(), width);
            shell->switchTab(HomeShell::todoTab);
            settle();
            checkClear(shell->tabScreen(HomeShell::todoTab)->findChild<SharedListEntryCard*>(), width);
        }
    }

    // Nothing a tab shows lies under the pin handle, at any width.
    void pinHandleCoversNothingOfTheTabs()
    {
        StartupFixture f;
        f.storeSession();
        AppStartup startup(f.options());
        startSignedIn(startup);
        MyApp& root = startup.root();
        HomeShell* shell = shellOf(startup);
        QStringList covered;
        for (const int width : {420, 600, 839, 1000, 1400}) {
            root.resize(width, 800);
            for (int tab = 0; tab < HomeShell::kTabCount; ++tab) {
                shell->switchTab(tab);
                settle();
                for (const QString& text : renderShot::coveredBy(shell->tabScreen(tab), root.pinHandle()->geometry()))
                    covered << QStringLiteral("tab %1 at %2 px: %3").arg(tab).arg(width).arg(text);
            }
        }
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u'\n')));
    }

    void tapsBeforeStartAreDropped()
    {
        StartupFixture f;
        f.storeSession();
        f.notifications.onNotificationTap = nullptr;
        f.notifications.tap(QStringLiteral("checkin")); // nobody listens yet
        AppStartup startup(f.options());
        startSignedIn(startup);
        settle();
        QCOMPARE(shellOf(startup)->currentTab(), int(HomeShell::todayTab));
    }
};

PLINDO_TEST(TstAppStartup)
#include "tst_app_startup.moc"
