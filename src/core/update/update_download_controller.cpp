/*
 * Takes one package from download through installation to the end of the process, with the real
 * work done by three injected operations. start() awaits the download, then goes on to install()
 * in the foreground or leaves a pending mark that onLifecycle() picks up on return. Failures pass
 * through fail(), and what it leaves behind decides whether retry() downloads again or only
 * installs. Coroutines may outlive the controller, so they hold a QPointer and test it after
 * waiting.
 */
#include "update_download_controller.h"

#include "services/storage/ordered_json.h"
#include "services/storage/prefs_store.h"
#include "update_build.h"
#include "update_exception.h"
#include "update_service.h"
#include "utils/app_lifecycle.h"
#include "utils/error_text.h"
#include "utils/timer_source.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>

using namespace std::chrono_literals;

// The foreground flag is read from the current state here, because the signal reports only later
// changes.
UpdateDownloadController::UpdateDownloadController(Operations operations, PrefsStore& prefs, QObject* parent)
    : QObject(parent), m_ops(std::move(operations)), m_prefs(prefs),
      m_exit([] { QCoreApplication::exit(0); }),
      m_foreground(AppLifecycle::instance().state() == AppLifecycleState::resumed)
{
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this,
            [this](AppLifecycleState state) { onLifecycle(state); });
}

UpdateDownloadController::~UpdateDownloadController() = default;

UpdateDownloadController& UpdateDownloadController::instance()
{
    // Built on the first call and never deleted, so no destructor runs during static teardown.
    static auto* const controller = new UpdateDownloadController(
        Operations{
            [](UpdateInfo info, Progress progress) {
                UpdateDownloadOptions options;
                options.progress = std::move(progress);
                return UpdateService::download(std::move(info), std::move(options));
            },
            [](const QString& file) { return UpdateService::install(file); },
            [](const QString& file, const QString& sha256) { return UpdateService::verifyFile(file, sha256); },
        },
        PrefsStore::instance());
    return *controller;
}

QCoro::Task<void> UpdateDownloadController::start(UpdateInfo info, bool keepBackgrounded)
{
    const qint64 build = info.build;
    // A repeated call for the build already at work, or already downloaded, changes nothing. A
    // failed phase passes both guards and starts afresh.
    if (handles(build) && (m_phase == UpdateDownloadPhase::downloading || m_phase == UpdateDownloadPhase::installing))
        co_return;
    if (handles(build) && m_phase == UpdateDownloadPhase::ready && m_file)
        co_return;
    m_info = info;
    if (!keepBackgrounded)
        m_backgrounded = false;
    m_progress = 0;
    m_error.reset();
    m_file.reset();
    m_retryable = false;
    m_phase = UpdateDownloadPhase::downloading;
    emit changed();

    QPointer<UpdateDownloadController> self(this);
    // Reports that arrive after the phase moved on or another build took over are ignored, as is
    // an unknown total, which would divide by zero. 30 of 120 bytes gives 0.25; 130 of 120 is held
    // at 1.0.
    Progress progress = [self, build](qint64 received, qint64 expected) {
        if (!self || self->m_phase != UpdateDownloadPhase::downloading || !self->handles(build) || expected <= 0)
            return;
        self->m_progress = std::clamp(double(received) / double(expected), 0.0, 1.0);
        emit self->changed();
    };
    // The outcome is kept in these three variables so that one check after the wait decides for
    // success and failure alike whether it still counts.
    std::optional<QString> file;
    std::optional<UpdateException> refusal;
    std::exception_ptr other;
    try {
        QCoro::Task<QString> download = m_ops.download(info, progress);
        file = co_await std::move(download);
    } catch (const UpdateException& error) {
        refusal = error;
    } catch (...) {
        other = std::current_exception();
    }
    // self comes first: if the controller is gone, handles() would read a destroyed object.
    if (!self || !handles(build))
        co_return; // another build took over meanwhile: this result is dropped
    if (refusal) {
        fail(refusal->message(), refusal->retryable());
        co_return;
    }
    if (other) {
        qDebug().noquote() << QStringLiteral("更新下载失败：") + friendlyError(other);
        fail(QStringLiteral("更新没有成功，") + friendlyError(other), true);
        co_return;
    }
    m_file = file;
    m_phase = UpdateDownloadPhase::ready;
    emit changed();
    storeTask();
    // A download the user moved to the background asks before installing; one watched to its end
    // does not. Without the foreground nothing is installed yet.
    if (m_foreground) {
        QCoro::Task<void> installing = install(m_backgrounded);
        co_await std::move(installing);
    } else {
        m_pendingInstall = true;
    }
}

QCoro::Task<void> UpdateDownloadController::install(bool fromBackground)
{
    // m_installing stays set while the question is open, so a second call cannot start another
    // installation.
    if (!m_file || !m_info || m_installing || m_phase == UpdateDownloadPhase::installing)
        co_return;
    m_installing = true;
    m_phase = UpdateDownloadPhase::installing;
    m_error.reset();
    emit changed();
    QPointer<UpdateDownloadController> self(this);
    // A copy, because start() may replace m_info while confirm() waits.
    const UpdateInfo info = *m_info;

    // The file may have lain on disk for a while, so its hash is checked right before use. On a
    // mismatch m_file is cleared, which makes retry() download again.
    if (!m_ops.verify(*m_file, info.sha256)) {
        m_file.reset();
        m_pendingInstall = false;
        removeTask();
        m_installing = false;
        fail(QStringLiteral("安装包已不在或已损坏，请重新下载"), false);
        co_return;
    }
    if (fromBackground) {
        const bool yes = co_await confirm(info);
        if (!self)
            co_return;
        // A refusal keeps the file and any pending mark, so a later return to the foreground can
        // ask again.
        if (!yes) {
            m_installing = false;
            m_phase = UpdateDownloadPhase::ready;
            emit changed();
            co_return;
        }
    }
    m_pendingInstall = false;
    try {
        const QString result = m_ops.install(*m_file);
        if (result == QLatin1String("ok")) {
            m_phase = UpdateDownloadPhase::done;
            emit changed();
            // The script waits for this process; end it once the dialog has shown that it restarts.
            TimerSource& timers = m_timers ? *m_timers : TimerSource::qtTimers();
            timers.start(600ms, [self] {
                if (self && self->m_exit)
                    self->m_exit();
            });
            m_installing = false;
            co_return;
        }
        m_installing = false;
        fail(QStringLiteral("安装没有成功，请重试"), false);
    } catch (const UpdateException& error) {
        m_installing = false;
        fail(error.message(), error.retryable());
    } catch (...) {
        const std::exception_ptr other = std::current_exception();
        qDebug().noquote() << QStringLiteral("安装更新失败：") + friendlyError(other);
        m_installing = false;
        fail(QStringLiteral("安装没有成功，") + friendlyError(other), false);
    }
}

QCoro::Task<bool> UpdateDownloadController::confirm(const UpdateInfo& info)
{
    // With no screen to ask on, the answer counts as yes.
    if (!m_hooks.hasCurrentScreen || !m_hooks.hasCurrentScreen() || !m_hooks.confirmInstall)
        co_return true;
    QCoro::Task<bool> asking = m_hooks.confirmInstall(info);
    const bool answer = co_await std::move(asking);
    co_return answer;
}

void UpdateDownloadController::retry()
{
    if (!m_info)
        return;
    // After a failed installation the file is still there and is installed again; after a failed
    // download there is none, so start() runs. Dropping the returned task is fine, since QCoro
    // tasks start at once and run on without it.
    if (!m_file || (m_phase != UpdateDownloadPhase::ready && m_phase != UpdateDownloadPhase::failed))
        (void)start(*m_info, m_backgrounded);
    else
        (void)install(false);
}

void UpdateDownloadController::moveToBackground()
{
    m_backgrounded = true;
    emit changed();
}

void UpdateDownloadController::restore()
{
    m_restored = true;
}

// Acts only on the step from background to foreground; repeated resumed reports do nothing. A
// waiting package is installed after a question, while a failed download restarts by itself only
// if it was retryable and backgrounded.
void UpdateDownloadController::onLifecycle(AppLifecycleState state)
{
    const bool was = m_foreground;
    m_foreground = state == AppLifecycleState::resumed;
    if (was || !m_foreground)
        return;
    if (m_pendingInstall && m_phase == UpdateDownloadPhase::ready) {
        (void)install(true);
    } else if (m_phase == UpdateDownloadPhase::failed && m_retryable && m_backgrounded && m_info) {
        (void)start(*m_info, true);
    }
}

// All fields are set before changed() is emitted, so listeners read a consistent state. The retry
// bar appears only for a backgrounded update.
void UpdateDownloadController::fail(const QString& message, bool retryable)
{
    m_phase = UpdateDownloadPhase::failed;
    m_error = message;
    m_retryable = retryable;
    emit changed();
    if (m_backgrounded && m_hooks.hasCurrentScreen && m_hooks.hasCurrentScreen() && m_hooks.showRetryBar)
        m_hooks.showRetryBar(message);
}

void UpdateDownloadController::storeTask()
{
    const QString info = m_info ? m_info->toJson() : QStringLiteral("null");
    const QString package = m_file ? compactJsonText(*m_file) : QStringLiteral("null");
    // Both values go into one arg() call, which substitutes in a single pass: a "%2" inside the
    // release notes stays as it is, where chained calls would replace it.
    const QString text = QStringLiteral("{\"info\":%1,\"dmId\":null,\"dmPath\":null,\"package\":%2}").arg(info, package);
    // A failed save is only logged, so the update itself carries on.
    try {
        m_prefs.setText(QString::fromLatin1(kTaskKey), text);
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("更新任务保存失败：") + QString::fromUtf8(error.what());
    }
}

void UpdateDownloadController::removeTask()
{
    try {
        m_prefs.remove(QString::fromLatin1(kTaskKey));
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("更新任务删除失败：") + QString::fromUtf8(error.what());
    }
}
