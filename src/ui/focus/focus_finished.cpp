/*
 * Announces a finished focus or break in a bar on the context's window. If the focus was recorded
 * for a goal that can be checked in at that moment, the bar carries an action that runs _check(),
 * which awaits the check-in and reports the outcome in a second bar. Any other finish gets a plain
 * success bar.
 */
#include "focus_finished.h"

#include "app/app_objects.h"
#include "kit/pages/app_feedback.h"
#include "models/focus_finish.h"
#include "services/checkin_exception.h"
#include "state/checkin_state.h"

#include <QWidget>

void showFocusFinished(QWidget* context, const FocusFinish& finish)
{
    if (!context)
        return;
    const QPointer<QWidget> host(context->window());
    const QPointer<CheckinState> checkins(appObjects().checkinState);
    if (finish.minutes > 0 && finish.target && finish.target->kind == FocusTargetKind::checkin && checkins) {
        const std::optional<CheckinGoal> goal = checkins->goalById(finish.target->id);
        if (goal && FocusFinishedOffer::_canCheckNow(*goal)) {
            InfoBarOptions options;
            options.durationMs = FocusFinishedOffer::kOfferMs;
            options.actionLabel = QStringLiteral("打卡");
            // The action may run after this function has returned, so it owns a copy of the goal
            // and holds the window and the state only weakly.
            options.onAction = [host, checkins, g = *goal] { (void)FocusFinishedOffer::_check(host, checkins, g); };
            showInfoBar(host, finish.message + QStringLiteral("。顺手给「") + goal->title + QStringLiteral("」打个卡？"),
                        options);
            return;
        }
    }
    showSuccessBar(host, finish.message);
}

bool FocusFinishedOffer::_canCheckNow(const CheckinGoal& goal, const OptDateTime& at)
{
    // Only notYet is refused, so a goal whose window has passed still qualifies.
    return goal.scheduledToday && !goal.checkedToday && goal.windowState(at) != CheckinWindowState::notYet;
}

QCoro::Task<void> FocusFinishedOffer::_check(QPointer<QWidget> host, QPointer<CheckinState> checkins, CheckinGoal goal)
{
    if (!checkins)
        co_return;
    try {
        const CheckinGoal checked = co_await checkins->check(goal.id);
        // The window may have gone during the wait; the check-in is already done then, and only
        // the report is dropped.
        if (!host)
            co_return;
        // The state may also have been destroyed while waiting, hence the second test.
        if (checkins && checkins->isPendingSync(goal.id)) {
            showSuccessBar(host, QStringLiteral("没网，「") + checked.title +
                                     QStringLiteral("」的打卡已记在本机，联网后自动补上"));
            co_return;
        }
        showSuccessBar(host, QStringLiteral("「") + checked.title + QStringLiteral("」") +
                                 (checked.checkedLate ? QStringLiteral("已补打") : QStringLiteral("已打卡")) +
                                 QStringLiteral("，连续 ") + QString::number(checked.streak) + QStringLiteral(" 天"));
    } catch (const CheckinException& refused) {
        if (host)
            showWarningBar(host, refused.message());
    } catch (...) {
        if (host)
            showErrorBar(host, QStringLiteral("打卡失败"), std::current_exception());
    }
}
