#include "app/app_navigator.h"
#include "app/app_startup.h"
#include "app/my_app.h"
#include "auth/api_auth_service.h"
#include "fake_clock.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/memory_prefs_store.h"
#include "fakes/task_result.h"
#include "screens/home_shell.h"
#include "screens/placeholder_page.h"
#include "services/deep_link_service.h"
#include "services/window_service.h"
#include "state/app_state.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "widgets/window_pin_handle.h"

#include <QTest>

namespace {

void settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The process's platform pieces in memory: preferences, secure store, notifications, window service and
// the link stream, each installed for the test's lifetime.
struct StartupFixture {
    FakeClock clock{FakeClock::at(2025, 3, 10, 9, 0)};
    MemoryPrefsStore prefs;
    FakeSecureStore secure;
    FakeNotificationService notifications;
    WindowService window{prefs};
    DeepLinkService links;

    StartupFixture()
    {
        PrefsStore::setInstance(&prefs);
        SecureStore::setInstance(&secure);
        WindowService::setInstance(&window);
        DeepLinkService::setInstance(&links);
        HomeShell::tabRequest().set(-1);
    }
    ~StartupFixture()
    {
        DeepLinkService::setInstance(nullptr);
        WindowService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        PrefsStore::setInstance(nullptr);
    }

    void storeSession(const QString& userId)
    {
        QCoro::waitFor(secure.write(QStringLiteral("api_token_v1"), QStringLiteral("token-1")));
        QCoro::waitFor(secure.write(QStringLiteral("api_refresh_v1"), QStringLiteral("refresh-1")));
        QCoro::waitFor(
            secure.write(QStringLiteral("api_user_v1"), QStringLiteral(R"({"id":"%1","email":"a@b.c"})").arg(userId)));
    }

    void launchedBy(const QString& payload)
    {
        notifications.launchPayload = payload;
        notifications.launchActionId = std::nullopt;
        notifications.launchNotificationId = 7;
    }
};

HomeShell* shellOf(const AppStartup& startup)
{
    return qobject_cast<HomeShell*>(startup.root().navigator()->first());
}

} // namespace

class TstAppStartup : public QObject {
    Q_OBJECT
private slots:
    void init() { motion::setReduceMotion(true); }

    void signedOutStart()
    {
        StartupFixture f;
        f.launchedBy(QStringLiteral("checkin"));
        AppStartup startup({});
        startup.start();
        QVERIFY(startup.root().isVisible());
        QCOMPARE(startup.root().windowTitle(), QStringLiteral("Plindo"));
        QCOMPARE(appNavigatorKey().navigator(), startup.root().navigator());
        QCOMPARE(startup.appState().dataOwner(), AppState::localOwner);
        QVERIFY(startup.appState().loaded());
        auto* first = qobject_cast<PlaceholderPage*>(startup.root().navigator()->first());
        QVERIFY(first && first->title() == QStringLiteral("登录"));
        QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));

        // The launching click is taken at once and replayed after the first frame, where the router
        // ignores it: nobody is signed in.
        QCOMPARE(f.notifications.launchPayload, std::nullopt);
        QCOMPARE(f.notifications.launchNotificationId, std::nullopt);
        settle();
        QCOMPARE(HomeShell::tabRequest().value(), -1);
    }

    void signedInStartBindsAndRoutes()
    {
        StartupFixture f;
        f.storeSession(QStringLiteral("user-7"));
        f.launchedBy(QStringLiteral("specialday:s1"));
        AppStartup startup({});
        startup.start();
        QVERIFY(startup.signedIn());
        QCOMPARE(startup.appState().dataOwner(), QStringLiteral("user-7"));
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
    }

    void themeFollowsTheCentralState()
    {
        StartupFixture f;
        AppStartup startup({true, false});
        startup.start();
        startup.appState().setThemePack(QStringLiteral("candy"));
        QCOMPARE(ThemeController::instance().themePackId(), QStringLiteral("candy"));
        startup.appState().setThemeMode(ThemeMode::dark);
        QVERIFY(ThemeController::instance().isDark());
        startup.appState().setThemeMode(ThemeMode::system);
        QVERIFY(!ThemeController::instance().isDark());
        startup.appState().setThemePack(QStringLiteral("indigo"));
    }

    void devOptionShowsTheShell()
    {
        StartupFixture f;
        AppStartup startup({true, false});
        startup.start();
        QVERIFY(shellOf(startup));
        QVERIFY(startup.signedIn());
        f.links.deliver(QUrl(QStringLiteral("tavrel://schedule")));
        settle();
        QCOMPARE(shellOf(startup)->currentTab(), int(HomeShell::scheduleTab));
    }

    void signOutCleansUpOncePerSignOut()
    {
        StartupFixture f;
        f.storeSession(QStringLiteral("user-7"));
        AppStartup startup({});
        startup.start();
        QCOMPARE(startup.appState().dataOwner(), QStringLiteral("user-7"));
        f.notifications.clearLog();

        const auto signedOut = runTask(startup.auth().signOut());
        QVERIFY(signedOut.ok());
        QTRY_COMPARE(startup.appState().dataOwner(), AppState::localOwner);
        QTRY_COMPARE(f.notifications.log().count(QStringLiteral("cancelAll")), 1);

        // Another "nobody" event is no transition: nothing runs again.
        emit startup.auth().authStateChanges(std::nullopt);
        settle();
        QCOMPARE(f.notifications.log().count(QStringLiteral("cancelAll")), 1);
    }

    void miniWindowHidesPagesWithoutLosingThem()
    {
        StartupFixture f;
        AppStartup startup({true, false});
        startup.start();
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

    void tapsBeforeStartAreDropped()
    {
        StartupFixture f;
        f.storeSession(QStringLiteral("user-7"));
        f.notifications.onNotificationTap = nullptr;
        f.notifications.tap(QStringLiteral("checkin")); // nobody listens yet
        AppStartup startup({});
        startup.start();
        settle();
        QCOMPARE(shellOf(startup)->currentTab(), int(HomeShell::todayTab));
    }
};

PLINDO_TEST(TstAppStartup)
#include "tst_app_startup.moc"
