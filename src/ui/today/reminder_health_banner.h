#pragma once

#include "services/platform/notification_types.h"
#include "warning_card.h"

#include <optional>

// Warns on the Today tab when reminders will not ring: the notification service failed to start, or a
// reminder could not be scheduled. Closing it hides every banner until the program restarts.
class ReminderHealthBanner final : public WarningCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderHealthBanner)
public:
    explicit ReminderHealthBanner(QWidget* parent = nullptr);

    // Asks the notification service again (also done whenever the application comes to the front).
    void check();
    static bool dismissedForThisRun();

private:
    void refresh();

    std::optional<ReminderHealth> m_health;
};
