/*
 * Answers two sorted queries from results built on demand and kept until the list or the local
 * zone changes. Both queries first call follow(), which drops old results when the source differs,
 * and then build only the result asked for. The results hold pointers into the cache's own copy of
 * the list, so copy and results are released together, and callers must not keep the pointers past
 * that.
 */
#include "item_query_cache.h"

#include "state/text_key.h"
#include "utils/date_time.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

bool isVisible(const Item& item)
{
    return !item.deletedAt.has_value();
}

bool isOpen(const Item& item)
{
    return item.status != ItemStatus::done;
}

// Works in two passes, because a child may stand before or after its parent in the list: the first
// collects every id that has a visible child, the second picks the rows.
QList<const Item*> buildUnscheduled(const QList<Item>& items)
{
    QSet<TextKey> parents;
    for (const Item& item : items) {
        if (isVisible(item) && item.parentId)
            parents.insert(TextKey{*item.parentId});
    }
    // Holds the sort keys, so each deadline is converted once rather than at every comparison.
    struct Row {
        const Item* item;
        int quadrant;
        qint64 deadline;
        int order;
    };
    QList<Row> rows;
    for (const Item& item : items) {
        if (!isVisible(item) || !isOpen(item) || item.scheduledAt || parents.contains(TextKey{item.id}))
            continue;
        // A missing or null deadline gets the largest key and so sorts after real ones within its
        // quadrant.
        const bool hasDeadline = item.deadline && !item.deadline->isNull();
        rows.append({&item, int(item.quadrant),
                     hasDeadline ? wallClockKey(*item.deadline) : std::numeric_limits<qint64>::max(), item.order});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.quadrant != b.quadrant)
            return a.quadrant < b.quadrant;
        if (a.deadline != b.deadline)
            return a.deadline < b.deadline;
        return a.order < b.order;
    });
    QList<const Item*> out;
    out.reserve(rows.size());
    for (const Row& row : std::as_const(rows))
        out.append(row.item);
    return out;
}

QList<ItemQueryCache::Finished> buildFinishedTopLevel(const QList<Item>& items)
{
    // Deleted items are left out, so the walk below does not reach anything through a deleted
    // child.
    QHash<TextKey, QList<const Item*>> childrenByParent;
    for (const Item& item : items) {
        if (isVisible(item) && item.parentId)
            childrenByParent[TextKey{*item.parentId}].append(&item);
    }
    // Falls back to the last update when a done item has no completion time.
    auto finishedAt = [](const Item& item) { return item.completedAt.value_or(item.updatedAt); };

    QList<ItemQueryCache::Finished> out;
    for (const Item& item : items) {
        if (!isVisible(item) || item.parentId || isOpen(item))
            continue;
        DateTime last = finishedAt(item);
        bool open = false;
        const auto children = childrenByParent.constFind(TextKey{item.id});
        if (children != childrenByParent.cend()) {
            // Walks every descendant once; the visited set also stops a parent cycle in damaged data.
            QSet<TextKey> visited{TextKey{item.id}};
            QList<const Item*> pending = *children;
            while (!pending.isEmpty()) {
                const Item* child = pending.takeLast();
                if (visited.contains(TextKey{child->id}))
                    continue;
                visited.insert(TextKey{child->id});
                // An open descendant marks the entry but adds no time, and its own children are
                // still walked. A parent done at 10:00 with children done at 12:00 and still open
                // gives 12:00 and open.
                if (isOpen(*child)) {
                    open = true;
                } else {
                    const DateTime at = finishedAt(*child);
                    if (at > last)
                        last = at;
                }
                // value() gives an empty list for an item without children, so the walk ends
                // there.
                pending.append(childrenByParent.value(TextKey{child->id}));
            }
        }
        out.append({&item, last.toMicrosSinceEpoch(), open});
    }
    std::stable_sort(out.begin(), out.end(), [](const ItemQueryCache::Finished& a, const ItemQueryCache::Finished& b) {
        return a.lastKey > b.lastKey;
    });
    return out;
}

} // namespace

// Must run before any kept result is used. Holding m_source also keeps its storage from being
// reused for another list, which makes the address comparison below reliable.
void ItemQueryCache::follow(const QList<Item>& items)
{
    const quint64 zone = localZoneStamp();
    // The held copy shares the list's storage until either side is written to, so the same storage means
    // the same items.
    if (zone == m_zone && items.constData() == m_source.constData() && items.size() == m_source.size())
        return;
    release();
    m_source = items;
    m_zone = zone;
}

const QList<const Item*>& ItemQueryCache::unscheduled(const QList<Item>& items)
{
    follow(items);
    // An empty optional means not built yet; an empty list is a valid result and is not built
    // again.
    if (!m_unscheduled)
        m_unscheduled = buildUnscheduled(m_source);
    return *m_unscheduled;
}

const QList<ItemQueryCache::Finished>& ItemQueryCache::finishedTopLevel(const QList<Item>& items)
{
    follow(items);
    if (!m_finished)
        m_finished = buildFinishedTopLevel(m_source);
    return *m_finished;
}

void ItemQueryCache::release()
{
    // The results point into this list, so they must be dropped with it.
    m_source = {};
    m_unscheduled.reset();
    m_finished.reset();
}
