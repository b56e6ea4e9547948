#pragma once

#include "notification_types.h"
#include "prefs_store.h"

// The notifications still to be shown, kept as JSON text in the preferences so that a restart re-arms
// them.
class PendingNotificationStore final {
public:
    static constexpr const char* kKey = "notifications_pending_v1";

    explicit PendingNotificationStore(PrefsStore& prefs);

    // Unreadable text gives an empty list and unreadable entries are skipped: a bad value never stops
    // the service. A list the store could not give back also loads as empty, and stays stored: the next
    // save adds the stored entries it does not name once the store gives them again, and saves nothing
    // while it cannot.
    QList<PendingNotification> load();
    // False when the store could not keep it.
    bool save(const QList<PendingNotification>& notifications);

    static QString encode(const QList<PendingNotification>& notifications);
    // encode() as UTF-8, written straight out without a JSON object per notification: the same bytes.
    static QByteArray encodeUtf8(const QList<PendingNotification>& notifications);
    static QList<PendingNotification> decode(const QString& text);
    static QList<PendingNotification> decodeUtf8(const QByteArray& utf8);

private:
    PrefsStore& m_prefs;
    bool m_notRead = false;
};
