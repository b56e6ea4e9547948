#pragma once

#include "services/platform/notification_presenter.h"

// A presenter that records what would have appeared on the desktop.
class FakeNotificationPresenter final : public NotificationPresenter {
    Q_OBJECT
public:
    using NotificationPresenter::NotificationPresenter;

    PlatformError initialize(const QString& appName) override
    {
        this->appName = appName;
        return initError;
    }
    void show(const PendingNotification& notification) override { shown.append(notification); }
    void showAgain(const PendingNotification& notification) override { shownAgain.append(notification); }
    void close(int id) override { closedIds.append(id); }
    void closeAll() override { ++closeAllCalls; }
    void withdrawAll() override
    {
        ++withdrawAllCalls;
        if (withdrawAllCounter)
            ++*withdrawAllCounter;
    }

    // Acts as the user pressing a button (or the notification itself, with kDefaultAction).
    void press(int id, const QString& actionKey) { emit activated(id, actionKey); }
    void dismiss(int id) { emit closed(id); }

    PlatformError initError;
    QString appName;
    QList<PendingNotification> shown;
    QList<PendingNotification> shownAgain;
    QList<int> closedIds;
    int closeAllCalls = 0;
    int withdrawAllCalls = 0;
    // Counted here too when set: for a presenter that goes with its owner.
    int* withdrawAllCounter = nullptr;
};
