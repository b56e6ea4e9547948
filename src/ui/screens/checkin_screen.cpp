/*
 * Builds the check-in placeholder and holds a pending join code and a request counter, each
 * created on first use and never deleted.
 */
#include "checkin_screen.h"

CheckinScreen::CheckinScreen(QWidget* parent) : PlaceholderPage(QStringLiteral("打卡"), PageFlavor::checkin, parent) {}

Observable<std::optional<QString>>& CheckinScreen::pendingJoinCode()
{
    static auto* const code = new Observable<std::optional<QString>>;
    return *code;
}

RequestCounter& CheckinScreen::clipboardJoinChecks()
{
    static auto* const counter = new RequestCounter;
    return *counter;
}
