#pragma once

#include "placeholder_page.h"
#include "utils/observable.h"

// Tab 0, the to-do tab. Until the task screens are built it shows only its title.
class CaptureScreen final : public PlaceholderPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureScreen)
public:
    explicit CaptureScreen(QWidget* parent = nullptr);

    // Asks the to-do tab to focus its quick-capture field.
    static void requestQuickAddFocus() { quickAddFocusRequests().request(); }
    static RequestCounter& quickAddFocusRequests();
};
