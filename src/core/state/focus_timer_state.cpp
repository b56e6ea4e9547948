/*
 * Runs the timer from stored moments instead of counted ticks: m_endAt for segments that count
 * down, m_resumedAt plus m_accumulated for the stopwatch. start() sets the moment that fits the
 * mode, pause() folds it back into m_remaining or m_accumulated, and _tick() compares it with the
 * clock and hands a segment that has run out to settling. Operations change these fields before
 * they save the run, update the notifications and emit changed(), since those steps read them.
 * Mode and phase must be set before _resetSegment(), which takes the segment's length from both.
 */
#include "focus_timer_state.h"

#include "models/record_limits.h"
#include "services/storage/storage_keys.h"
#include "services/storage/storage_service.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <algorithm>

using namespace std::chrono;

FocusTimerState::FocusTimerState(StorageService& storage, TimerSource* timers, QObject* parent)
    : QObject(parent), m_storage(storage), m_timers(timers ? *timers : TimerSource::qtTimers()),
      m_ownerId(StorageKeys::localOwner)
{
    // Gives the default configuration's length; without it the segment would be zero long until
    // load().
    _resetSegment();
}

FocusTimerState::~FocusTimerState()
{
    // The ticker's callback holds a bare this, so it must not outlive the object.
    _cancelTicker();
}

// ---- Derived values ---------------------------------------------------------------------------------------

bool FocusTimerState::atStart() const
{
    if (m_running)
        return false;
    if (m_mode == FocusMode::stopwatch)
        return m_accumulated == Duration::zero();
    return m_remaining == m_segment;
}

bool FocusTimerState::inFocusSegment() const
{
    return m_phase == FocusPhase::focus && !atStart();
}

FocusTimerState::Duration FocusTimerState::elapsed() const
{
    if (m_mode == FocusMode::stopwatch) {
        // The clock can be set back while the stopwatch runs; the clamp keeps that from eating
        // into the time already accumulated.
        if (m_running && m_resumedAt)
            return m_accumulated + std::max(Duration::zero(), Duration(m_resumedAt->msecsTo(_now())));
        return m_accumulated;
    }
    return std::max(Duration::zero(), m_segment - _timeLeft());
}

double FocusTimerState::progress() const
{
    if (m_mode == FocusMode::stopwatch) {
        const auto secs = duration_cast<seconds>(elapsed()).count();
        // 4500 s on the stopwatch is 900 s into its second hour, so 0.25.
        return double(secs % 3600) / 3600.0;
    }
    const auto segmentSecs = duration_cast<seconds>(m_segment).count();
    if (segmentSecs < 1)
        return 0.0;
    // Uses m_remaining as the last tick left it, unlike elapsed(), which asks the clock. With 1125
    // s left of 1500 s the result is 0.25.
    const auto remainingSecs = duration_cast<seconds>(m_remaining).count();
    return std::clamp(1.0 - double(remainingSecs) / double(segmentSecs), 0.0, 1.0);
}

FocusTimerState::Duration FocusTimerState::phaseDuration() const
{
    return m_config.segmentOf(m_mode, m_phase);
}

std::optional<QString> FocusTimerState::itemId() const
{
    if (m_target && m_target->kind == FocusTargetKind::item)
        return m_target->id;
    return std::nullopt;
}

FocusTimerState::Duration FocusTimerState::_timeLeft() const
{
    if (m_running && m_endAt)
        return std::max(Duration::zero(), Duration(_now().msecsTo(*m_endAt)));
    return m_remaining;
}

DateTime FocusTimerState::_now() const
{
    return clockNow();
}

QDate FocusTimerState::_today() const
{
    return clockNow().date();
}

// ---- Operations ---------------------------------------------------------------------------------------------

void FocusTimerState::start()
{
    if (m_running || m_settling)
        return;
    _resetRoundIfNewDay();
    if (m_mode != FocusMode::stopwatch && m_remaining <= Duration::zero())
        _resetSegment();
    const DateTime now = _now();
    // A resume keeps the first start, so m_startedAt marks the beginning of the whole focus;
    // breaks leave it empty.
    if (m_phase == FocusPhase::focus && !m_startedAt)
        m_startedAt = now;
    if (m_mode == FocusMode::stopwatch)
        m_resumedAt = now;
    else
        m_endAt = now.addMSecs(m_remaining.count());
    // Must come before the notification calls: the stopwatch reminder and the live notification
    // are worked out only for a running timer.
    m_running = true;
    _startTicker();
    _persistRun();
    _emit();
    _scheduleNotification();
    _syncLiveNotification();
}

void FocusTimerState::pause()
{
    if (!m_running)
        return;
    // A segment that already ran out but was not ticked yet is settled, not paused at zero and lost.
    if (m_mode != FocusMode::stopwatch && m_endAt && *m_endAt <= _now()) {
        _tick();
        return;
    }
    _cancelTicker();
    if (m_mode == FocusMode::stopwatch) {
        // elapsed() needs m_running and m_resumedAt as they were, so both are cleared after it.
        m_accumulated = elapsed();
        m_resumedAt.reset();
    } else if (m_endAt) {
        // Read from the clock again, because m_remaining can be as old as the last tick.
        m_remaining = std::max(Duration::zero(), Duration(_now().msecsTo(*m_endAt)));
        m_endAt.reset();
    }
    m_running = false;
    _cancelFinishNotification();
    _syncLiveNotification();
    _persistRun();
    _emit();
}

void FocusTimerState::reset()
{
    if (m_settling)
        return;
    _cancelTicker();
    m_running = false;
    _resetSegment();
    _cancelFinishNotification();
    _cancelLiveNotification();
    _persistRun();
    _emit();
}

void FocusTimerState::skipBreak()
{
    if (m_settling || m_phase == FocusPhase::focus)
        return;
    _cancelTicker();
    m_running = false;
    if (m_phase == FocusPhase::longBreak)
        m_completedInRound = 0;
    m_phase = FocusPhase::focus;
    _resetSegment();
    _cancelFinishNotification();
    _cancelLiveNotification();
    _persistRun();
    _emit();
}

bool FocusTimerState::setMode(FocusMode mode)
{
    if (m_settling || mode == FocusMode::manual)
        return false;
    if (mode == m_mode)
        return true;
    if (!atStart())
        return false;
    // Leaving a long break by changing the mode closes the round, just as skipBreak() does.
    if (m_phase == FocusPhase::longBreak)
        m_completedInRound = 0;
    m_mode = mode;
    m_phase = FocusPhase::focus;
    _resetSegment();
    _cancelFinishNotification();
    _cancelLiveNotification();
    _persistRun();
    _emit();
    return true;
}

void FocusTimerState::updateConfig(const FocusConfig& config)
{
    // Asked before m_config changes: only an idle segment takes the new length, while a running or
    // paused one keeps the length it began with.
    const bool wasAtStart = atStart();
    const bool remindChanged = config.stopwatchRemindHours != m_config.stopwatchRemindHours;
    const bool liveChanged = config.liveNotification != m_config.liveNotification;
    m_config = config;
    if (wasAtStart)
        _resetSegment();
    // A shorter round can already be full: with 3 focuses completed and the length cut from 4 to
    // 3, the count goes back to 0.
    if (m_completedInRound >= m_config.roundLength)
        m_completedInRound = 0;
    // The callback writes m_config as it is when it runs, and does nothing once the timer is
    // destroyed.
    saveWatched(watchSave, QStringLiteral("focusConfig"), [self = QPointer<FocusTimerState>(this)] {
        if (self)
            self->m_storage.saveFocusConfig(self->m_config);
    });
    _persistRun();
    _emit();
    if (m_running && m_mode == FocusMode::stopwatch && remindChanged)
        _scheduleNotification();
    if (liveChanged) {
        if (!m_config.liveNotification)
            _cancelLiveNotification();
        else if (m_running)
            _syncLiveNotification();
    }
}

void FocusTimerState::setFocusTarget(const std::optional<FocusTarget>& target)
{
    if (target == m_target)
        return;
    m_target = target;
    _persistRun();
    _emit();
    // The pending notifications carry the target's title, so a running timer has to issue them
    // again.
    if (m_running) {
        _scheduleNotification();
        _syncLiveNotification();
    }
}

void FocusTimerState::setFocusItem(const std::optional<QString>& id, const QString& title)
{
    if (!id || id->isEmpty()) {
        setFocusTarget(std::nullopt);
        return;
    }
    setFocusTarget(FocusTarget(FocusTargetKind::item, *id, RecordLimits::copiedTitle(title)));
}

void FocusTimerState::clearFocusItemIfGone(const std::function<bool(const QString&)>& stillValid)
{
    if (!m_target || m_target->kind != FocusTargetKind::item || inFocusSegment())
        return;
    // An empty test counts as a rejection; calling it would throw.
    if (!stillValid || !stillValid(m_target->id))
        setFocusTarget(std::nullopt);
}

void FocusTimerState::didChangeAppLifecycleState(AppLifecycleState state)
{
    // Set before the tick, because a segment that ran out in the background is settled here with
    // the new foreground value.
    m_foreground = state == AppLifecycleState::resumed;
    if (m_foreground && m_running)
        _tick();
}

void FocusTimerState::dispose()
{
    m_disposed = true;
    _cancelTicker();
    disconnect(m_lifecycleConnection);
    // Drops every receiver of changed(), whoever connected it.
    disconnect(this, &FocusTimerState::changed, nullptr, nullptr);
}

// ---- Segments, rounds and ticking ---------------------------------------------------------------------------

void FocusTimerState::_emit()
{
    if (!m_disposed)
        emit changed();
}

void FocusTimerState::_resetSegment()
{
    // Leaves mode, phase, round and target alone. Clearing both moments makes the timer idle,
    // provided the caller has stopped it.
    m_segment = m_config.segmentOf(m_mode, m_phase);
    m_remaining = m_segment;
    m_endAt.reset();
    m_resumedAt.reset();
    m_startedAt.reset();
    m_accumulated = Duration::zero();
}

void FocusTimerState::_resetRoundIfNewDay()
{
    // Two focuses completed yesterday do not count towards today's round; without a stored day the
    // count stays.
    if (m_roundDay && *m_roundDay != _today()) {
        m_completedInRound = 0;
        m_roundDay.reset();
    }
}

void FocusTimerState::_startTicker()
{
    _cancelTicker();
    // Re-armed before _tick() runs, so that a tick that ends the segment can cancel the new timer.
    // The other way round, the ticker would go on after the end.
    m_tickerId = m_timers.start(kTickInterval, [this] {
        m_tickerId = 0;
        _startTicker();
        _tick();
    });
}

void FocusTimerState::_cancelTicker()
{
    if (m_tickerId != 0)
        m_timers.cancel(m_tickerId);
    m_tickerId = 0;
}

void FocusTimerState::_tick()
{
    // Nothing to update: elapsed() works from the clock, so screens only need the signal to read
    // it again.
    if (m_mode == FocusMode::stopwatch) {
        _emit();
        return;
    }
    if (!m_endAt)
        return;
    const Duration left(_now().msecsTo(*m_endAt));
    if (left <= Duration::zero()) {
        _cancelTicker();
        m_running = false;
        m_remaining = Duration::zero();
        // Passes the planned end, not the current time: a tick that comes ten minutes late after
        // sleep still settles the phase at the moment it was due.
        _settleDetached(this, *m_endAt, m_foreground);
        return;
    }
    m_remaining = left;
    _emit();
}
