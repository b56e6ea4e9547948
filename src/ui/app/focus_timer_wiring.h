#pragma once

#include <QCoro/QCoroTask>

class AppState;
class FocusTimerState;

// How start-up joins the focus timer to the central state: finished periods become focus sessions, the
// timer follows the data owner, and its notifications come back after every full reminder rebuild.
// Loads the timer for the central state's owner; a failing load is logged and the timer stays idle.
void wireFocusTimer(FocusTimerState& timer, AppState& state);

// Feeds the platform's application state to the core's lifecycle, once per process.
void feedAppLifecycle();
