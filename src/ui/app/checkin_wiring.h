#pragma once

#include <QCoro/QCoroTask>
#include <functional>

class AppState;
class CheckinState;
class HomeShell;

// How start-up joins the check-ins to the central state: a changed day start is the central state's
// logical-day change (listeners told, wish plans and every reminder rebuilt).
void wireCheckins(CheckinState& checkins, AppState& state);

// The check-in reminders' rebuild, for the hook that runs after every full rebuild by the central state;
// nothing once the check-in state is gone.
std::function<QCoro::Task<void>()> checkinReminderRebuild(CheckinState& checkins);

// The home shell's check-in tab: its badge counts unseen partner check-ins plus pending nudges; entering the
// tab refreshes quietly (once the list was loaded) and marks the page seen, leaving it drops the banners.
void attachCheckinsToShell(HomeShell& shell, CheckinState& checkins);
