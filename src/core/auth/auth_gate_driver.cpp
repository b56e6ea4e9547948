#include "auth_gate_driver.h"

#include "auth_log.h"
#include "auth_service.h"
#include "state/app_state.h"
#include "utils/app_exception.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QSet>

namespace {

// A pass that sends none of what was pending (the service refused it again) ends the quit's passes.
constexpr int kMaxQuitPasses = 3;
constexpr std::chrono::milliseconds kQuitIdlePoll{15};

// The record changes and purges not yet on the service, by record key.
QSet<QString> pendingKeys(const AppState& state)
{
    return state.pendingChangeKeys();
}

} // namespace

qsizetype AuthGateDriver::pendingAtQuit() const
{
    return pendingKeys(m_state).size() + (m_state.trashSettingDirty() ? 1 : 0) +
           (m_steps.queuedCheckins ? m_steps.queuedCheckins() : 0);
}

AuthGateDriver::AuthGateDriver(AuthService& auth, AppState& state, GateSyncSteps steps, TimerSource* timers,
                               GateDelays delays, QObject* parent)
    : QObject(parent), m_auth(auth), m_state(state), m_steps(std::move(steps)),
      m_timers(timers ? *timers : TimerSource::qtTimers()), m_delays(delays)
{
    connect(&m_auth, &AuthService::authStateChanges, this, &AuthGateDriver::onUser);
    onUser(m_auth.currentUser());
}

AuthGateDriver::~AuthGateDriver()
{
    stopTimer(m_periodicTimer);
    stopTimer(m_changeTimer);
    stopTimer(m_reconnectTimer);
    disconnect(m_localChangeConnection);
}

void AuthGateDriver::onUser(const std::optional<AuthUser>& user)
{
    GateView view = GateView::home;
    if (!user) {
        reset();
        view = GateView::signIn;
    } else if (user->needsPhoneBinding()) {
        reset();
        view = GateView::phoneBinding;
    } else if (m_view == GateView::dataUnavailable) {
        // Only a bind that succeeds shows the home shell.
        view = GateView::dataUnavailable;
    }
    // Later events of a shown user (a new nickname, a refreshed token) change nothing on screen.
    if (view == m_view)
        return;
    m_view = view;
    emit viewChanged(view);
}

void AuthGateDriver::reset()
{
    m_setupDone = false;
    m_settingUp = false;
    ++m_setupGeneration;
    stopTimer(m_periodicTimer);
    stopTimer(m_changeTimer);
    disconnect(m_localChangeConnection);
    m_localChangeConnection = {};
}

void AuthGateDriver::onHomeShown()
{
    [](QPointer<AuthGateDriver> self) -> QCoro::Task<void> {
        const int generation = self->m_setupGeneration;
        std::exception_ptr failure;
        try {
            co_await self->signInSetup();
        } catch (...) {
            failure = std::current_exception();
        }
        // A failing owner binding leaves no account to show: the data in memory is not the account's.
        if (failure && self && self->m_setupGeneration == generation)
            self->showDataUnavailable(failure);
    }(this);
}

void AuthGateDriver::showDataUnavailable(std::exception_ptr failure)
{
    qCWarning(lcAuth) << "登录后没能载入账号数据";
    m_setupDone = false;
    m_setupFailure = std::move(failure);
    m_view = GateView::dataUnavailable;
    emit viewChanged(m_view);
}

QCoro::Task<void> AuthGateDriver::retrySetup()
{
    if (m_view != GateView::dataUnavailable || !m_auth.currentUser())
        co_return;
    QPointer<AuthGateDriver> self(this);
    const int generation = m_setupGeneration;
    std::exception_ptr failure;
    const QString userId = m_auth.currentUser()->id;
    try {
        QCoro::Task<void> binding = m_state.bindDataOwner(userId);
        co_await std::move(binding);
    } catch (...) {
        failure = std::current_exception();
    }
    // A sign-out meanwhile shows what it shows.
    if (!self || m_setupGeneration != generation || m_view != GateView::dataUnavailable)
        co_return;
    if (failure) {
        showDataUnavailable(failure);
        co_return;
    }
    m_setupFailure = nullptr;
    m_view = GateView::home;
    emit viewChanged(m_view);
}

QCoro::Task<void> AuthGateDriver::signInSetup()
{
    if (m_setupDone)
        co_return;
    m_setupDone = true;
    const int generation = m_setupGeneration;
    QPointer<AuthGateDriver> self(this);
    // No other pass may run until the set-up's own: the data may still be the previous owner's, or hold the
    // untouched samples that the set-up is about to remove.
    m_settingUp = true;
    const auto settled = qScopeGuard([&self, generation] {
        if (self && self->m_setupGeneration == generation)
            self->m_settingUp = false;
    });
    // Each step reads the id of the moment; a reset meanwhile (sign-out, phone needed) ends the set-up.
    const auto userId = [&auth = m_auth] { return auth.currentUser() ? auth.currentUser()->id : QString(); };
    const auto overtaken = [&self, generation] { return !self || self->m_setupGeneration != generation; };

    co_await m_state.bindDataOwner(userId());
    if (overtaken())
        co_return;
    if (m_bindCheckins) {
        co_await m_bindCheckins(userId());
        if (overtaken())
            co_return;
    }
    if (m_bindSharedLists) {
        co_await m_bindSharedLists(userId());
        if (overtaken())
            co_return;
    }
    try {
        co_await m_state.clearUntouchedSampleData();
    } catch (...) {
        // A save it could not make is owed and told like any other: the account is bound all the same.
    }
    if (overtaken())
        co_return;

    if (!m_localChangeConnection)
        m_localChangeConnection =
            connect(&m_state, &AppState::localChangeEpochChanged, this, &AuthGateDriver::onLocalChange);
    if (m_periodicTimer == 0)
        startPeriodic();
    m_settingUp = false;
    co_await syncNow();
}

void AuthGateDriver::startPeriodic()
{
    m_periodicTimer = m_timers.start(m_delays.periodic, [this] {
        m_periodicTimer = 0;
        startPeriodic();
        launchPass();
    });
}

void AuthGateDriver::onLocalChange()
{
    // A burst of edits leads to one pass after the last of them.
    restartTimer(m_changeTimer, m_delays.afterLocalChange);
}

void AuthGateDriver::onConnectivityReport(bool online)
{
    if (online && m_lastOnline == false)
        restartTimer(m_reconnectTimer, m_delays.afterReconnect);
    m_lastOnline = online;
}

void AuthGateDriver::onResumed()
{
    launchPass();
}

void AuthGateDriver::restartTimer(int& id, std::chrono::milliseconds delay)
{
    stopTimer(id);
    id = m_timers.start(delay, [this, &id] {
        id = 0;
        launchPass();
    });
}

void AuthGateDriver::stopTimer(int& id)
{
    if (id != 0)
        m_timers.cancel(id);
    id = 0;
}

void AuthGateDriver::launchPass()
{
    [](QPointer<AuthGateDriver> self) -> QCoro::Task<void> { co_await self->syncNow(); }(this);
}

QCoro::Task<void> AuthGateDriver::syncNow()
{
    const std::optional<AuthUser>& user = m_auth.currentUser();
    if (!user || !m_auth.token())
        co_return;
    // Until the local data is bound to this account and set up (set-up not yet run or under way, or the
    // phone still to bind), a pass would push whatever the app held before into the account.
    if (m_settingUp || !m_state.loaded() || m_state.dataOwner() != user->id.trimmed())
        co_return;

    QPointer<AuthGateDriver> self(this);
    const GateSyncSteps steps = m_steps;
    m_passRunning = true;
    const auto ended = qScopeGuard([&self] {
        if (self)
            self->m_passRunning = false;
    });
    emit passStarted();
    try {
        const std::optional<AccountStatus> status = co_await m_auth.fetchAccountStatus();
        if (status && steps.applyAccountStatus)
            co_await steps.applyAccountStatus(*status);
        if (steps.syncRecords)
            co_await steps.syncRecords();
        if (self && steps.refreshCheckins)
            co_await steps.refreshCheckins();
        if (self && steps.refreshSharedLists)
            co_await steps.refreshSharedLists();
    } catch (...) {
        // Background work stays silent: the next trigger tries again.
    }
    if (self)
        emit self->passEnded();
}

QCoro::Task<bool> AuthGateDriver::pushBeforeQuit(std::chrono::milliseconds limit)
{
    stopTimer(m_periodicTimer);
    stopTimer(m_changeTimer);
    stopTimer(m_reconnectTimer);
    const std::optional<AuthUser>& user = m_auth.currentUser();
    // Signed out, the data belongs to nobody's account yet: there is nowhere to send it.
    if (!user || !m_auth.token())
        co_return true;
    QPointer<AuthGateDriver> self(this);
    bool pushed = false;
    if (m_state.loaded() && m_state.dataOwner() == user->id.trimmed()) {
        // Whichever comes first settles it: the passes ending, or the time running out (the passes then
        // go on unwatched while the process ends; what they did not finish stays marked).
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        const std::function<void(bool)> settle = [promise](bool done) {
            if (promise->future().isFinished())
                return;
            promise->addResult(done);
            promise->finish();
        };
        const int deadline = m_timers.start(limit, [settle] { settle(false); });
        QFuture<bool> outcome = promise->future();
        runQuitPasses(settle);
        pushed = co_await outcome;
        if (!self)
            co_return pushed;
        m_timers.cancel(deadline);
    }
    // A pass that failed after it had sent everything leaves nothing to report.
    const qsizetype left = pendingAtQuit();
    if (!pushed && left != 0) {
        qCInfo(lcAuth).noquote() << u"退出前有 " + QString::number(left) +
                                        u" 项改动没能同步到云端，已留在本机，下次启动后再同步";
    }
    co_return pushed || left == 0;
}

QCoro::Task<void> AuthGateDriver::runQuitPasses(std::function<void(bool)> settle)
{
    QPointer<AuthGateDriver> self(this);
    const GateSyncSteps steps = m_steps;
    try {
        while (self && (m_passRunning || m_settingUp || m_state.syncing() || m_state.importing()))
            co_await QCoro::sleepFor(kQuitIdlePoll);
        QSet<QString> left = self ? pendingKeys(m_state) : QSet<QString>();
        // One pass runs with nothing to send too: what it pulls sets the reminders the agent is handed.
        bool pulled = false;
        for (int pass = 0; self && (!pulled || !left.isEmpty()) && steps.syncRecords && pass < kMaxQuitPasses; ++pass) {
            const std::optional<QString> token = m_auth.token();
            bool expired = false;
            try {
                co_await steps.syncRecords();
            } catch (const AppException& failure) {
                if (failure.status() != 401)
                    throw;
                expired = true;
            }
            if (!self)
                break;
            if (expired) {
                // The failed request started the session's refresh: the next pass goes with its token.
                while (self && m_auth.token() == token)
                    co_await QCoro::sleepFor(kQuitIdlePoll);
                if (!self || !m_auth.token())
                    break;
                continue;
            }
            pulled = true;
            const QSet<QString> after = pendingKeys(m_state);
            // A revival trades a purged key for its new one: that is progress, a key refused again is not.
            const bool progressed = !after.contains(left);
            left = after;
            if (!progressed)
                break;
        }
    } catch (...) {
        // Reported by the caller with what is left.
    }
    // Each on its own: a refused record keeps neither the trash setting nor a check-in back.
    try {
        if (self && steps.pushTrashSetting && m_state.trashSettingDirty())
            co_await steps.pushTrashSetting();
    } catch (...) {
        // Stays marked, and counted below.
    }
    try {
        if (self && steps.sendQueuedCheckins && steps.queuedCheckins && steps.queuedCheckins() > 0)
            co_await steps.sendQueuedCheckins();
    } catch (...) {
        // Stay queued, and counted below.
    }
    settle(self && pendingAtQuit() == 0);
}
