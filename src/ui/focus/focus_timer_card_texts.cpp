/*
 * Turns timer state and configuration into the wording, preset minutes and accent colour that the
 * timer views show. The functions are static and keep nothing between calls, so the panel uses
 * them without a card; accent also reads the current theme. Several of them sort out states by
 * early returns, such as running, then at the start, then paused, so the order of the tests
 * carries meaning.
 */
#include "focus_timer_card.h"

#include "focus/focus_format.h"
#include "state/focus_timer_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QColor>
#include <algorithm>

namespace {

QString targetTitle(const FocusTimerState& timer)
{
    return timer.target() ? timer.target()->title : QString();
}

} // namespace

// Three cases by progress. With a roundLength of 4, 0 gives the general rule, 1 says that 3 more
// are needed, and 4 or above says that the round is done.
QString FocusTimerCard::roundText(const FocusConfig& config, int completed)
{
    const int rounds = config.roundLength;
    const int longBreak = config.longBreakMinutes;
    // %1 appears twice in the text; the first arg call fills both places.
    if (completed < 1)
        return QStringLiteral("%1 个番茄一轮，做完第 %1 个休息 %2 分钟").arg(rounds).arg(longBreak);
    if (completed < rounds)
        return QStringLiteral("今天第 %1 个 · 再做 %2 个就到长休息").arg(completed).arg(rounds - completed);
    return QStringLiteral("今天第 %1 个 · 这一轮做完了，休息 %2 分钟").arg(completed).arg(longBreak);
}

QString FocusTimerCard::modeHint(FocusMode mode, const FocusConfig& config)
{
    switch (mode) {
    case FocusMode::countdown:
        return QStringLiteral("到点提醒，不带休息和轮次");
    case FocusMode::stopwatch:
        return QStringLiteral("不限时长，按实际时长记；满 %1 小时会提醒你").arg(config.stopwatchRemindHours);
    // These modes have no hint; for pomodoro the panel shows roundText in its place.
    case FocusMode::pomodoro:
    case FocusMode::manual:
        break;
    }
    return {};
}

QString FocusTimerCard::modeName(FocusMode mode)
{
    switch (mode) {
    case FocusMode::pomodoro:
        return QStringLiteral("番茄钟");
    case FocusMode::countdown:
        return QStringLiteral("倒计时");
    case FocusMode::stopwatch:
        return QStringLiteral("正计时");
    case FocusMode::manual:
        return QStringLiteral("补录");
    }
    return {};
}

QString FocusTimerCard::phaseName(FocusPhase phase)
{
    switch (phase) {
    case FocusPhase::focus:
        return QStringLiteral("专注");
    case FocusPhase::shortBreak:
        return QStringLiteral("短休息");
    case FocusPhase::longBreak:
        return QStringLiteral("长休息");
    }
    return {};
}

QString FocusTimerCard::_timeText(const FocusTimerState& timer)
{
    // A stopwatch has no end to count down to, so it shows elapsed time; the other modes show what
    // remains.
    if (timer.mode() == FocusMode::stopwatch)
        return formatFocusClock(timer.elapsed(), true);
    return formatFocusClock(timer.remaining());
}

QString FocusTimerCard::_barLabel(const FocusTimerState& timer)
{
    const bool focus = timer.phase() == FocusPhase::focus;
    const bool hasTarget = timer.target().has_value();
    const QString title = targetTitle(timer);
    // Early returns split three states: running, at the start, and what is left, paused. The
    // target's title is left out in a running or unstarted break, but a paused break shows it.
    if (timer.running()) {
        if (!focus)
            return phaseName(timer.phase()) + QStringLiteral("中");
        QString label = timer.mode() == FocusMode::pomodoro ? QStringLiteral("专注中")
                                                            : modeName(timer.mode()) + QStringLiteral("中");
        if (hasTarget)
            label += QStringLiteral(" · ") + title;
        return label;
    }
    if (timer.atStart()) {
        if (!focus) {
            const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(timer.phaseDuration()).count();
            return phaseName(timer.phase()) + QStringLiteral(" · %1 分钟").arg(minutes);
        }
        switch (timer.mode()) {
        case FocusMode::countdown:
            return hasTarget ? QStringLiteral("倒计时 · ") + title
                             : QStringLiteral("倒计时 · %1 分钟").arg(timer.config().countdownMinutes);
        case FocusMode::stopwatch:
            return hasTarget ? QStringLiteral("正计时 · ") + title : QStringLiteral("正计时 · 不限时长");
        case FocusMode::pomodoro:
        case FocusMode::manual:
            break;
        }
        return hasTarget ? QStringLiteral("专注 · ") + title
                         : QStringLiteral("专注番茄钟 · %1 分钟").arg(timer.config().focusMinutes);
    }
    if (hasTarget)
        return QStringLiteral("已暂停 · ") + title;
    if (timer.mode() == FocusMode::countdown || timer.mode() == FocusMode::stopwatch)
        return QStringLiteral("已暂停 · ") + modeName(timer.mode());
    return QStringLiteral("已暂停 · ") + phaseName(timer.phase());
}

QString FocusTimerCard::_startTooltip(const FocusTimerState& timer)
{
    if (timer.running())
        return QStringLiteral("暂停");
    if (!timer.atStart())
        return QStringLiteral("继续");
    if (timer.mode() != FocusMode::pomodoro)
        return QStringLiteral("开始计时");
    return QStringLiteral("开始") + phaseName(timer.phase());
}

QString FocusTimerCard::_cardTitle(const FocusTimerState& timer)
{
    // The phase goes first: in a break its name is the title, whatever the mode.
    if (timer.phase() != FocusPhase::focus)
        return phaseName(timer.phase());
    if (timer.mode() == FocusMode::countdown)
        return QStringLiteral("倒计时");
    if (timer.mode() == FocusMode::stopwatch)
        return QStringLiteral("正计时");
    return QStringLiteral("专注番茄钟");
}

QString FocusTimerCard::_dialCaption(const FocusTimerState& timer)
{
    switch (timer.mode()) {
    case FocusMode::pomodoro:
        // The one in hand isn't counted yet, hence the + 1. With a roundLength of 4, 3 completed
        // gives 4 >= 4 and the caption; 2 gives 3 and none.
        if (timer.phase() == FocusPhase::focus && timer.completedInRound() + 1 >= timer.config().roundLength)
            return QStringLiteral("本轮最后一个");
        return {};
    case FocusMode::countdown:
        return timer.atStart() ? QString() : QStringLiteral("剩余");
    case FocusMode::stopwatch:
        return timer.atStart() ? QStringLiteral("按实际时长记") : QStringLiteral("已专注");
    case FocusMode::manual:
        break;
    }
    return {};
}

QList<int> FocusTimerCard::_presetMinutes(int configured)
{
    QList<int> minutes{15, 30, 45, 60, 90};
    // The check keeps the list free of duplicates: 30 leaves the five as they are, 25 yields 15,
    // 25, 30, 45, 60, 90.
    if (!minutes.contains(configured)) {
        minutes.append(configured);
        std::sort(minutes.begin(), minutes.end());
    }
    return minutes;
}

std::optional<QString> FocusTimerCard::_reminderProblem(const std::optional<ReminderHealth>& health,
                                                        const std::optional<QString>& lastError)
{
    // No health check yet means no warning, even with an error present. A service that isn't ready
    // outranks a single error, since then no reminder of this run will sound.
    if (!health)
        return std::nullopt;
    if (!health->ready)
        return QStringLiteral("提醒服务启动失败，本次运行内的提醒不会响");
    if (lastError)
        return QStringLiteral("有提醒没能设置成功");
    return std::nullopt;
}

QColor FocusTimerCard::accent(const FocusTimerState& timer)
{
    // Read from the current theme on every call, so views must ask again after a theme change.
    const AppThemeData& theme = currentTheme();
    return timer.phase() == FocusPhase::focus ? theme.scheme.primary : AppSemanticColors::of(theme).success;
}
