#pragma once

#include "notification_types.h"

#include <QString>

// A pending notification as the scheduler keeps it while it waits: the id and time as they are, and every
// text in one shared buffer. A reminder rebuild keeps tens of thousands of these, and a notification's
// own texts (title, body, click argument, buttons) would otherwise be one allocation each. A button
// argument of the form "act:<action>|<id>|<click argument>" (what the service writes) keeps only the
// action. Unpacking gives back exactly the notification packed.
class PackedNotification final {
public:
    PackedNotification() = default;
    explicit PackedNotification(const PendingNotification& notification);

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
    QString m_texts;
};
