#pragma once

#include "placeholder_page.h"
#include "utils/observable.h"

// Tab 3, today, where the shell opens. Until the task screens are built it shows only its title.
class TodayScreen final : public PlaceholderPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayScreen)
public:
    explicit TodayScreen(QWidget* parent = nullptr);

    // Tells the today tab that it was entered.
    static void notifyEntered() { enteredCount().request(); }
    static RequestCounter& enteredCount();
    // Asks the today tab to open its quick add.
    static void requestQuickAdd() { quickAddRequests().request(); }
    static RequestCounter& quickAddRequests();
};
