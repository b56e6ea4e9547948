// Phases that run out, early finishes, and the texts the user reads about them.

#include "focus_log.h"
#include "focus_timer_state.h"

#include "focus/focus_format.h"
#include "models/focus_session.h"
#include "utils/clock.h"

#include <algorithm>

using namespace std::chrono;

namespace {

// Cuts off the odd seconds: 119 seconds give 1, 59 seconds give 0. Callers clamp the result to
// their own lower bound.
int wholeMinutes(FocusTimerState::Duration duration)
{
    return int(duration_cast<minutes>(duration).count());
}

} // namespace

// Ends a focus phase before its time: copies what describes the run, stops it, reports it, then
// builds the message. Gives nullopt, changing nothing, while a phase is settling, outside focus or
// at the start.
QCoro::Task<std::optional<FocusFinish>> FocusTimerState::finishEarly()
{
    if (m_settling || m_phase != FocusPhase::focus || atStart())
        co_return std::nullopt;
    // These copies are taken before the run is stopped and reset below, because the report and the
    // message describe the run as it was.
    const DateTime now = _now();
    const Duration spent = elapsed();
    const FocusMode mode = m_mode;
    const std::optional<FocusTarget> target = m_target;
    // Without a stored start, the start is counted back from now: 20 minutes spent at 10:20 give
    // 10:00.
    const DateTime periodStart = m_startedAt.value_or(now.addMSecs(-spent.count()));

    // The run is stopped in full before the callback is awaited, so no half-ended session is left
    // active while this coroutine is suspended.
    _cancelTicker();
    m_running = false;
    _resetSegment();
    _cancelFinishNotification();
    _cancelLiveNotification();

    int recorded = 0;
    // A shorter run is not reported, and recorded stays 0, which _finishedEarlyMessage() turns
    // into the text for a session not kept. From this limit on, the clamp counts at least 1
    // minute.
    if (spent >= kMinimumRecorded) {
        recorded = std::clamp(wholeMinutes(spent), 1, FocusSession::maxMinutes);
        if (onSessionFinished) {
            // While the callback is suspended, the timer may be destroyed or pass to another
            // owner. The pointer reveals the first and the epoch the second; the callback is
            // copied so that replacing the member meanwhile does not affect the running call.
            QPointer<FocusTimerState> self(this);
            const quint64 epoch = m_ownerEpoch;
            const SessionFinished callback = onSessionFinished;
            const FocusSessionReport report{recorded, periodStart, now, mode, target};
            co_await callback(report);
            // This test must come first, since reading m_ownerEpoch needs a living object.
            if (!self)
                co_return std::nullopt;
            // The session is recorded; the timer now belongs to another owner, whose run stays untouched.
            if (epoch != m_ownerEpoch)
                co_return FocusFinish{_finishedEarlyMessage(mode, recorded, target), recorded, target};
        }
    }
    _persistRun();
    _emit();
    co_return FocusFinish{_finishedEarlyMessage(mode, recorded, target), recorded, target};
}

// Runs the settling with autoContinue on and logs a std::exception instead of passing it on. The
// foreground flag decides both whether the finish is shown and whether the tray notification is
// cancelled. The timer must be alive when this starts, as self is used at once.
QCoro::Task<void> FocusTimerState::_settleDetached(QPointer<FocusTimerState> self, DateTime plannedEnd,
                                                   bool foreground)
{
    try {
        co_await self->_settleFinishedPhase(true, plannedEnd, foreground, foreground);
    } catch (const std::exception& e) {
        qCWarning(lcFocus).noquote() << QStringLiteral("记录到点的专注失败：") + QString::fromUtf8(e.what());
    }
}

// Moves on from a phase that ran out: a break leads to focus, while a focus phase is counted,
// reported and, in pomodoro mode, followed by a break. Times are taken from plannedEnd, not from
// the clock, so settling late does not lengthen the session.
QCoro::Task<void> FocusTimerState::_settleFinishedPhase(bool autoContinue, DateTime plannedEnd, bool showFinish,
                                                        bool cancelTrayNotification)
{
    QPointer<FocusTimerState> self(this);
    const quint64 epoch = m_ownerEpoch;
    // Taken before the first await: until the phase has moved on, no command may start, end or record it
    // a second time.
    m_settling = true;
    // Lowers the flag on each way out, including an exception from the callback; a flag left up
    // would make finishEarly() refuse from then on. After a change of owner the flag is left
    // alone, as it then belongs to the new owner's run.
    struct SettlingGuard {
        QPointer<FocusTimerState> self;
        quint64 epoch;
        ~SettlingGuard()
        {
            if (self && self->m_ownerEpoch == epoch)
                self->m_settling = false;
        }
    } guard{self, epoch};

    if (cancelTrayNotification)
        _cancelFinishNotification();
    const FocusPhase ended = m_phase;
    const std::optional<FocusTarget> target = m_target;
    const FocusMode mode = m_mode;
    const Duration segment = m_segment;
    const DateTime periodStart = m_startedAt.value_or(plannedEnd.addMSecs(-segment.count()));
    m_endAt.reset();

    int recorded = 0;
    if (ended != FocusPhase::focus) {
        // A long break closes the round, so the count and its day start afresh; a short break
        // keeps both.
        if (ended == FocusPhase::longBreak) {
            m_completedInRound = 0;
            m_roundDay.reset();
        }
        m_phase = FocusPhase::focus;
    } else {
        // Unlike finishEarly(), the lower bound is 0: a segment under a minute is not reported,
        // yet in pomodoro mode it still counts towards the round.
        recorded = std::clamp(wholeMinutes(segment), 0, FocusSession::maxMinutes);
        if (mode == FocusMode::pomodoro) {
            // Must run before the increment, or a reset would wipe out the session being counted.
            _resetRoundIfNewDay();
            ++m_completedInRound;
            if (!m_roundDay)
                m_roundDay = _today();
        }
        if (recorded > 0 && onSessionFinished) {
            const SessionFinished callback = onSessionFinished;
            const FocusSessionReport report{recorded, periodStart, plannedEnd, mode, target};
            co_await callback(report);
            // The members may be gone or belong to another run by now, so nothing below may touch
            // them.
            if (!self || epoch != m_ownerEpoch)
                co_return;
        }
        // With a roundLength of 4, counts 1 to 3 lead to a short break and 4 to a long one.
        if (mode == FocusMode::pomodoro)
            m_phase = m_completedInRound < m_config.roundLength ? FocusPhase::shortBreak : FocusPhase::longBreak;
    }
    _resetSegment();
    _cancelLiveNotification();
    // Lowered here rather than left to the guard, so that onPhaseFinished and start() run with the
    // settling already over.
    m_settling = false;

    if (showFinish && onPhaseFinished)
        onPhaseFinished(FocusFinish{_finishMessage(mode, ended, recorded, target), recorded, target});
    // Only the end of a focus phase can start the next phase by itself; after a break the timer
    // waits in focus.
    if (autoContinue && !m_disposed && mode == FocusMode::pomodoro && m_config.autoStartBreak &&
        ended == FocusPhase::focus) {
        start();
        co_return;
    }
    _persistRun();
    _emit();
}

// ---- Texts ----------------------------------------------------------------------------------------------------

QString FocusTimerState::_titleOf(const std::optional<FocusTarget>& target)
{
    return target ? target->title.trimmed() : QString();
}

// Empty for a missing target or a blank title, so callers can join it into a sentence without a
// test.
QString FocusTimerState::_what(const std::optional<FocusTarget>& target)
{
    const QString title = _titleOf(target);
    return title.isEmpty() ? QString() : QStringLiteral("为「") + title + QStringLiteral("」");
}

// Reads m_phase and m_completedInRound as they stand, so it must be called after the session is
// counted and the phase has moved on: m_phase then names the coming break, while ended names what
// ran out.
QString FocusTimerState::_finishMessage(FocusMode mode, FocusPhase ended, int minutes,
                                        const std::optional<FocusTarget>& target) const
{
    if (mode == FocusMode::countdown)
        return QStringLiteral("倒计时结束，") + _what(target) + QStringLiteral("专注了 ") + formatFocusMinutes(minutes);
    if (ended == FocusPhase::longBreak)
        return QStringLiteral("长休结束，新的一轮开始");
    if (ended == FocusPhase::shortBreak)
        return QStringLiteral("短休结束，准备下一个番茄钟");
    const QString title = _titleOf(target);
    const QString which = title.isEmpty() ? QStringLiteral("一个番茄钟")
                                          : QStringLiteral("对「") + title + QStringLiteral("」的一个番茄钟");
    const QString next = m_phase == FocusPhase::longBreak
                             ? QStringLiteral("完成一轮，长休 %1 分钟").arg(m_config.longBreakMinutes)
                             : QStringLiteral("休息 %1 分钟").arg(m_config.shortBreakMinutes);
    return QStringLiteral("完成了") + which + QStringLiteral("（今天第 %1 个），").arg(m_completedInRound) + next;
}

QString FocusTimerState::_finishedEarlyMessage(FocusMode mode, int minutes, const std::optional<FocusTarget>& target)
{
    if (minutes < 1)
        return QStringLiteral("不足 1 分钟，这次没有记下");
    const QString part = _what(target) + QStringLiteral("记下 ") + formatFocusMinutes(minutes);
    switch (mode) {
    case FocusMode::countdown:
        return QStringLiteral("提前完成，") + part;
    case FocusMode::stopwatch:
        return QStringLiteral("正计时结束，") + part;
    case FocusMode::pomodoro:
    case FocusMode::manual:
        break;
    }
    // Matches finishEarly(), which leaves m_completedInRound as it was.
    return QStringLiteral("提前完成，") + part + QStringLiteral("（不算一个完整番茄）");
}
