#include "app_startup.h"

#include "app_navigator.h"
#include "app_pages.h"
#include "app_router.h"
#include "auth/api_auth_service.h"
#include "my_app.h"
#include "screens/home_shell.h"
#include "screens/placeholder_page.h"
#include "services/deep_link_service.h"
#include "services/notification_service.h"
#include "services/storage_service.h"
#include "services/window_service.h"
#include "sign_out_cleanup.h"
#include "state/app_state.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "utils/error_text.h"
#include "widgets/app_feedback.h"
#include "widgets/settings_nav_button.h"
#include "widgets/widget_window_control.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QTimer>

AppStartup::AppStartup(Options options) : m_options(options) {}

AppStartup::~AppStartup()
{
    NotificationService::instance()->onNotificationTap = nullptr;
    SettingsNavButton::setOpenSettings(nullptr);
    m_root.reset();
}

bool AppStartup::signedIn() const
{
    return m_options.devSignedIn || (m_auth && m_auth->currentUser() && m_auth->token());
}

void AppStartup::start()
{
    // Chinese dates and texts, and the one mapping from failures to messages for every error bar.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    setErrorTextProvider([](const std::exception_ptr& error) { return friendlyError(error); });

    // Notifications, then window control; both log their own failures and start-up goes on without them.
    NotificationService::instance()->init();
    auto control = std::make_unique<WidgetWindowControl>();
    m_windowControl = control.get();
    WindowService::instance()->setControl(std::move(control));
    WindowService::instance()->init();

    // The account service with its saved session, before anything reads it.
    m_auth = std::make_unique<ApiAuthService>();
    QCoro::waitFor(m_auth->restore());

    // The central state over the first storage handle (the check-in, shared-list and focus-timer states
    // get one each when they exist).
    m_appStorage = std::make_unique<StorageService>();
    m_appState = std::make_unique<AppState>(*m_appStorage);
    QCoro::waitFor(m_appState->load(m_auth->currentUser().has_value() && m_auth->token().has_value()));

    m_remoteDataSource = std::make_unique<ApiRemoteDataSource>(m_auth->refreshCallback(), m_auth->tokenGetter());
    m_syncEngine = std::make_unique<SyncEngine>(*m_remoteDataSource);

    // The check-in, shared-list, wish-plan and focus-timer objects join here with their areas, and with
    // them the cross-area callbacks: finished focus sessions into the central state, reminder rebuilds
    // re-planning check-in and focus notifications, day-start changes, and owner changes rebinding the timer.

    if (const auto& user = m_auth->currentUser())
        QCoro::waitFor(m_appState->bindDataOwner(user->id));

    // Clicks that arrive before this are dropped.
    m_router = std::make_unique<AppRouter>(*m_appState, [this] { return signedIn(); });
    NotificationService::instance()->onNotificationTap =
        [router = m_router.get()](const std::optional<QString>& payload, const std::optional<QString>& actionId,
                                  std::optional<int> notificationId) {
            router->_handleNotificationTap(payload, actionId, notificationId);
        };

    bindSignOutCleanup(*m_auth, *m_appState);

    AppObjects objects;
    objects.appState = m_appState.get();
    objects.authService = m_auth.get();
    objects.remoteDataSource = m_remoteDataSource.get();
    objects.syncEngine = m_syncEngine.get();
    m_root = std::make_unique<MyApp>(objects, firstScreen(), m_options.systemDark);
    SettingsNavButton::setOpenSettings([](QWidget*) {
        if (AppNavigator* navigator = appNavigatorKey().navigator())
            navigator->push(AppPages::settings());
    });
    m_windowControl->attach(m_root.get());
    m_root->resize(1280, 720);
    m_root->move(10, 10);
    m_root->show();

    DeepLinkService::instance()->listen([router = m_router.get()](const QUrl& link) { router->_handleAppLink(link); });
    replayLaunchNotification();
}

QWidget* AppStartup::firstScreen()
{
    // The account area's gate takes this place: sign-in without a session, phone binding while the
    // account waits for a phone, the home shell otherwise.
    const auto& user = m_auth->currentUser();
    if (m_options.devSignedIn || (user && !user->needsPhoneBinding()))
        return new HomeShell(m_appState.get());
    return new PlaceholderPage(user ? QStringLiteral("绑定手机号") : QStringLiteral("登录"));
}

void AppStartup::replayLaunchNotification()
{
    NotificationService* notifications = NotificationService::instance();
    if (!notifications->launchPayload)
        return;
    // Taken and cleared at once, so the launching click is replayed exactly once.
    const std::optional<QString> payload = std::exchange(notifications->launchPayload, std::nullopt);
    const std::optional<QString> actionId = std::exchange(notifications->launchActionId, std::nullopt);
    const std::optional<int> notificationId = std::exchange(notifications->launchNotificationId, std::nullopt);
    QTimer::singleShot(0, m_router.get(), [router = m_router.get(), payload, actionId, notificationId] {
        router->_handleNotificationTap(payload, actionId, notificationId);
    });
}
