#pragma once

#include "notification_types.h"
#include "packed_notification.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <optional>

// Keeps scheduled notifications in the process and hands each one out when it falls due. Timers run on
// a monotonic clock that stands still while the machine sleeps, while due times are wall-clock instants:
// the scheduler therefore never waits longer than kMaxWaitMs before reading the wall clock again, which
// catches up after a sleep or a clock change by itself.
class NotificationScheduler final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxWaitMs = 30'000;
    // The pending set by id, each kept packed.
    using Set = QHash<int, PackedNotification>;

    explicit NotificationScheduler(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(NotificationScheduler)

    // Replaces a notification with the same id. One already due is handed out on the next turn of the
    // event loop, never from inside this call.
    void add(const PendingNotification& notification);
    // The same as adding each in turn, with one change reported.
    void add(const QList<PendingNotification>& notifications);
    bool remove(int id);
    void clear();
    bool contains(int id) const { return m_pending.contains(id); }
    // In due order (time, then id).
    QList<PendingNotification> pending() const;
    // The pending set as it stands, sharing its data: cheap to take, and safe to read on another thread.
    Set snapshot() const { return m_pending; }
    // A set in due order, as pending() gives it.
    static QList<PendingNotification> inDueOrder(const Set& set);
    // The entries of a set in due order, by pointer into it.
    static QList<const PackedNotification*> dueOrderOf(const Set& set);

    // Hands out everything due by now, then arms the next check.
    void checkDue();
    // The wait of the armed check in milliseconds; -1 when nothing is pending.
    int armedIntervalMs() const;

    // What the stored pending list holds, so that it is written only when the set changed in net (a
    // reminder rebuild cancels everything and schedules the same again). markStored: the current set.
    void markStored();
    // markStored() for a snapshot taken earlier: the set written may be older than the current one.
    void markStored(const Set& written) { m_stored = written; }
    // markStored() when pending() would give exactly `stored`, entry for entry and field for field.
    bool markStoredIfPendingIs(const QList<PendingNotification>& stored);
    void forgetStored();
    // Whether the set is exactly the one marked stored; when it is, the mark takes the current set's
    // copy, so that one copy stays.
    bool matchesStored();
    // Whether the set is exactly `other`, entry for entry and field for field.
    bool matches(const Set& other) const;

signals:
    void due(const PendingNotification& notification);
    // The set of pending notifications changed: added to, removed from or cleared.
    void changed();
    // Notifications that fell due left the set, just before each is handed out.
    void handedOut();

private:
    void insert(const PendingNotification& notification);
    void rearm();

    // One entry of the due order: a pending notification's time and id when it was added.
    struct DueEntry {
        DateTime at;
        int id;
    };
    // Whether the entry still stands for a pending notification (it was not removed, or replaced at
    // another time since).
    bool current(const DueEntry& entry) const;
    // Drops entries from the top of the due order that no longer stand for a notification.
    void dropStaleTops();

    // The texts pending notifications share, kept once.
    NotificationShapes m_shapes;
    Set m_pending;
    // The pending notifications in due order, as a heap with the first due on top, so that a check takes
    // out only what is due and never looks at the rest (tens of thousands wait after a reminder rebuild). A
    // removed or replaced notification leaves its entry, skipped once it comes to the top; the heap is
    // made again from the set when such entries outnumber the rest.
    QList<DueEntry> m_due;
    // Shares m_pending's data until either changes.
    std::optional<Set> m_stored;
    QTimer m_timer;
};
