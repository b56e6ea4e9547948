#include "app_main.h"

#include "app_navigator.h"
#include "app_pages.h"
#include "my_app.h"
#include "screens/home_shell.h"
#include "screens/placeholder_page.h"
#include "services/deep_link_service.h"
#include "services/notification_service.h"
#include "services/prefs_store.h"
#include "services/window_service.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "theme/theme_pack_choice.h"
#include "utils/error_text.h"
#include "widgets/app_feedback.h"
#include "widgets/settings_nav_button.h"
#include "widgets/widget_window_control.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

namespace {

// Until the account area's gate decides between sign-in and the home shell, PLINDO_DEV_SIGNED_IN=1 lets a
// developer see the shell; everyone else gets the sign-in page's place.
bool devSignedIn()
{
    return qEnvironmentVariableIntValue("PLINDO_DEV_SIGNED_IN") == 1;
}

QWidget* firstScreen()
{
    if (devSignedIn())
        return new HomeShell;
    return new PlaceholderPage(QStringLiteral("登录"));
}

} // namespace

int runPlindoApp(int argc, char** argv)
{
    // 1. The toolkit.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plindo"));
    QApplication::setOrganizationName(QStringLiteral("Norvane"));

    // 2. Chinese date formats everywhere.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    setErrorTextProvider([](const std::exception_ptr& error) { return friendlyError(error); });

    // 3. Notifications, then window control (the window itself arrives with the root below).
    NotificationService::instance()->init();
    auto control = std::make_unique<WidgetWindowControl>();
    WidgetWindowControl* windowControl = control.get();
    WindowService::instance()->setControl(std::move(control));
    WindowService::instance()->init();

    // 4.-5. The account service (restoring the saved session) and the central state loaded for it join
    // here with their areas.

    // 6. The sync client and engine. Without the account service there is no token and no refresh.
    ApiRemoteDataSource remoteDataSource([]() -> QCoro::Task<bool> { co_return false; }, [] { return AccessToken(); });
    SyncEngine syncEngine(remoteDataSource);

    // 7.-10. The check-in, shared-list, wish-plan and focus-timer objects, their cross-area callbacks and
    // the owner binding join here with their areas.

    // 11.-13. Notification routing, the sign-out clean-up and the global slots: see below.

    // 14. The root of the screen tree.
    ThemePackChoice::restore(PrefsStore::instance());
    AppObjects objects;
    objects.remoteDataSource = &remoteDataSource;
    objects.syncEngine = &syncEngine;
    MyApp root(objects, firstScreen());
    SettingsNavButton::setOpenSettings([](QWidget*) {
        if (AppNavigator* navigator = appNavigatorKey().navigator())
            navigator->push(AppPages::settings());
    });
    windowControl->attach(&root);
    root.resize(1280, 720);
    root.move(10, 10);
    root.show();

    return app.exec();
}
