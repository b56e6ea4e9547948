#pragma once

#include "prefs_store.h"
#include "services/platform/notification_scheduler.h"
#include "services/platform/notification_types.h"

#include <QByteArrayView>

// The notifications still to be shown, kept as JSON text in the preferences so that a restart re-arms
// them.
class PendingNotificationStore final {
public:
    static constexpr const char* kKey = "notifications_pending_v1";
    // The reminders the program withdrew from the desktop as it quit, in the same form, for the reminder
    // agent to show again.
    static constexpr const char* kHandedOverKey = "notifications_handed_over_v1";

    explicit PendingNotificationStore(PrefsStore& prefs);

    // Unreadable text gives an empty list and unreadable entries are skipped: a bad value never stops
    // the service. A list the store could not give back also loads as empty, and stays stored: the next
    // save adds the stored entries it does not name once the store gives them again, and saves nothing
    // while it cannot.
    QList<PendingNotification> load();
    // False when the store could not keep it.
    bool save(const QList<PendingNotification>& notifications);
    // save() of a list already encoded with encodeUtf8 (elsewhere, off the GUI thread); `empty` when the list
    // was. Only while the stored list was read: otherwise save() must merge what it could not read.
    bool saveEncoded(const QByteArray& utf8, bool empty);
    bool mergesOnSave() const { return m_notRead; }
    // saveEncoded() as a write that runs on another thread (see PrefsStore::utf8TextWriter), given the text
    // or none for an empty list; empty when the store cannot write it there, or must merge on save. When it
    // succeeded, notedWrittenElsewhere() with the same on this thread.
    PrefsStore::Utf8TextWriter writerElsewhere() const;
    void notedWrittenElsewhere(const std::optional<QByteArray>& utf8);
    // Forgets which list is stored (a write failed, or was made elsewhere and not yet heard of).
    void forgetLastList() { m_lastListRevision.reset(); }
    // Once a write made elsewhere has ended: what the store held meanwhile goes to the file (logged when it
    // cannot; the next write tries again).
    void flushHeldWrites();
    // Whether the stored value is still exactly what save() would write for the list load() gave or save()
    // was last given: known when load() found the text in the written form (or nothing stored) or save()
    // wrote that list as given, and only while the store has counted no write of the key since.
    bool holdsLastList() const;

    // No program shows more at once: a longer list was not written by one, and only its latest entries
    // are taken.
    static constexpr qsizetype kMaxHandedOver = 100;

    // The list the program handed over to the agent (kept as the program shows and withdraws them, so
    // that a crash hands them over too), at most kMaxHandedOver of its latest; empty when there is none or
    // it cannot be read.
    QList<PendingNotification> loadHandedOver() const;
    // Writes it (an empty list removes it); false when it is not in the file: the store could not keep it, or
    // holds it (or other writes) while a job of its own writes the file.
    bool saveHandedOver(const QList<PendingNotification>& notifications);

    // Tells one hand-over list from another, in a few printable bytes.
    static QByteArray digest(const QList<PendingNotification>& notifications);

    static QString encode(const QList<PendingNotification>& notifications);
    // encode() as UTF-8, written straight out without a JSON object per notification: the same bytes.
    static QByteArray encodeUtf8(const QList<PendingNotification>& notifications);
    // The same for a scheduler's set, in due order, unpacking one notification at a time.
    static QByteArray encodeUtf8(const NotificationScheduler::Set& set);
    static QList<PendingNotification> decode(const QString& text);
    // readWrittenForm() when it takes the text, else decodeAsJson(): the same list either way.
    static QList<PendingNotification> decodeUtf8(const QByteArray& utf8);
    // Reads exactly the text encodeUtf8() writes for a list (each string, number and time spelled as it
    // writes them, nothing between the tokens), straight from the bytes; nothing for any other text.
    static std::optional<QList<PendingNotification>> readWrittenForm(QByteArrayView utf8);
    // The general reader: the text parsed by QJsonDocument, each entry judged on its own.
    static QList<PendingNotification> decodeAsJson(const QByteArray& utf8);

private:
    void noteStoredRevision();

    PrefsStore& m_prefs;
    bool m_notRead = false;
    // The key's write count when it was last known to hold the last list's written form.
    std::optional<quint64> m_lastListRevision;
};
