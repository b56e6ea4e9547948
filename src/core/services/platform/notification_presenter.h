#pragma once

#include "notification_types.h"
#include "platform_error.h"

#include <QObject>

// Puts notifications on the desktop now and reports what the user does with them, by our own ids.
class NotificationPresenter : public QObject {
    Q_OBJECT
public:
    // The action key a click on the notification itself reports; buttons report their argument.
    static constexpr const char* kDefaultAction = "default";

    using QObject::QObject;

    virtual PlatformError initialize(const QString& appName) = 0;
    // Replaces a notification with the same id that is still shown. Failures arrive through failed().
    virtual void show(const PendingNotification& notification) = 0;
    // The same for a notification the user has met already (another process showed it and withdrew it):
    // shown without a sound.
    virtual void showAgain(const PendingNotification& notification) = 0;
    virtual void close(int id) = 0;
    virtual void closeAll() = 0;
    // closeAll() that is done with before it returns, also for notifications still on their way to the
    // desktop: the process is about to hand what it shows over to another.
    virtual void withdrawAll() = 0;

signals:
    void activated(int id, const QString& actionKey);
    void closed(int id);
    void failed(const QString& error);
};
