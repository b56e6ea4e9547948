/*
 * Builds the titled placeholder page and keeps two separate process-wide request counters, each
 * created on first call and never deleted.
 */
#include "today_screen.h"

TodayScreen::TodayScreen(QWidget* parent) : PlaceholderPage(QStringLiteral("今日"), PageFlavor::today, parent) {}

RequestCounter& TodayScreen::enteredCount()
{
    static auto* const counter = new RequestCounter;
    return *counter;
}

RequestCounter& TodayScreen::quickAddRequests()
{
    static auto* const counter = new RequestCounter;
    return *counter;
}
