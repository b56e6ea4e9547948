#pragma once

#include "notification_types.h"
#include "platform_error.h"

#include <QObject>

// The operating system's local-notification facility as the notification service uses it: it keeps
// scheduled notifications, shows each one when it falls due, and reports every click. A click reports
// the clicked element's argument text both as payload and as action id, without a notification id: the
// notification's own launch argument for a click on its body, a button's argument for a button.
class NotificationFacility : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString appName;
        QString appUserModelId;
        QString activatorId;
    };

    static constexpr int kMaxButtons = 5;

    using QObject::QObject;

    virtual PlatformError initialize(const Settings& settings) = 0;
    // Replaces any notification with the same id.
    virtual PlatformError schedule(const PendingNotification& notification) = 0;
    // Removes the notification with this id, pending or shown; an unknown id is not an error. A facility
    // may leave a shown one until the current turn of the event loop ends, and keep it when it is asked for
    // again before then (schedule or keepShown): a rebuild of the reminders cancels all and asks again.
    virtual PlatformError cancel(int id) = 0;
    virtual PlatformError cancelAll() = 0;
    // Whether one is shown under this id (asked before keepShown, which a rebuild would otherwise make for
    // thousands of past reminders).
    virtual bool showing(int /*id*/) const { return false; }
    // A notification asked for again at a time already past, so not scheduled: one still shown under its id
    // stays, with these texts.
    virtual void keepShown(const PendingNotification& /*notification*/) {}
    // The click that started the process, when a notification did.
    virtual std::optional<NotificationResponse> launchDetails() = 0;
    // The program is about to end and changes no reminder any more.
    virtual void handOverAtQuit() {}

signals:
    void responded(const NotificationResponse& raw);
    // A due notification could not be shown.
    void deliveryFailed(const QString& error);
};
