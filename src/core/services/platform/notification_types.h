#pragma once

#include "utils/date_time.h"

#include <QList>
#include <QString>
#include <optional>

// A button on a reminder: the id the tap reports and the label the user sees.
struct NotificationAction {
    QString id;
    QString label;
    friend bool operator==(const NotificationAction&, const NotificationAction&) = default;
};

// Whether reminders can ring: the service is usable and the two permissions (always granted on the
// desktop).
struct ReminderHealth {
    bool ready = true;
    bool notificationsAllowed = true;
    bool exactRemindersAllowed = true;
    friend bool operator==(const ReminderHealth&, const ReminderHealth&) = default;
};

// One tap or button press as the application sees it: the pressed button's action id (none for the
// notification itself), the notification id when known, and the notification's payload.
struct NotificationResponse {
    std::optional<QString> actionId;
    std::optional<int> notificationId;
    std::optional<QString> payload;
    friend bool operator==(const NotificationResponse&, const NotificationResponse&) = default;
};

enum class RepeatKind { Daily, Weekly, Monthly, Once };

// A button as the facility carries it: its label and the argument text a press reports.
struct ToastButton {
    QString label;
    QString argument;
    friend bool operator==(const ToastButton&, const ToastButton&) = default;
};

// One notification handed to the facility: shown at `at` (an instant), the payload as the argument a
// click on the notification itself reports.
struct PendingNotification {
    int id = 0;
    QString title;
    QString body;
    DateTime at;
    QString launchArgument;
    QList<ToastButton> buttons;
    friend bool operator==(const PendingNotification&, const PendingNotification&) = default;
};
