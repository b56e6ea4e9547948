#pragma once

#include "update_info.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class PrefsStore;
class TimerSource;
enum class AppLifecycleState;

enum class UpdateDownloadPhase { idle, downloading, ready, failed, installing, done };

// Drives one self-update from the offer to the restart and keeps what the update dialog shows. One per
// process (`instance`); it follows the application's lifecycle to resume and to ask at the right time.
class UpdateDownloadController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateDownloadController)

public:
    using Progress = std::function<void(qint64 received, qint64 expected)>;
    struct Operations {
        std::function<QCoro::Task<QString>(UpdateInfo, Progress)> download;
        std::function<QString(const QString& file)> install;
        std::function<bool(const QString& file, const QString& sha256)> verify;
    };
    // What the controller asks of the screens; the update dialog's module fills these in.
    struct ScreenHooks {
        std::function<bool()> hasCurrentScreen;
        std::function<void(const QString& message)> showRetryBar;
        std::function<QCoro::Task<bool>(const UpdateInfo& info)> confirmInstall;
    };

    static constexpr const char* kTaskKey = "update_task_v1";

    UpdateDownloadController(Operations operations, PrefsStore& prefs, QObject* parent = nullptr);
    ~UpdateDownloadController() override;

    // The process's controller over the real download, installer and preferences.
    static UpdateDownloadController& instance();

    void setScreenHooks(ScreenHooks hooks) { m_hooks = std::move(hooks); }
    // What ends the process after a started installation (QCoreApplication::exit(0) unless replaced).
    void setExit(std::function<void()> exit) { m_exit = std::move(exit); }
    void setTimers(TimerSource* timers) { m_timers = timers; }

    UpdateDownloadPhase phase() const { return m_phase; }
    const std::optional<UpdateInfo>& info() const { return m_info; }
    double progress() const { return m_progress; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& file() const { return m_file; }
    bool backgrounded() const { return m_backgrounded; }
    bool retryable() const { return m_retryable; }
    bool pendingInstall() const { return m_pendingInstall; }
    bool foreground() const { return m_foreground; }
    bool restored() const { return m_restored; }
    // Whether the controller works on the entry of this build.
    bool handles(qint64 build) const { return m_info && m_info->build == build; }

    QCoro::Task<void> start(UpdateInfo info, bool keepBackgrounded = false);
    QCoro::Task<void> install(bool fromBackground = false);
    void retry();
    void moveToBackground();
    void restore();

    // The lifecycle as the application reports it.
    void onLifecycle(AppLifecycleState state);

signals:
    void changed();

private:
    void fail(const QString& message, bool retryable);
    void storeTask();
    void removeTask();
    QCoro::Task<bool> confirm(const UpdateInfo& info);

    Operations m_ops;
    PrefsStore& m_prefs;
    ScreenHooks m_hooks;
    std::function<void()> m_exit;
    TimerSource* m_timers = nullptr;

    UpdateDownloadPhase m_phase = UpdateDownloadPhase::idle;
    std::optional<UpdateInfo> m_info;
    double m_progress = 0;
    std::optional<QString> m_error;
    std::optional<QString> m_file;
    bool m_backgrounded = false;
    bool m_retryable = false;
    bool m_installing = false;
    bool m_pendingInstall = false;
    bool m_foreground = true;
    bool m_restored = false;
};
