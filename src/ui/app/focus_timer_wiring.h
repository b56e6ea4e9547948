#pragma once

#include <QCoro/QCoroTask>
#include <functional>

class AppState;
class FocusTimerState;

// How start-up joins the focus timer to the central state: finished periods become focus sessions, the
// timer follows the data owner, and its notifications come back after every full reminder rebuild.
// Loads the timer for the central state's owner; a failing load is logged and the timer stays idle. After a
// rebuild, `beforeReattach` (the check-in reminders) is awaited before the focus notification comes back.
void wireFocusTimer(FocusTimerState& timer, AppState& state, std::function<QCoro::Task<void>()> beforeReattach = {});

// Feeds the platform's application state to the core's lifecycle, once per process.
void feedAppLifecycle();
