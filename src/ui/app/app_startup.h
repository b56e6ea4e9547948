#pragma once

// The application layer: start-up, the root window, the navigator and page routes, and the wiring of the
// long-lived objects to the screens. It may include every area; areas include only its routes.

#include "auth/auth_gate_driver.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ApiAuthService;
class ApiRemoteDataSource;
class AppRouter;
class AppState;
class AuthGate;
class CheckinApi;
class CheckinState;
class FocusTimerState;
class FreedesktopScreenSaver;
class SignOutCleanup;
class SharedListApi;
class SharedListState;
class WishPlanApi;
class MyApp;
class StartWindow;
class StorageService;
class SyncEngine;
class TimerSource;
class WidgetWindowControl;
class QWidget;

// The process's start-up: creates every long-lived object once, in a fixed order, loads and binds what
// the first frame needs, connects the areas and shows the root. The objects live as long as this does.
class AppStartup final {
public:
    struct Options {
        // The platform's light/dark choice, read before the application's theme replaced the palette.
        bool systemDark = false;
        // The service every client talks to; empty: the build setting.
        QString serviceBaseUrl;
        // When the gate's background passes come (tests shorten them).
        GateDelays gateDelays;
        // The start's own waits (the start window, the secure store's bound); none: Qt's timers.
        TimerSource* timers = nullptr;
    };
    // A step of the start still under way after this shows the start window, saying what it waits for.
    static constexpr std::chrono::milliseconds kStartWindowAfter{500};
    // How long the start waits for the secure store to give the saved session back (a keyring that asks to be
    // unlocked, or one that never answers): then the run goes on signed out and the session stays stored.
    static constexpr std::chrono::milliseconds kSessionReadBound{20'000};

    explicit AppStartup(Options options);
    ~AppStartup();
    AppStartup(const AppStartup&) = delete;
    AppStartup& operator=(const AppStartup&) = delete;

    // Everything up to the first frame; returns with the main window shown. A start that cannot open, read or
    // write the store shows no account: it says so in a 「无法启动」 box and tries again when asked; false when the
    // user chose to quit there (nothing is shown then).
    bool start();
    // The window a later launch brings forward: the main window, or the start window while the start waits;
    // none before either shows.
    QWidget* frontWindow() const;
    // The quit's push: once the window is closed and the event loop has ended, the changes not yet on the
    // service go out, for kQuitPushLimit at most; what does not make it stays marked for the next start.
    void pushPendingChangesAtQuit();
    static constexpr std::chrono::milliseconds kQuitPushLimit{3000};
    // Once the window has closed, before the process ends: an import under way lands (up to
    // AppState::kImportWaitBound), then the changes still on their way to the store land, or kQuitSaveBound
    // passes first (a nested event loop runs meanwhile). True when all were stored.
    static constexpr std::chrono::milliseconds kQuitSaveBound{5'000};
    bool flushSavesBeforeQuit();
    // Everything the quit does once the window has closed, in this order: the push, the saves landing, and
    // then only (the push's pass may change them) the reminders handed to the agent. True when everything was
    // stored (flushSavesBeforeQuit).
    bool finishAtQuit();

    ApiAuthService& auth() const { return *m_auth; }
    AppState& appState() const { return *m_appState; }
    FocusTimerState& focusTimer() const { return *m_focusTimer; }
    SharedListState& sharedLists() const { return *m_sharedLists; }
    CheckinState& checkins() const { return *m_checkins; }
    AppRouter& router() const { return *m_router; }
    MyApp& root() const { return *m_root; }
    AuthGate& gate() const { return *m_gate; }
    bool signedIn() const;

private:
    AuthGate* makeGate();
    void replayLaunchNotification();

    enum class StepEnd { done, failed, timedOut };
    // Waits for one step of the start, running the event loop: past kStartWindowAfter the start window shows
    // `waitingFor`; with a bound, a step still under way then is left to itself. A failure is logged and given.
    StepEnd waitForStartStep(const QString& waitingFor, QCoro::Task<void>&& step,
                             std::optional<std::chrono::milliseconds> bound = std::nullopt,
                             std::exception_ptr* failure = nullptr);
    // A step over the store, until it succeeds: each failure is said in a 「无法启动」 box that offers to try
    // again. False when the user quits there.
    bool runStoreStep(const QString& waitingFor, const std::function<QCoro::Task<void>()>& step);
    bool openStore();
    void restoreSession();
    void showStartWindow(const QString& waitingFor);
    TimerSource& startTimers() const;

    Options m_options;
    std::unique_ptr<StartWindow> m_startWindow;
    // The saved session could not be read in time: the run is signed out, and the window says why.
    bool m_sessionNotRead = false;
    // A save the load owed (its clean-up on a full disk), told once the window shows.
    std::exception_ptr m_loadSaveFailure;
    QMetaObject::Connection m_loadSaveWatch;
    std::unique_ptr<FreedesktopScreenSaver> m_screenSaver;
    std::unique_ptr<ApiAuthService> m_auth;
    std::unique_ptr<StorageService> m_appStorage;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<StorageService> m_focusStorage;
    std::unique_ptr<FocusTimerState> m_focusTimer;
    std::unique_ptr<ApiRemoteDataSource> m_remoteDataSource;
    std::unique_ptr<SyncEngine> m_syncEngine;
    std::unique_ptr<StorageService> m_checkinStorage;
    std::unique_ptr<CheckinApi> m_checkinApi;
    std::unique_ptr<CheckinState> m_checkins;
    std::unique_ptr<StorageService> m_sharedStorage;
    std::unique_ptr<SharedListApi> m_sharedListApi;
    std::unique_ptr<SharedListState> m_sharedLists;
    std::unique_ptr<WishPlanApi> m_wishPlanApi; // also the process-wide slot the planning screens read
    std::unique_ptr<AppRouter> m_router;
    std::unique_ptr<SignOutCleanup> m_signOutCleanup;
    AuthGate* m_gate = nullptr;                     // the root's first page
    WidgetWindowControl* m_windowControl = nullptr; // owned by the window service
    std::unique_ptr<MyApp> m_root;
};
