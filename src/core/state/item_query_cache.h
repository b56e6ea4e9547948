#pragma once

#include "models/item.h"

#include <QList>
#include <optional>

// The sorted results of the unscheduled and finished-top-level queries, worked out once per change of the
// item list instead of on every redraw. The cache shares the list it was built from, so any later write to
// the state's list detaches it and the next call sees a different list and rebuilds: no change can be
// missed. A change of the local time zone rebuilds too (wall-clock keys of UTC times move with it).
class ItemQueryCache final {
public:
    struct Finished {
        const Item* item;
        qint64 lastKey; // the latest finish of the item and its descendants, as an instant
        bool open;      // a descendant is still open
    };

    // Open, unscheduled, visible items with no visible child: by quadrant, deadline (none last), order.
    const QList<const Item*>& unscheduled(const QList<Item>& items);
    // Visible, done top-level items, latest finished first (ties keep list order).
    const QList<Finished>& finishedTopLevel(const QList<Item>& items);
    // Lets go of the list it holds (the state calls this after a change, so the old copy is freed at once).
    void release();

private:
    void follow(const QList<Item>& items);

    QList<Item> m_source;
    quint64 m_zone = 0;
    std::optional<QList<const Item*>> m_unscheduled;
    std::optional<QList<Finished>> m_finished;
};
