// The finish notification (a segment's end, or the stopwatch reminder) and the live notification.

#include "focus_timer_state.h"

#include "focus/focus_format.h"
#include "services/platform/notification_service.h"
#include "utils/clock.h"

using namespace std::chrono;

void FocusTimerState::_cancelFinishNotification()
{
    NotificationService::instance()->cancelFocusFinish();
}

void FocusTimerState::_cancelLiveNotification()
{
    NotificationService::instance()->cancelFocusLive();
}

void FocusTimerState::reattachFocusNotification()
{
    if (!m_running)
        return;
    _scheduleNotification();
    _syncLiveNotification();
}

OptDateTime FocusTimerState::_stopwatchRemindAt() const
{
    if (!m_running || !m_resumedAt)
        return std::nullopt;
    // Only running time counts towards the reminder. With 2 hours set, 30 minutes accumulated and
    // a resume at 10:00, it is due at 11:30; once the accumulated time reaches the setting there
    // is none.
    const Duration left = hours(m_config.stopwatchRemindHours) - m_accumulated;
    if (left <= Duration::zero())
        return std::nullopt;
    return m_resumedAt->addMSecs(left.count());
}

void FocusTimerState::_scheduleNotification()
{
    NotificationService* notifications = NotificationService::instance();
    if (m_mode == FocusMode::stopwatch) {
        const OptDateTime remindAt = _stopwatchRemindAt();
        // A restored stopwatch may have passed its reminder while the application was closed.
        // Cancelling also removes a reminder scheduled under an earlier setting.
        if (!remindAt || *remindAt <= _now()) {
            notifications->cancelFocusFinish();
            return;
        }
        const QString title = _titleOf(m_target);
        const int hoursSet = m_config.stopwatchRemindHours;
        // arg() applies only to the last literal, so a title that itself contains %1 is left as it
        // is.
        const QString heading = title.isEmpty()
                                    ? QStringLiteral("正计时已经 %1 小时了").arg(hoursSet)
                                    : QStringLiteral("「") + title + QStringLiteral("」已经计时 %1 小时").arg(hoursSet);
        notifications->scheduleFocusFinish(
            heading, QStringLiteral("还在专注吗？不在的话回来点「结束」，按实际时长记下。"), *remindAt);
        return;
    }
    // Scheduled ahead for the planned end, so the texts are built from the state at scheduling
    // time; whatever changes them must schedule again.
    if (m_endAt)
        notifications->scheduleFocusFinish(_notificationTitle(), _notificationBody(), *m_endAt);
}

QString FocusTimerState::_notificationTitle() const
{
    // Breaks are named before the target is looked at, so a target's title appears only when a
    // focus ends.
    if (m_phase == FocusPhase::longBreak)
        return QStringLiteral("长休结束");
    if (m_phase == FocusPhase::shortBreak)
        return QStringLiteral("短休结束");
    const QString title = _titleOf(m_target);
    const QString what = m_mode == FocusMode::countdown ? QStringLiteral("倒计时结束") : QStringLiteral("专注结束");
    return title.isEmpty() ? what : QStringLiteral("「") + title + QStringLiteral("」") + what;
}

QString FocusTimerState::_notificationBody() const
{
    // Takes the length from m_segment, because the configured one may have changed since the
    // countdown began. Whole minutes only: 90 s gives 1.
    if (m_mode == FocusMode::countdown)
        return QStringLiteral("专注了 ") + formatFocusMinutes(int(duration_cast<minutes>(m_segment).count())) +
               QStringLiteral("，起来活动一下吧。");
    if (m_phase == FocusPhase::longBreak)
        return QStringLiteral("休息够了，开始新的一轮。");
    if (m_phase == FocusPhase::shortBreak)
        return QStringLiteral("回来继续下一个 %1 分钟。").arg(m_config.focusMinutes);
    // The focus now running is not in the count yet, hence the + 1. In a round of 4 with 3
    // completed, 3 + 1 reaches 4 and the text announces the long break; with 2 completed it
    // announces a short one.
    if (m_completedInRound + 1 >= m_config.roundLength)
        return QStringLiteral("完成一轮，去长休 %1 分钟吧。").arg(m_config.longBreakMinutes);
    return QStringLiteral("起身活动 %1 分钟再继续。").arg(m_config.shortBreakMinutes);
}

QString FocusTimerState::_liveTitle() const
{
    // The phase decides first; the mode matters only within a focus, and pomodoro and manual share
    // the general text at the end.
    switch (m_phase) {
    case FocusPhase::longBreak:
        return QStringLiteral("长休息中");
    case FocusPhase::shortBreak:
        return QStringLiteral("短休息中");
    case FocusPhase::focus:
        break;
    }
    switch (m_mode) {
    case FocusMode::stopwatch:
        return QStringLiteral("正计时中");
    case FocusMode::countdown:
        return QStringLiteral("倒计时中");
    case FocusMode::pomodoro:
    case FocusMode::manual:
        break;
    }
    return QStringLiteral("专注中");
}

QString FocusTimerState::_liveBody() const
{
    if (m_phase != FocusPhase::focus)
        return QStringLiteral("休息结束会提醒你");
    const QString title = _titleOf(m_target);
    if (!title.isEmpty())
        return QStringLiteral("正在专注：") + title;
    // Only the pomodoro text promises a break, since a countdown has none. The running stopwatch
    // gets its body from _syncLiveNotification() instead.
    return m_mode == FocusMode::countdown ? QStringLiteral("到点会提醒你") : QStringLiteral("到点会提醒你休息");
}

void FocusTimerState::_syncLiveNotification()
{
    NotificationService* notifications = NotificationService::instance();
    // Callers need not check the setting: with it off, any call here clears the notification.
    if (!m_config.liveNotification) {
        notifications->cancelFocusLive();
        return;
    }
    const QString title = _liveTitle();
    if (m_running && m_mode == FocusMode::stopwatch && m_resumedAt) {
        const QString target = _titleOf(m_target);
        const QString body = target.isEmpty()
                                 ? QStringLiteral("按实际时长记，回到应用点「结束」")
                                 : QStringLiteral("为「") + target + QStringLiteral("」计时，回到应用点「结束」");
        // Moves the start back by the time already accumulated, so that counting up from it gives
        // the total. Resumed at 10:00 with 20 minutes accumulated, it passes 9:40.
        notifications->showFocusLive(title, body, std::nullopt, m_resumedAt->addMSecs(-m_accumulated.count()));
        return;
    }
    if (m_running && m_mode != FocusMode::stopwatch && m_endAt) {
        notifications->showFocusLive(title, _liveBody(), *m_endAt, std::nullopt);
        return;
    }
    // A paused focus keeps its notification, with a fixed text in place of a running time. A
    // paused break does not pass this test and is cancelled below.
    if (!m_running && inFocusSegment()) {
        QString body;
        if (m_mode == FocusMode::stopwatch) {
            body = QStringLiteral("已专注 ") + formatFocusMinutes(int(duration_cast<minutes>(m_accumulated).count()));
        } else {
            const auto left = duration_cast<seconds>(m_remaining).count();
            // 754 s left reads as 12 minutes 34 seconds.
            body = QStringLiteral("还剩 %1 分 %2 秒").arg(left / 60).arg(left % 60);
        }
        notifications->showFocusLive(title + QStringLiteral(" · 已暂停"), body);
        return;
    }
    notifications->cancelFocusLive();
}
