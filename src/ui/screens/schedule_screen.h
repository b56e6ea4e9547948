#pragma once

#include "placeholder_page.h"
#include "utils/date_time.h"
#include "utils/observable.h"

#include <QDate>
#include <optional>

// Tab 2, the calendar. Until the task screens are built it shows only its title.
class ScheduleScreen final : public PlaceholderPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduleScreen)
public:
    explicit ScheduleScreen(QWidget* parent = nullptr);

    // Asks the schedule tab to open its quick add.
    static void requestQuickAdd() { quickAddRequests().request(); }
    static RequestCounter& quickAddRequests();
    // Asks the schedule tab to show the calendar date of the moment (its time of day is dropped).
    static QDate requestDay(const DateTime& when);
    static Observable<std::optional<QDate>>& requestedDay();
};
