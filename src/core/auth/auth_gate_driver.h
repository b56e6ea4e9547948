#pragma once

#include "account_status.h"
#include "auth_user.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AppState;
class AuthService;
class TimerSource;

// What the window shows for the account state. dataUnavailable: the signed-in account's data could not be read
// (a full disk): the gate says so, offers to try again, and shows nothing editable until the data is bound.
enum class GateView { signIn, phoneBinding, home, dataUnavailable };

// The steps of one background pass that belong to other areas; start-up fills them. Any of them may
// throw: the pass then ends quietly and the rest waits for the next trigger.
struct GateSyncSteps {
    // With the account settings of a status that came back: wish-plan switch, trash setting.
    std::function<QCoro::Task<void>(AccountStatus)> applyAccountStatus;
    // Pending purges, the record pass, and re-marking the records the push rejected as retryable.
    std::function<QCoro::Task<void>()> syncRecords;
    // Quiet refreshes of the service-side areas, while the gate is still shown.
    std::function<QCoro::Task<void>()> refreshCheckins;
    std::function<QCoro::Task<void>()> refreshSharedLists;
    // The quit's sends besides the records: a trash setting not yet uploaded, and the check-ins queued
    // offline (with how many wait). Each does nothing when nothing waits.
    std::function<QCoro::Task<void>()> pushTrashSetting;
    std::function<QCoro::Task<void>()> sendQueuedCheckins;
    std::function<qsizetype()> queuedCheckins;
};

// When the background passes come.
struct GateDelays {
    std::chrono::milliseconds periodic{180'000};
    std::chrono::milliseconds afterLocalChange{30'000};
    std::chrono::milliseconds afterReconnect{2'000};
};

// The gate's logic without widgets: follows the session to choose sign-in, phone binding or the home
// shell; binds the local data to the account once per sign-in; and drives background sync while a user
// and a token are present (right after sign-in, periodically, a while after the last local change, soon
// after the network comes back, and when the app returns to the foreground). The gate widget owns it;
// its lifetime is "the gate is shown".
class AuthGateDriver final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthGateDriver)

public:
    // Binds a service-side area (check-ins, shared lists) to the signed-in user's id.
    using OwnerBinder = std::function<QCoro::Task<void>(QString userId)>;

    // The services must outlive the driver. Without timers, Qt's timers.
    AuthGateDriver(AuthService& auth, AppState& state, GateSyncSteps steps, TimerSource* timers = nullptr,
                   GateDelays delays = {}, QObject* parent = nullptr);
    ~AuthGateDriver() override;

    GateView view() const { return m_view; }
    bool setupDone() const { return m_setupDone; }
    bool listeningToLocalChanges() const { return bool(m_localChangeConnection); }

    void setCheckinBinder(OwnerBinder binder) { m_bindCheckins = std::move(binder); }
    void setSharedListBinder(OwnerBinder binder) { m_bindSharedLists = std::move(binder); }

    // The gate widget calls this once the home shell's first frame is drawn.
    void onHomeShown();
    // After dataUnavailable: binds the account's data again, and shows the home shell once it is bound.
    QCoro::Task<void> retrySetup();
    // Why the account's data could not be bound, while the view is dataUnavailable.
    std::exception_ptr setupFailure() const { return m_setupFailure; }
    // The once-per-sign-in set-up, ending with a pass; nothing when it already ran since the last reset.
    QCoro::Task<void> signInSetup();
    // One background pass; nothing unless a user and a token are present and the local data is the user's.
    QCoro::Task<void> syncNow();
    // The pass at quit, within `limit`: the background timers stop, a sync under way ends first (it may have
    // set out before the last change), then a record pass runs, with nothing to send too (what other devices
    // changed reaches the reminders handed over), again while a pass leaves fewer pending (a revival leaves
    // its copies for the next one), then a trash setting not yet uploaded and the check-ins queued offline.
    // True when nothing meant for the account is left; false when time ran out, a pass failed or the data is
    // not bound to the account yet: the changes stay marked on this device for the next start, and the log
    // says how many.
    QCoro::Task<bool> pushBeforeQuit(std::chrono::milliseconds limit);

    // The application came back to the foreground.
    void onResumed();
    // A connectivity report; the first only records the state.
    void onConnectivityReport(bool online);

signals:
    void viewChanged(GateView view);
    // A pass got past its guards; it ends with passEnded, whether its steps succeeded or not.
    void passStarted();
    void passEnded();

private:
    void onUser(const std::optional<AuthUser>& user);
    void reset();
    void showDataUnavailable(std::exception_ptr failure);
    void startPeriodic();
    void onLocalChange();
    void restartTimer(int& id, std::chrono::milliseconds delay);
    void stopTimer(int& id);
    void launchPass();
    QCoro::Task<void> runQuitPasses(std::function<void(bool)> settle);
    // What the quit would send: record changes and purges, an unsent trash setting, queued check-ins.
    qsizetype pendingAtQuit() const;

    AuthService& m_auth;
    AppState& m_state;
    GateSyncSteps m_steps;
    TimerSource& m_timers;
    GateDelays m_delays;
    OwnerBinder m_bindCheckins;
    OwnerBinder m_bindSharedLists;

    GateView m_view = GateView::signIn;
    bool m_setupDone = false;
    bool m_settingUp = false;
    bool m_passRunning = false;
    std::exception_ptr m_setupFailure;
    int m_setupGeneration = 0; // raised by every reset, so a set-up overtaken by one stops
    int m_periodicTimer = 0;
    int m_changeTimer = 0;
    int m_reconnectTimer = 0;
    std::optional<bool> m_lastOnline;
    QMetaObject::Connection m_localChangeConnection;
};
