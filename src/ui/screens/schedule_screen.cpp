/*
 * Builds the titled placeholder page and keeps two process-wide channels, a quick-add counter and
 * a requested day, each created on first call and never deleted.
 */
#include "schedule_screen.h"

ScheduleScreen::ScheduleScreen(QWidget* parent) : PlaceholderPage(QStringLiteral("排期"), PageFlavor::schedule, parent)
{
}

RequestCounter& ScheduleScreen::quickAddRequests()
{
    static auto* const counter = new RequestCounter;
    return *counter;
}

QDate ScheduleScreen::requestDay(const DateTime& when)
{
    const QDate day = when.date();
    requestedDay().set(day);
    return day;
}

Observable<std::optional<QDate>>& ScheduleScreen::requestedDay()
{
    static auto* const day = new Observable<std::optional<QDate>>;
    return *day;
}
