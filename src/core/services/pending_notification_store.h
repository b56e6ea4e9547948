#pragma once

#include "notification_types.h"
#include "platform_prefs.h"

// The notifications still to be shown, kept as JSON text in the preferences so that a restart re-arms
// them.
class PendingNotificationStore final {
public:
    static constexpr const char* kKey = "notifications_pending_v1";

    explicit PendingNotificationStore(PlatformPrefs& prefs);

    // Unreadable text gives an empty list and unreadable entries are skipped: a bad value never stops
    // the service.
    QList<PendingNotification> load() const;
    bool save(const QList<PendingNotification>& notifications);

    static QString encode(const QList<PendingNotification>& notifications);
    static QList<PendingNotification> decode(const QString& text);

private:
    PlatformPrefs& m_prefs;
};
