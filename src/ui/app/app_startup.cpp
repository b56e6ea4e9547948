#include "app_startup.h"

#include "account/auth_gate.h"
#include "after_first_paint.h"
#include "app_navigator.h"
#include "app_pages.h"
#include "app_router.h"
#include "auth/api_auth_service.h"
#include "auth/gate_sync_steps.h"
#include "auth/sign_out_cleanup.h"
#include "checkin_wiring.h"
#include "focus/focus_settings_sheet.h"
#include "focus_timer_wiring.h"
#include "items/item_editor_sheet.h"
#include "items/quick_add_sheet.h"
#include "kit/controls/tooltip_names.h"
#include "kit/pages/app_feedback.h"
#include "my_app.h"
#include "services/checkin_api.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/freedesktop_screen_saver.h"
#include "services/platform/notification_link.h"
#include "services/platform/notification_service.h"
#include "services/platform/system_service.h"
#include "services/platform/window_service.h"
#include "services/shared_list_api.h"
#include "services/storage/items_read_ahead.h"
#include "services/storage/prefs_store.h"
#include "services/storage/storage_service.h"
#include "services/wish_plan_api.h"
#include "settings/settings_seams.h"
#include "shell/home_shell.h"
#include "shell/settings_nav_button.h"
#include "shell/widget_window_control.h"
#include "start_problem.h"
#include "start_window.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "state/focus_timer_state.h"
#include "state/shared_list_state.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "toolkit_translations.h"
#include "update/update_service.h"
#include "update_wiring.h"
#include "utils/error_text.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

namespace {

// The window opens at its usual size where the screen has room for it, else as large as the screen's free
// area allows, and wholly on the screen: the pin handle at its right edge must not open past the screen's
// edge. The place is the frame's; the size the window's own, inside the frame the window system draws.
QRect firstPlaceOfMainWindow(QWidget& window)
{
    const QRect usual(QPoint(10, 10), QSize(1280, 720));
    const QScreen* screen = window.screen();
    if (!screen)
        return usual;
    window.winId(); // the frame is known once the window exists
    const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    const QRect free = screen->availableGeometry();
    QRect place(usual.topLeft(), usual.size().boundedTo(free.size().shrunkBy(frame)));
    const QSize outer = place.size().grownBy(frame);
    place.moveLeft(std::max(free.left(), std::min(place.left(), free.right() + 1 - outer.width())));
    place.moveTop(std::max(free.top(), std::min(place.top(), free.bottom() + 1 - outer.height())));
    return place;
}

const QString kReadingStore = QStringLiteral("正在读取本机数据…");

// Where a step of the start is: done, and with what failure.
struct StartStepWait {
    bool finished = false;
    std::exception_ptr failure;
    QEventLoop* loop = nullptr;
};

QCoro::Task<void> runStartStep(QCoro::Task<void> step, std::shared_ptr<StartStepWait> wait)
{
    try {
        co_await std::move(step);
    } catch (...) {
        wait->failure = std::current_exception();
    }
    wait->finished = true;
    if (wait->loop)
        wait->loop->quit();
}

void logStartFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("启动时出错：") + QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << QStringLiteral("启动时出错");
    }
}

} // namespace

AppStartup::AppStartup(Options options) : m_options(options) {}

TimerSource& AppStartup::startTimers() const
{
    return m_options.timers ? *m_options.timers : TimerSource::qtTimers();
}

void AppStartup::showStartWindow(const QString& waitingFor)
{
    if (!m_startWindow)
        m_startWindow = std::make_unique<StartWindow>();
    m_startWindow->setWaitingFor(waitingFor);
    m_startWindow->show();
    m_startWindow->raise();
}

QWidget* AppStartup::frontWindow() const
{
    if (m_root && m_root->isVisible())
        return m_root.get();
    return m_startWindow && m_startWindow->isVisible() ? m_startWindow.get() : nullptr;
}

AppStartup::StepEnd AppStartup::waitForStartStep(const QString& waitingFor, QCoro::Task<void>&& step,
                                                 std::optional<std::chrono::milliseconds> bound,
                                                 std::exception_ptr* failure)
{
    auto wait = std::make_shared<StartStepWait>();
    // Runs on its own: a step given up on at its bound ends whenever it ends, with nobody waiting.
    (void)runStartStep(std::move(step), wait);
    TimerSource& timers = startTimers();
    bool timedOut = false;
    int windowTimer = 0;
    int boundTimer = 0;
    if (!wait->finished) {
        windowTimer = timers.start(kStartWindowAfter, [this, waitingFor] { showStartWindow(waitingFor); });
        if (m_startWindow && m_startWindow->isVisible())
            showStartWindow(waitingFor);
        if (bound) {
            boundTimer = timers.start(*bound, [&timedOut, wait] {
                timedOut = true;
                if (wait->loop)
                    wait->loop->quit();
            });
        }
        QEventLoop loop;
        wait->loop = &loop;
        while (!wait->finished && !timedOut)
            loop.exec();
        wait->loop = nullptr;
        timers.cancel(windowTimer);
        timers.cancel(boundTimer);
    }
    if (!wait->finished)
        return StepEnd::timedOut;
    if (!wait->failure)
        return StepEnd::done;
    logStartFailure(wait->failure);
    if (failure)
        *failure = wait->failure;
    return StepEnd::failed;
}

bool AppStartup::runStoreStep(const QString& waitingFor, const std::function<QCoro::Task<void>()>& step)
{
    for (;;) {
        std::exception_ptr failure;
        if (waitForStartStep(waitingFor, step(), std::nullopt, &failure) == StepEnd::done)
            return true;
        const QString text = QStringLiteral("没能读写本机数据：%1。\n为免改动丢失，程序没有打开你的数据。"
                                            "请腾出磁盘空间后点“重试”。")
                                 .arg(storeFailureReason(failure));
        if (!StartProblem::askToRetry(text, m_startWindow.get()))
            return false;
    }
}

bool AppStartup::openStore()
{
    while (PrefsStore::openDefault()) {
        const QString folder =
            QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        const QString text = QStringLiteral("没能打开本机数据（%1）：可能是磁盘空间已满，或数据文件夹不能写入。\n"
                                            "为免改动丢失，程序没有打开你的数据。请腾出空间后点“重试”。")
                                 .arg(folder);
        if (!StartProblem::askToRetry(text, m_startWindow.get()))
            return false;
    }
    return true;
}

void AppStartup::restoreSession()
{
    const QString waitingFor = QStringLiteral("正在从系统钥匙环读取登录信息…\n如果系统请你解锁钥匙环，请先解锁。");
    switch (waitForStartStep(waitingFor, m_auth->restore(), kSessionReadBound)) {
    case StepEnd::timedOut:
        // What the keyring gives later is not taken, and it removes nothing: the next start reads it again.
        m_auth->abandonRestore();
        m_sessionNotRead = true;
        qWarning().noquote() << QStringLiteral("系统钥匙环没有应答，本次以未登录状态启动");
        break;
    case StepEnd::failed: // logged; the run is signed out
    case StepEnd::done:
        break;
    }
}

AppStartup::~AppStartup()
{
    ItemsReadAhead::drop();
    // Set with the router; a start that ended before it made no notification service.
    if (m_router)
        NotificationService::instance()->onNotificationTap = nullptr;
    if (sharedWishPlanApi() == m_wishPlanApi.get())
        setSharedWishPlanApi(nullptr);
    AppPages::quickAddSheet() = nullptr;
    AppPages::itemEditor() = nullptr;
    SettingsSeams::focusSettings() = nullptr;
    UpdateWiring::uninstall();
    SettingsNavButton::setOpenSettings(nullptr);
    // Given back and answered before the pages go: nothing runs after this to send a later release.
    if (m_screenSaver)
        m_screenSaver->releaseNow();
    SystemService::setScreenWakeLock(nullptr);
    m_root.reset();
    if (m_focusTimer)
        m_focusTimer->dispose();
}

bool AppStartup::signedIn() const
{
    return m_auth && m_auth->currentUser() && m_auth->token();
}

bool AppStartup::start()
{
    // Nothing is built over a store that could not keep what the user does.
    if (!openStore())
        return false;
    // The stored items are read on the pool threads while the rest of the start-up runs (the services
    // below, the saved session); the central state's load takes them if it reads the same text.
    ItemsReadAhead::start(PrefsStore::instance());

    // Chinese dates and texts, and the one mapping from failures to messages for every error bar.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installToolkitTranslations(QLocale());
    nameIconButtonsByTooltip();
    setErrorTextProvider([](const std::exception_ptr& error) { return friendlyError(error); });

    // Notifications, then window control; both log their own failures and start-up goes on without them.
    NotificationService::instance()->init();
    auto control = std::make_unique<WidgetWindowControl>();
    m_windowControl = control.get();
    WindowService::instance()->setControl(std::move(control));
    WindowService::instance()->init();
    m_screenSaver = std::make_unique<FreedesktopScreenSaver>(QStringLiteral("Plindo"));
    SystemService::setScreenWakeLock(m_screenSaver.get());

    // The account service with its saved session, before anything reads it.
    const QString baseUrl =
        m_options.serviceBaseUrl.isEmpty() ? QStringLiteral(PLINDO_SERVICE_BASE_URL) : m_options.serviceBaseUrl;
    m_auth = std::make_unique<ApiAuthService>(baseUrl);
    restoreSession();

    // The central state over the first storage handle (the check-in, shared-list and focus-timer states
    // get one each when they exist).
    m_appStorage = std::make_unique<StorageService>();
    m_appState = std::make_unique<AppState>(*m_appStorage);
    m_loadSaveWatch = QObject::connect(m_appState.get(), &AppState::saveFailed, m_appState.get(),
                                       [this](const std::exception_ptr& error) {
                                           if (!m_loadSaveFailure)
                                               m_loadSaveFailure = error;
                                       });
    // The AI settings and the reminders wait until the first frame is on screen (see below).
    const bool sessionKept = m_auth->currentUser().has_value() && m_auth->token().has_value();
    if (!runStoreStep(kReadingStore, [state = m_appState.get(), sessionKept] {
            return state->load(sessionKept, AppState::SignedOutItems::leftUnread, AppState::LoadTail::deferred);
        }))
        return false;

    m_remoteDataSource =
        std::make_unique<ApiRemoteDataSource>(m_auth->refreshCallback(), m_auth->tokenGetter(), baseUrl);
    m_syncEngine = std::make_unique<SyncEngine>(*m_remoteDataSource);

    // Check-ins: one client and one state over a storage handle of their own; the day start they apply is
    // the central state's logical-day change.
    m_checkinApi = std::make_unique<CheckinApi>(baseUrl, m_auth->tokenGetter(), m_auth->refreshCallback());
    m_checkinStorage = std::make_unique<StorageService>();
    m_checkins = std::make_unique<CheckinState>(*m_checkinApi, *m_checkinStorage);
    wireCheckins(*m_checkins, *m_appState);

    // Shared lists: one client and one state over a storage handle of their own.
    m_sharedListApi = std::make_unique<SharedListApi>(m_auth->refreshCallback(), m_auth->tokenGetter(), baseUrl);
    m_sharedStorage = std::make_unique<StorageService>();
    m_sharedLists = std::make_unique<SharedListState>(*m_sharedListApi, *m_sharedStorage);
    m_sharedLists->watchSave = m_appState->valueSaveWatch();

    // The one wish-plan client, in the slot the planning wizard and the adjust sheet read.
    m_wishPlanApi = std::make_unique<WishPlanApi>(baseUrl, m_auth->tokenGetter(), m_auth->refreshCallback());
    setSharedWishPlanApi(m_wishPlanApi.get());

    // The focus timer, over its own storage handle: finished periods into the central state, owner changes
    // rebinding it; after each full reminder rebuild the check-in reminders, then its notifications.
    feedAppLifecycle();
    m_focusStorage = std::make_unique<StorageService>();
    m_focusTimer = std::make_unique<FocusTimerState>(*m_focusStorage);
    wireFocusTimer(*m_focusTimer, *m_appState, checkinReminderRebuild(*m_checkins));

    if (const auto& user = m_auth->currentUser()) {
        const QString id = user->id;
        if (!runStoreStep(kReadingStore, [state = m_appState.get(), id] { return state->bindDataOwner(id); }) ||
            !runStoreStep(kReadingStore, [checkins = m_checkins.get(), id] { return checkins->bindOwner(id); }) ||
            !runStoreStep(kReadingStore, [lists = m_sharedLists.get(), id] { return lists->bindOwner(id); }))
            return false;
    }

    // The task screens' sheets, for the routers and the tabs.
    AppPages::quickAddSheet() = [state = m_appState.get()](QWidget* context, QDate day, const QString& title) {
        (void)showQuickAddSheet(context, *state, day, title);
    };
    AppPages::itemEditor() = [state = m_appState.get()](QWidget* context, const Item& existing) {
        (void)showItemEditor(context, *state, existing);
    };
    // The self-update asks the same service; the settings check and the gate's start-up check.
    UpdateService::settings().baseUrl = baseUrl;
    UpdateWiring::install();
    // The focus timer's settings sheet behind the settings page's focus tile.
    SettingsSeams::focusSettings() = [](QWidget* context) { (void)showFocusSettingsSheet(context); };

    // Clicks that arrive before this are dropped.
    m_router = std::make_unique<AppRouter>(*m_appState, [this] { return signedIn(); });
    m_router->setFocusTimer(m_focusTimer.get());
    // Made by the notification service's start (above) when it hands reminders to the agent.
    m_router->setNotificationLinkSecret(NotificationLink::secret(PrefsStore::instance()));
    NotificationService::instance()->onNotificationTap =
        [router = m_router.get()](const std::optional<QString>& payload, const std::optional<QString>& actionId,
                                  std::optional<int> notificationId) {
            router->_handleNotificationTap(payload, actionId, notificationId);
        };

    // Check-ins, then shared lists, then the personal data.
    m_signOutCleanup = std::make_unique<SignOutCleanup>(*m_auth, *m_appState);
    m_signOutCleanup->setCheckinDetach([checkins = m_checkins.get()] { return checkins->detach(); });
    m_signOutCleanup->setSharedListDetach([lists = m_sharedLists.get()] { return lists->detach(); });

    AppObjects objects;
    objects.appState = m_appState.get();
    objects.authService = m_auth.get();
    objects.remoteDataSource = m_remoteDataSource.get();
    objects.syncEngine = m_syncEngine.get();
    objects.focusTimer = m_focusTimer.get();
    objects.sharedListState = m_sharedLists.get();
    objects.checkinState = m_checkins.get();
    // A kept session shows the home shell as the gate is made: its screens read the objects already.
    MyApp::lendObjects(objects, m_options.systemDark);
    m_gate = makeGate();
    m_root = std::make_unique<MyApp>(objects, m_gate, m_options.systemDark);
    // Pages pushed over the home shell (settings, details) go with it when the account leaves.
    QObject::connect(m_gate->driver(), &AuthGateDriver::viewChanged, m_root.get(),
                     [root = m_root.get()](GateView view) {
                         if (view != GateView::home)
                             root->navigator()->popToFirst();
                     });
    SettingsNavButton::setOpenSettings([](QWidget*) {
        if (AppNavigator* navigator = appNavigatorKey().navigator())
            navigator->push(AppPages::settings());
    });
    m_windowControl->attach(m_root.get());
    const QRect place = firstPlaceOfMainWindow(*m_root);
    m_root->resize(place.size());
    m_root->move(place.topLeft());
    m_root->show();
    m_startWindow.reset();
    AfterFirstPaint::run(m_root.get(), [state = QPointer<AppState>(m_appState.get())] {
        if (state)
            (void)state->finishLoad();
    });
    // The preferences file could not be read: it was kept aside and this run starts on a fresh one.
    if (PrefsStore::takeDamagedFileNotice())
        showErrorBar(m_root.get(), QStringLiteral("本机数据已损坏，已另存一份并重新开始"));
    // The keyring did not give the saved session back in time: this run is signed out, and says why.
    if (m_sessionNotRead)
        showErrorBar(m_root.get(), QStringLiteral("系统钥匙环没有应答，本次以未登录状态打开；"
                                                  "保存的登录信息仍在，下次启动会再读取"));
    // A save the load owed (its clean-up on a full disk) is told as any failed save, and tried again.
    QObject::disconnect(m_loadSaveWatch);
    if (m_loadSaveFailure)
        showErrorBar(m_root.get(), QStringLiteral("保存失败"), m_loadSaveFailure);
    // A record list, or elements of one, that could not be read: the user hears of it, once per time it
    // happens, and what could not be read is kept aside by the storage.
    const auto reportListsNotRead = [storage = m_appStorage.get(), root = m_root.get()] {
        const QStringList lists = storage->takeListsNotReadNotice();
        if (!lists.isEmpty())
            showErrorBar(root, u"本机" + lists.join(u'、') + u"数据无法读取，已另存一份");
    };
    reportListsNotRead();
    QObject::connect(m_appStorage.get(), &StorageService::listNotRead, m_root.get(), reportListsNotRead);
    // Pulled records past what this device holds: they stay on the service, and each is told once.
    const auto reportRecordsSetAside = [storage = m_appStorage.get(), root = m_root.get()] {
        if (const int count = storage->takeRecordsSetAsideNotice(); count > 0)
            showErrorBar(root,
                         QStringLiteral("云端有 %1 条记录超出本机能保存的范围，没有同步到本机，仍留在云端").arg(count));
    };
    reportRecordsSetAside();
    QObject::connect(m_appStorage.get(), &StorageService::recordsSetAside, m_root.get(), reportRecordsSetAside);
    // A save that failed, whoever asked for it: the user hears of it; the state tries it again.
    QObject::connect(m_appState.get(), &AppState::saveFailed, m_root.get(),
                     [root = m_root.get()](const std::exception_ptr& error) {
                         showErrorBar(root, QStringLiteral("保存失败"), error);
                     });
    QObject::connect(m_appState.get(), &AppState::addRefused, m_root.get(),
                     [root = m_root.get()](const QString& message) { showErrorBar(root, message); });

    DeepLinkService::instance()->listen([router = m_router.get()](const QUrl& link) { router->_handleAppLink(link); });
    replayLaunchNotification();
    return true;
}

void AppStartup::pushPendingChangesAtQuit()
{
    if (m_gate)
        QCoro::waitFor(m_gate->driver()->pushBeforeQuit(kQuitPushLimit));
}

bool AppStartup::flushSavesBeforeQuit()
{
    if (!m_appState)
        return true;
    QCoro::Task<bool> flushing = m_appState->flushSaves(kQuitSaveBound);
    const bool stored = QCoro::waitFor(std::move(flushing));
    if (!stored)
        qWarning().noquote() << QStringLiteral("退出时仍有改动未能保存");
    return stored;
}

bool AppStartup::finishAtQuit()
{
    pushPendingChangesAtQuit();
    const bool stored = flushSavesBeforeQuit();
    NotificationService::instance()->handOverAtQuit();
    return stored;
}

AuthGate* AppStartup::makeGate()
{
    AuthGateDeps deps;
    deps.auth = m_auth.get();
    deps.state = m_appState.get();
    deps.steps = makeGateSyncSteps(*m_appState, *m_remoteDataSource, *m_syncEngine);
    deps.makeHome = [state = m_appState.get(), focus = m_focusTimer.get(), checkins = m_checkins.get()] {
        auto* shell = new HomeShell(state, nullptr, focus);
        attachCheckinsToShell(*shell, *checkins);
        return shell;
    };
    deps.bindCheckins = [checkins = m_checkins.get()](QString userId) { return checkins->bindOwner(userId); };
    deps.bindSharedLists = [lists = m_sharedLists.get()](QString userId) { return lists->bindOwner(userId); };
    deps.steps.refreshCheckins = [checkins = m_checkins.get()] { return checkins->refresh(true); };
    deps.steps.refreshSharedLists = [lists = m_sharedLists.get()] { return lists->refresh(true); };
    deps.steps.sendQueuedCheckins = [checkins = m_checkins.get()] { return checkins->sendQueued(); };
    deps.steps.queuedCheckins = [checkins = m_checkins.get()] { return checkins->pending().size(); };
    deps.delays = m_options.gateDelays;
    return new AuthGate(std::move(deps));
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
