/*
 * Connects the self-update to the settings page and to AuthGate. install() registers the
 * callbacks; the first gate created afterwards starts a 3 s timer, which runs runStartupCheck() to
 * restore the download controller, report a failed installation and look for an update. The flags
 * hold for the whole process: uninstall() withdraws the callbacks but keeps g_scheduled, so
 * installing again does not schedule a second check.
 */
#include "update_wiring.h"

#include "account/auth_gate.h"
#include "kit/pages/app_feedback.h"
#include "settings/settings_seams.h"
#include "update/update_dialog.h"
#include "update/update_download_controller.h"
#include "update/update_exception.h"
#include "update/update_service.h"
#include "utils/timer_source.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

using namespace std::chrono_literals;

namespace {

bool g_installed = false;
bool g_scheduled = false;
TimerSource* g_timers = nullptr;

QCoro::Task<std::optional<SettingsSeams::UpdateDialogOpener>> checkFromSettings()
{
    const std::optional<UpdateInfo> found = co_await UpdateService::checkForUpdate();
    if (!found)
        co_return std::nullopt;
    const UpdateInfo info = *found;
    // The opener holds its own copy of the info, because it can be called after this coroutine has
    // finished.
    SettingsSeams::UpdateDialogOpener open = [info](QWidget* context) { return showUpdateDialog(context, info); };
    co_return open;
}

QCoro::Task<void> runStartupCheck(QPointer<QWidget> gate)
{
    if (!gate || !gate->isVisible())
        co_return;
    UpdateDownloadController::instance().restore();
    if (UpdateService::takeInstallFailure())
        showErrorBar(gate, QStringLiteral("安装没有成功，请重试"));
    std::optional<UpdateInfo> found;
    try {
        found = co_await UpdateService::checkForUpdate();
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("启动时检查更新失败：") + QString::fromUtf8(error.what());
        co_return;
    }
    // The gate is tested again because it may have been hidden or destroyed during the await.
    if (!found || !gate || !gate->isVisible())
        co_return;
    QCoro::Task<void> dialog = showUpdateDialog(gate, *found);
    co_await std::move(dialog);
}

} // namespace

void UpdateWiring::install(TimerSource* timers)
{
    g_installed = true;
    g_timers = timers;
    SettingsSeams::checkForUpdate() = &checkFromSettings;
    connectUpdateControllerToScreens(UpdateDownloadController::instance());
    // The first gate of the process schedules the one start-up check.
    AuthGate::setCreatedHook(&UpdateWiring::gateCreated);
}

void UpdateWiring::uninstall()
{
    g_installed = false;
    g_timers = nullptr;
    SettingsSeams::checkForUpdate() = nullptr;
    UpdateDownloadController::instance().setScreenHooks({});
    AuthGate::setCreatedHook(nullptr);
}

void UpdateWiring::gateCreated(QWidget* gate)
{
    if (!g_installed || g_scheduled)
        return;
    // Set before the timer starts, so a second gate created within the 3 s is turned away above.
    g_scheduled = true;
    TimerSource& timers = g_timers ? *g_timers : TimerSource::qtTimers();
    // Not cancelled when the gate goes: the check looks whether it is still shown.
    timers.start(3s, [guard = QPointer<QWidget>(gate)] { (void)runStartupCheck(guard); });
}

bool UpdateWiring::startupCheckScheduled()
{
    return g_scheduled;
}

void UpdateWiring::resetStartupCheckForTests()
{
    g_scheduled = false;
}
