#pragma once

#include "models/checkin.h"
#include "utils/date_time.h"

#include <QCoroTask>
#include <QPointer>

class CheckinState;
class QWidget;
struct FocusFinish;

// Tells the user at the bottom of the window that a focus or a break ended. A recorded focus for a goal that
// can still be checked in now offers the check-in for 6 s; its later bars use the window taken at the call,
// so they still appear after the calling screen has gone. The check-in state comes from the root.
void showFocusFinished(QWidget* context, const FocusFinish& finish);

struct FocusFinishedOffer {
    static constexpr int kOfferMs = 6000;

    // Due today, not checked, and its window (at `at`, now when absent) is not still ahead.
    static bool _canCheckNow(const CheckinGoal& goal, const OptDateTime& at = std::nullopt);
    // Checks the goal in and reports through the bars of `host`.
    static QCoro::Task<void> _check(QPointer<QWidget> host, QPointer<CheckinState> checkins, CheckinGoal goal);
};
