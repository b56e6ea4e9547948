#pragma once

#include "models/focus_config.h"
#include "models/focus_finish.h"
#include "models/focus_target.h"
#include "state/value_save_watch.h"
#include "utils/app_lifecycle.h"
#include "utils/date_time.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class StorageService;
class TimerSource;

// One finished focus period as the timer hands it over to be recorded.
struct FocusSessionReport {
    int minutes = 0; // 1 to 720
    DateTime startedAt;
    DateTime completedAt;
    FocusMode mode = FocusMode::pomodoro;
    std::optional<FocusTarget> target;
};

// The one focus timer of the application: pomodoro rounds with breaks, countdowns and stopwatches, with one
// optional target. It hands every finished focus period to onSessionFinished, reports phases that run out
// in the foreground to onPhaseFinished, keeps its run per data owner across launches and keeps the finish
// and live notifications in step. Every "now" comes from the injectable clock; it ticks once a second
// through its timer source while running. Screens read it and call its operations; changed() follows
// every change.
//
// The implementation is split: focus_timer_state.cpp (operations and ticking), focus_timer_state_settle.cpp
// (phases that run out, early finishes, their texts), focus_timer_state_persistence.cpp (load, owners,
// saved runs), focus_timer_state_notifications.cpp (finish and live notifications).
class FocusTimerState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusTimerState)
public:
    using Duration = std::chrono::milliseconds;
    using SessionFinished = std::function<QCoro::Task<void>(FocusSessionReport)>;
    using PhaseFinished = std::function<void(const FocusFinish&)>;

    static constexpr std::chrono::seconds kTickInterval{1};
    // An early finish under this records nothing.
    static constexpr std::chrono::seconds kMinimumRecorded{60};

    // The storage handle is not owned and must outlive the timer. Without timers, Qt's timers.
    explicit FocusTimerState(StorageService& storage, TimerSource* timers = nullptr, QObject* parent = nullptr);
    ~FocusTimerState() override;

    // ---- Fields the screens read ------------------------------------------------------------------------
    const FocusConfig& config() const { return m_config; }
    FocusMode mode() const { return m_mode; }
    FocusPhase phase() const { return m_phase; }
    bool running() const { return m_running; }
    const OptDateTime& endAt() const { return m_endAt; }
    Duration remaining() const { return m_remaining; }
    Duration segment() const { return m_segment; }
    Duration accumulated() const { return m_accumulated; }
    const OptDateTime& resumedAt() const { return m_resumedAt; }
    const OptDateTime& startedAt() const { return m_startedAt; }
    int completedInRound() const { return m_completedInRound; }
    const std::optional<QDate>& roundDay() const { return m_roundDay; }
    const std::optional<FocusTarget>& target() const { return m_target; }
    const QString& ownerId() const { return m_ownerId; }
    bool foreground() const { return m_foreground; }
    bool disposed() const { return m_disposed; }
    // A phase that ran out is being recorded; the timer takes no commands meanwhile.
    bool settling() const { return m_settling; }

    // ---- Derived values -----------------------------------------------------------------------------------
    // Idle: nothing started in the current segment. Never while running.
    bool atStart() const;
    // A focus runs or is paused.
    bool inFocusSegment() const;
    Duration elapsed() const;
    // 0 to 1; for the stopwatch the position within the current hour.
    double progress() const;
    // The configured length of the current segment, which a running segment may not have.
    Duration phaseDuration() const;
    std::optional<QString> itemId() const;

    // ---- Callbacks ----------------------------------------------------------------------------------------
    SessionFinished onSessionFinished; // awaited
    PhaseFinished onPhaseFinished;     // not awaited; only while in the foreground
    // Where the run is saved (start-up: the central state's watch of failed saves).
    ValueSaveWatch watchSave;

    // ---- Operations ---------------------------------------------------------------------------------------
    // Start or resume; nothing while running or settling.
    void start();
    void pause();
    // Back to the full segment of the same phase; round and target stay.
    void reset();
    // Only in a break: to an idle focus; a skipped long break starts a new round.
    void skipBreak();
    // Ends a running or paused focus; records it from 60 s on. None outside a focus segment or while settling.
    QCoro::Task<std::optional<FocusFinish>> finishEarly();
    // Only at the start of a segment (the current mode is always accepted); never manual.
    bool setMode(FocusMode mode);
    void updateConfig(const FocusConfig& config);
    void setFocusTarget(const std::optional<FocusTarget>& target);
    // No id (or an empty one) clears the target.
    void setFocusItem(const std::optional<QString>& id, const QString& title = {});
    // Drops an item target the test no longer accepts, unless its focus runs or is paused.
    void clearFocusItemIfGone(const std::function<bool(const QString& itemId)>& stillValid);
    void didChangeAppLifecycleState(AppLifecycleState state);
    void dispose();

    // ---- Persistence and notifications ----------------------------------------------------------------------
    // Once at start-up: reads the settings and restores the owner's saved run. Does not notify.
    QCoro::Task<void> load(QString ownerId);
    // Queues a switch to another data owner behind earlier ones; completes when this one is done.
    QCoro::Task<void> bindOwner(QString ownerId);
    // After a rebuild that cancelled every notification: schedules the running timer's ones again.
    void reattachFocusNotification();

    static QString _normalizeOwner(const QString& ownerId);

signals:
    void changed();
    // One owner switch finished (the chain of switches waits on it).
    void ownerSwitchDone();

private:
    // Operations and ticking
    void _emit();
    void _resetSegment();
    void _resetRoundIfNewDay();
    void _startTicker();
    void _cancelTicker();
    void _tick();
    DateTime _now() const;
    QDate _today() const;
    Duration _timeLeft() const;

    // Settling and texts
    QCoro::Task<void> _settleFinishedPhase(bool autoContinue, DateTime plannedEnd, bool showFinish,
                                           bool cancelTrayNotification = false);
    static QCoro::Task<void> _settleDetached(QPointer<FocusTimerState> self, DateTime plannedEnd, bool foreground);
    QString _finishMessage(FocusMode mode, FocusPhase ended, int minutes, const std::optional<FocusTarget>& target) const;
    static QString _finishedEarlyMessage(FocusMode mode, int minutes, const std::optional<FocusTarget>& target);
    static QString _what(const std::optional<FocusTarget>& target);
    static QString _titleOf(const std::optional<FocusTarget>& target);

    // Persistence
    void _persistRun();
    void _writeRun();
    QCoro::Task<void> _restoreRun();
    QCoro::Task<void> _switchOwner(QString ownerId);
    void _toInitialState();

    // Notifications
    void _scheduleNotification();
    OptDateTime _stopwatchRemindAt() const;
    QString _notificationTitle() const;
    QString _notificationBody() const;
    void _syncLiveNotification();
    QString _liveTitle() const;
    QString _liveBody() const;
    void _cancelFinishNotification();
    void _cancelLiveNotification();

    StorageService& m_storage;
    TimerSource& m_timers;

    FocusConfig m_config;
    FocusMode m_mode = FocusMode::pomodoro;
    FocusPhase m_phase = FocusPhase::focus;
    bool m_running = false;
    OptDateTime m_endAt;
    Duration m_segment{0};
    Duration m_remaining{0};
    Duration m_accumulated{0};
    OptDateTime m_resumedAt;
    OptDateTime m_startedAt;
    int m_completedInRound = 0;
    std::optional<QDate> m_roundDay;
    std::optional<FocusTarget> m_target;
    int m_tickerId = 0;
    bool m_foreground = true;
    bool m_disposed = false;
    bool m_settling = false;
    QString m_ownerId;
    // Moves at every owner switch, so work that awaited across one knows its owner is gone.
    quint64 m_ownerEpoch = 0;
    // Owner switches run in ticket order, one after another.
    quint64 m_switchTicketsIssued = 0;
    quint64 m_switchTicketsDone = 0;
    QMetaObject::Connection m_lifecycleConnection;
};
