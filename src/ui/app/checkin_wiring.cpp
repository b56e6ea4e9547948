/*
 * Links the check-in state to the app state and the home shell through callbacks and one signal.
 * The callbacks hold QPointers, so one that fires after its target is destroyed does nothing.
 * Day-start and tab-entry work runs detached and logs its own exceptions, while the reminder
 * rebuild returns its task to the caller.
 */
#include "checkin_wiring.h"

#include "shell/home_shell.h"
#include "state/app_state.h"
#include "state/checkin_log.h"
#include "state/checkin_state.h"

#include <QPointer>
#include <exception>

namespace {

QCoro::Task<void> followDayStart(QPointer<AppState> state)
{
    if (!state)
        co_return;
    try {
        co_await state->onLogicalDayChanged();
    } catch (const std::exception& failure) {
        qCWarning(lcCheckin).noquote() << QStringLiteral("换日后刷新失败：") + QString::fromUtf8(failure.what());
    }
}

QCoro::Task<void> enterCheckinTab(QPointer<CheckinState> checkins)
{
    // A refresh that throws also skips the marking, so the page stays unseen.
    try {
        if (checkins && checkins->lastRefreshedAt())
            co_await checkins->refresh(true);
        // Checked again because the state may be destroyed while the refresh is awaited.
        if (checkins)
            co_await checkins->markCheckinPageSeen();
    } catch (const std::exception& failure) {
        qCWarning(lcCheckin).noquote() << QStringLiteral("打卡页刷新失败：") + QString::fromUtf8(failure.what());
    }
}

QCoro::Task<void> rescheduleCheckinReminders(QPointer<CheckinState> checkins)
{
    // Nothing is caught here, so a failure reaches whoever awaits the task.
    if (checkins)
        co_await checkins->rescheduleReminders();
}

} // namespace

void wireCheckins(CheckinState& checkins, AppState& state)
{
    checkins.onDayStartChanged = [state = QPointer<AppState>(&state)] { (void)followDayStart(state); };
    checkins.watchSave = state.valueSaveWatch();
}

std::function<QCoro::Task<void>()> checkinReminderRebuild(CheckinState& checkins)
{
    return [checkins = QPointer<CheckinState>(&checkins)] { return rescheduleCheckinReminders(checkins); };
}

void attachCheckinsToShell(HomeShell& shell, CheckinState& checkins)
{
    // With 3 unseen entries and 2 pending nudges the badge gets 5.
    const auto showBadge = [shell = QPointer<HomeShell>(&shell), checkins = QPointer<CheckinState>(&checkins)] {
        if (shell && checkins)
            shell->setCheckinBadgeCount(checkins->unseenFeedCount() + int(checkins->pendingNudges().size()));
    };
    QObject::connect(&checkins, &CheckinState::changed, &shell, showBadge);
    // The signal covers later changes only, so the first count is set here.
    showBadge();
    HomeShell::CheckinTabHooks hooks;
    hooks.entered = [checkins = QPointer<CheckinState>(&checkins)] { (void)enterCheckinTab(checkins); };
    hooks.left = [checkins = QPointer<CheckinState>(&checkins)] {
        if (checkins)
            checkins->clearVisibleNudges();
    };
    shell.setCheckinTabHooks(std::move(hooks));
}
