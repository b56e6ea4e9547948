#pragma once

#include "notification_types.h"

#include <QMultiHash>

class NotificationShape;
struct NotificationShapeView;
struct PackedNotificationTexts;

// The texts that many pending notifications have in common, each kept once: the title, the sentence
// around a quoted title in the body, the kind of click argument ("item:"), the button labels and
// actions. A reminder rebuild makes tens of thousands of notifications out of a handful of these.
// Used on one thread; the shapes it hands out may be read and released on any.
class NotificationShapes final {
public:
    NotificationShapes() = default;
    ~NotificationShapes();
    Q_DISABLE_COPY_MOVE(NotificationShapes)

    qsizetype size() const { return m_shapes.size(); }

private:
    friend class PackedNotification;
    // The kept shape with the texts viewed, made and kept if there is none; with a reference for the caller.
    NotificationShape* intern(const NotificationShapeView& view);
    // Lets go of the shapes nothing else holds.
    void prune();

    QMultiHash<size_t, NotificationShape*> m_shapes;
    // The shapes found last, by hash: a rebuild makes notifications of a few shapes in turn.
    static constexpr size_t kRecentSlots = 64;
    NotificationShape* m_recent[kRecentSlots] = {};
    qsizetype m_pruneAt = 64;
};

// A pending notification as the scheduler keeps it while it waits: the id and time as they are, the
// texts it shares with others by reference, and its own texts (the quoted title in the body, what follows
// the click argument's kind, any button argument of another form) in one small block, each text as
// Latin-1, UTF-8 or UTF-16, whichever is shortest, an item id as its 16 bytes. A button argument of the
// form "act:<action>|<id>|<click argument>" (what the service writes) keeps only the action. Copies share
// the block. Unpacking gives back exactly the notification packed.
class PackedNotification final {
public:
    PackedNotification() = default;
    // Shares texts with what `shapes` keeps; with none, the notification keeps its own.
    explicit PackedNotification(const PendingNotification& notification, NotificationShapes* shapes = nullptr);
    PackedNotification(const PackedNotification& other);
    PackedNotification(PackedNotification&& other) noexcept;
    PackedNotification& operator=(const PackedNotification& other);
    PackedNotification& operator=(PackedNotification&& other) noexcept;
    ~PackedNotification();

    PendingNotification unpacked() const;
    // The same into a notification kept for it, reusing its texts' buffers: unpacking a whole set one
    // after another allocates only for texts longer than any before.
    void unpackInto(PendingNotification& out) const;

    int id() const { return m_id; }
    const DateTime& at() const { return m_at; }

    // Field for field as the stored text tells them apart: the time by its milliseconds and microseconds
    // (equality of DateTime saturates far from the epoch).
    bool sameAs(const PackedNotification& other) const;
    // Due first: by time, then id.
    static bool dueBefore(const PackedNotification& a, const PackedNotification& b)
    {
        return a.m_at != b.m_at ? a.m_at < b.m_at : a.m_id < b.m_id;
    }

private:
    int m_id = 0;
    DateTime m_at;
    PackedNotificationTexts* m_texts = nullptr;
};
