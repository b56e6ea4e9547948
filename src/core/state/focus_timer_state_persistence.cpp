// Loading, owner switches and the saved run of each data owner.

#include "focus_log.h"
#include "focus_timer_state.h"

#include "models/focus_run.h"
#include "services/storage/storage_keys.h"
#include "services/storage/storage_service.h"
#include "utils/clock.h"

#include <QCoro/QCoroSignal>
#include <algorithm>

using namespace std::chrono;

QString FocusTimerState::_normalizeOwner(const QString& ownerId)
{
    // Trimmed so that an id with stray spaces compares equal to the current owner and does not
    // cause a switch.
    const QString trimmed = ownerId.trimmed();
    return trimmed.isEmpty() ? StorageKeys::localOwner : trimmed;
}

QCoro::Task<void> FocusTimerState::load(QString ownerId)
{
    m_ownerId = _normalizeOwner(ownerId);
    // The configuration must be there before _resetSegment() and _restoreRun(), which both take
    // segment lengths from it.
    m_config = m_storage.loadFocusConfig();
    _resetSegment();
    // Keeps a repeated load() from connecting twice and ticking twice on each resume.
    disconnect(m_lifecycleConnection);
    m_lifecycleConnection = connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this,
                                    &FocusTimerState::didChangeAppLifecycleState);
    co_await _restoreRun();
}

QCoro::Task<void> FocusTimerState::bindOwner(QString ownerId)
{
    QPointer<FocusTimerState> self(this);
    // Taken before the first await, so tickets follow the order of the calls.
    const quint64 ticket = ++m_switchTicketsIssued;
    // Ticket 3 waits until two switches are done. The signal wakes all waiting calls at once, so
    // each one checks the count again and only the next in line goes on.
    while (m_switchTicketsDone + 1 < ticket) {
        auto previousDone = qCoro(this, &FocusTimerState::ownerSwitchDone);
        co_await previousDone;
        if (!self)
            co_return;
    }
    co_await _switchOwner(ownerId);
    if (!self)
        co_return;
    // Counted before the signal, because the woken calls read the count. A switch that changed
    // nothing or failed counts too; otherwise the later ones would wait forever.
    ++m_switchTicketsDone;
    emit ownerSwitchDone();
}

QCoro::Task<void> FocusTimerState::_switchOwner(QString ownerId)
{
    const QString owner = _normalizeOwner(ownerId);
    if (m_disposed || owner == m_ownerId)
        co_return;
    QPointer<FocusTimerState> self(this);
    try {
        _cancelTicker();
        _cancelFinishNotification();
        _cancelLiveNotification();
        m_ownerId = owner;
        // Settling work of the former owner may still be awaiting; m_settling is cleared below so
        // that it does not block the new owner's timer.
        ++m_ownerEpoch;
        m_settling = false;
        // Nothing is saved here, so clearing the fields does not overwrite a stored run.
        _toInitialState();
        co_await _restoreRun();
        if (!self)
            co_return;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCWarning(lcFocus).noquote() << QStringLiteral("切换专注计时的归属失败：") + QString::fromUtf8(e.what());
    }
    // Also reached after a failure: the fields already belong to the new owner, and screens must
    // not go on showing the old run.
    _emit();
}

void FocusTimerState::_toInitialState()
{
    m_mode = FocusMode::pomodoro;
    m_phase = FocusPhase::focus;
    m_running = false;
    m_completedInRound = 0;
    m_roundDay.reset();
    m_target.reset();
    _resetSegment();
}

void FocusTimerState::_persistRun()
{
    // The callback writes the state and owner current when it runs, not those at the time of this
    // call.
    saveWatched(watchSave, QStringLiteral("focusRun"), [self = QPointer<FocusTimerState>(this)] {
        if (self)
            self->_writeRun();
    });
}

void FocusTimerState::_writeRun()
{
    // An untouched default timer is stored as no run at all. A chosen target, a begun round or
    // another mode is enough to keep one.
    if (atStart() && m_completedInRound == 0 && !m_target && m_mode == FocusMode::pomodoro &&
        m_phase == FocusPhase::focus) {
        m_storage.saveFocusRun(std::nullopt, m_ownerId);
        return;
    }
    FocusRun run;
    run.mode = m_mode;
    run.phase = m_phase;
    run.running = m_running;
    run.endAt = m_endAt;
    // Parts of a second are cut off: 1499.7 s is saved as 1499.
    run.remaining = duration_cast<seconds>(m_remaining);
    if (m_segment >= seconds(1))
        run.segment = duration_cast<seconds>(m_segment);
    run.completedInRound = m_completedInRound;
    run.roundDay = m_roundDay;
    run.startedAt = m_startedAt;
    run.elapsed = duration_cast<seconds>(m_accumulated);
    run.resumedAt = m_resumedAt;
    run.target = m_target;
    m_storage.saveFocusRun(run, m_ownerId);
}

QCoro::Task<void> FocusTimerState::_restoreRun()
{
    // Restoring for any other owner drops the local owner's saved run, so a later return to local
    // does not bring it back.
    if (m_ownerId != StorageKeys::localOwner) {
        saveWatched(watchSave, QStringLiteral("focusRunLocal"), [self = QPointer<FocusTimerState>(this)] {
            if (self)
                self->m_storage.saveFocusRun(std::nullopt, StorageKeys::localOwner);
        });
    }
    const std::optional<FocusRun> run = m_storage.loadFocusRun(m_ownerId);
    if (!run)
        co_return;

    m_mode = run->mode;
    // Only pomodoro has breaks; a break saved with another mode is read as a focus.
    m_phase = run->mode == FocusMode::pomodoro ? run->phase : FocusPhase::focus;
    m_completedInRound = run->completedInRound;
    m_roundDay = run->roundDay;
    m_target = run->target;
    _resetRoundIfNewDay();
    // Comes before the saved times are copied in, because it clears them.
    _resetSegment();
    m_startedAt = run->startedAt;
    const DateTime now = _now();

    if (m_mode == FocusMode::stopwatch) {
        m_accumulated = run->elapsed;
        // The time the application was closed counts: the stopwatch goes on from its last resume.
        if (run->running && run->resumedAt && *run->resumedAt <= now) {
            // A saved resume later than now fails the test above, and the stopwatch comes back
            // paused with its saved time.
            m_resumedAt = run->resumedAt;
            m_running = true;
            _startTicker();
            _scheduleNotification();
            _syncLiveNotification();
        } else {
            m_running = false;
        }
        if (atStart())
            m_startedAt.reset();
        co_return;
    }

    Duration remaining = run->remaining;
    if (remaining <= Duration::zero())
        remaining = m_segment;
    // A run saved without a length gets the longer of the configured length and the time left: 25
    // minutes configured and 30 left give 30. The time left therefore never exceeds the segment.
    const Duration segment = run->segment ? Duration(*run->segment) : std::max(m_segment, remaining);
    m_segment = segment;
    m_remaining = std::min(segment, remaining);

    if (run->running && run->endAt) {
        if (*run->endAt > now) {
            m_endAt = run->endAt;
            m_running = true;
            // The saved time left dates from the last save, so it is worked out again from the
            // planned end.
            m_remaining = Duration(now.msecsTo(*m_endAt));
            _startTicker();
            _scheduleNotification();
            _syncLiveNotification();
            co_return;
        }
        // It ran out while the application was closed: recorded at its planned end, the next phase waits.
        m_running = false;
        m_remaining = Duration::zero();
        const DateTime plannedEnd = *run->endAt;
        co_await _settleFinishedPhase(false, plannedEnd, false);
        co_return;
    }
    m_running = false;
    // With the full segment left, nothing has begun, and an old start time would be kept by the
    // next start().
    if (atStart())
        m_startedAt.reset();
}
