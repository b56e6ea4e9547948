/*
 * Joins the focus timer and the central state through callbacks set on both. A finished period
 * goes from the timer into addFocusSession(), an owner change goes from AppState::changed back to
 * the timer, and a reminder rebuild awaits the caller's step before the focus notification is
 * reattached. The coroutines take QPointers, since an object may be destroyed while one is
 * suspended. Separately, Qt's application state is translated and reported to AppLifecycle.
 */
#include "focus_timer_wiring.h"

#include "state/app_state.h"
#include "state/focus_log.h"
#include "state/focus_timer_state.h"
#include "utils/app_lifecycle.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

QCoro::Task<void> recordFocusSession(QPointer<AppState> state, FocusSessionReport report)
{
    if (!state)
        co_return;
    NewFocusSession session;
    session.minutes = report.minutes;
    session.startedAt = report.startedAt;
    session.completedAt = report.completedAt;
    session.mode = report.mode;
    session.target = report.target;
    co_await state->addFocusSession(session);
}

QCoro::Task<void> reattachAfterRebuild(QPointer<FocusTimerState> timer, std::function<QCoro::Task<void>()> before)
{
    if (before) {
        try {
            co_await before();
        } catch (const std::exception& e) {
            qCWarning(lcFocus).noquote() << QStringLiteral("重排打卡提醒失败：") + QString::fromUtf8(e.what());
        }
    }
    // Checked after the await, since the timer may have been destroyed meanwhile; a std::exception
    // from `before` is only logged, so it still gets here.
    if (timer)
        timer->reattachFocusNotification();
}

QCoro::Task<void> loadTimer(QPointer<FocusTimerState> timer, QString owner)
{
    try {
        co_await timer->load(owner);
    } catch (const std::exception& e) {
        qCWarning(lcFocus).noquote() << QStringLiteral("读取专注计时失败：") + QString::fromUtf8(e.what());
    }
}

AppLifecycleState lifecycleOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    return AppLifecycleState::inactive;
}

} // namespace

void wireFocusTimer(FocusTimerState& timer, AppState& state, std::function<QCoro::Task<void>()> beforeReattach)
{
    timer.onSessionFinished = [state = QPointer<AppState>(&state)](FocusSessionReport report) {
        return recordFocusSession(state, std::move(report));
    };
    timer.watchSave = state.valueSaveWatch();
    // Blocks until the load has ended, so the owner comparison below is connected only after it.
    QCoro::waitFor(loadTimer(&timer, state.dataOwner()));
    QObject::connect(&state, &AppState::changed, &timer, [state = &state, timer = &timer] {
        // The signal also fires for other changes, so the timer is rebound only when the
        // normalized owner differs.
        if (FocusTimerState::_normalizeOwner(state->dataOwner()) != timer->ownerId())
            timer->bindOwner(state->dataOwner());
    });
    state.onRemindersRebuilt = [timer = QPointer<FocusTimerState>(&timer), before = std::move(beforeReattach)] {
        return reattachAfterRebuild(timer, before);
    };
}

void feedAppLifecycle()
{
    static bool fed = false;
    // Without an application object `fed` stays false, so a later call can still connect.
    if (fed || !qGuiApp)
        return;
    fed = true;
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &AppLifecycle::instance(),
                     [](Qt::ApplicationState state) { AppLifecycle::instance().report(lifecycleOf(state)); });
}
