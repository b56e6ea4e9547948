#pragma once

// The account area: sign-in and phone binding, the gate in front of the home shell, the account section of
// the settings and its security pages.

#include "auth/auth_gate_driver.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class AuthService;
class NetworkReachability;
class QStackedLayout;
class TimerSource;

// What the gate needs from start-up.
struct AuthGateDeps {
    AuthService* auth = nullptr;
    AppState* state = nullptr;
    GateSyncSteps steps;
    // Builds the home shell each time a signed-in user is to see it.
    std::function<QWidget*()> makeHome;
    // Per-sign-in binds of the service-side areas (check-ins, shared lists), when start-up has them.
    AuthGateDriver::OwnerBinder bindCheckins;
    AuthGateDriver::OwnerBinder bindSharedLists;
    TimerSource* timers = nullptr; // Qt's timers when none
    GateDelays delays;
};

// The first screen of the application: the sign-in screen without a session, the phone-binding screen
// while the account must bind a phone, a page that says the account's data could not be read (with 重试) while
// it cannot be bound, otherwise the home shell. It drives background sync while it is
// shown: passes on its timers, when the network comes back and when the app returns to the foreground.
class AuthGate final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthGate)
public:
    explicit AuthGate(AuthGateDeps deps, QWidget* parent = nullptr);
    ~AuthGate() override;

    AuthGateDriver* driver() const { return m_driver; }
    QWidget* currentScreen() const { return m_current; }

    // Told of each gate as it is built; the application hangs its one start-up update check on it.
    static void setCreatedHook(std::function<void(QWidget*)> hook);

private:
    void showView(GateView view);
    void onApplicationState(Qt::ApplicationState state);

    AuthGateDeps m_deps;
    AuthGateDriver* m_driver;
    NetworkReachability* m_reachability;
    QStackedLayout* m_stack;
    QPointer<QWidget> m_current;
    bool m_leftForeground = false;
};
