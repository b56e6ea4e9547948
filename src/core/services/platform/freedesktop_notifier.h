#pragma once

#include "notification_presenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QVariantMap>

// Shows notifications through the desktop's notification server (org.freedesktop.Notifications on the
// session bus), one button per action, and maps the server's ids back to ours.
class FreedesktopNotifier final : public NotificationPresenter {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FreedesktopNotifier)

    PlatformError initialize(const QString& appName) override;
    void show(const PendingNotification& notification) override;
    void showAgain(const PendingNotification& notification) override;
    void close(int id) override;
    void closeAll() override;
    void withdrawAll() override;

private slots:
    void onActionInvoked(uint serverId, const QString& actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    void notify(const PendingNotification& notification, const QVariantMap& hints);
    void closeOnServer(uint serverId);

    QDBusConnection m_bus;
    QString m_appName;
    bool m_initialized = false;
    // Until the server says otherwise, assume it reads the body as markup (most do).
    bool m_bodyMarkup = true;
    QHash<uint, int> m_idByServerId;
    QHash<int, uint> m_serverIdById;
    // The newest show per id the server has not answered yet: a reply to an older one, or to one closed
    // meanwhile, is stale. Only what is on its way is kept, so a close of everything costs what is shown.
    QHash<int, quint64> m_inFlight;
    quint64 m_requestCounter = 0;
};
