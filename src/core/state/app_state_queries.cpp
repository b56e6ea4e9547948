#include "app_state.h"
#include "item_query_index.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QFutureWatcher>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <limits>
#include <numeric>

// Queries filter into pointers, sort compact rows of precomputed keys and hand out a view over the
// state's own list, so a query over a large list never copies or moves whole records.
namespace {

// A tag as a hash key, viewing the item's own text. Queries hash every tag on each redraw; the seeded
// string hash costs several times the unseeded one here, and the user's own tags need no flooding defence.
struct TextKey {
    QStringView text;
    friend bool operator==(TextKey a, TextKey b) { return a.text == b.text; }
};

size_t qHash(TextKey key, size_t seed)
{
    return qHash(key.text, 0) ^ seed;
}

bool isVisible(const Item& item)
{
    return !item.deletedAt.has_value();
}

bool isOpen(const Item& item)
{
    return item.status != ItemStatus::done;
}

QDate localDateAppStateQueries(const DateTime& time)
{
    return time.isUtc() ? time.toLocal().date() : time.date();
}

bool onDate(const OptDateTime& time, QDate day)
{
    return time && time->isValid() && localDateAppStateQueries(*time) == day;
}

// 23:59:59 of the date, no fraction.
DateTime endOfDay(QDate day)
{
    return DateTime::local(day, QTime(23, 59, 59));
}

constexpr qint64 kNoTime = std::numeric_limits<qint64>::max();
// Below this a search from the front is as quick as asking the index.
constexpr qsizetype kIndexedLookupFrom = 2000;

// The local wall-clock position of a time, kNoTime for none: a sort over many thousands of items cannot
// send each time through the time-zone rules.
qint64 wallKey(const OptDateTime& time)
{
    if (!time || time->isNull())
        return kNoTime;
    return wallClockKey(*time);
}

// An item with what it sorts by, computed once: a group (quadrant), a time key and its order.
struct Row {
    const Item* item;
    int group;
    qint64 key;
    int order;
};

bool byGroupKeyOrder(const Row& a, const Row& b)
{
    if (a.group != b.group)
        return a.group < b.group;
    if (a.key != b.key)
        return a.key < b.key;
    return a.order < b.order;
}

ItemView sortedView(const QList<Item>& source, QList<Row> rows)
{
    std::stable_sort(rows.begin(), rows.end(), byGroupKeyOrder);
    QList<const Item*> picked;
    picked.reserve(rows.size());
    for (const Row& row : rows)
        picked.append(row.item);
    return ItemView(source, std::move(picked));
}

// Open before done, then by order.
template <typename Pred> ItemView byStatusThenOrder(const QList<Item>& items, Pred keep)
{
    QList<Row> rows;
    for (const Item& item : items) {
        if (isVisible(item) && keep(item))
            rows.append({&item, isOpen(item) ? 0 : 1, 0, item.order});
    }
    return sortedView(items, std::move(rows));
}

ItemView viewAt(const QList<Item>& items, const QList<ItemQueryIndex::Position>& positions)
{
    QList<const Item*> picked;
    picked.reserve(positions.size());
    for (qsizetype i : positions)
        picked.append(&items.at(i));
    return ItemView(items, std::move(picked));
}

} // namespace

ItemView AppState::items() const
{
    QList<const Item*> picked;
    picked.reserve(m_items.size());
    for (const Item& item : m_items) {
        if (isVisible(item))
            picked.append(&item);
    }
    return ItemView(m_items, std::move(picked));
}

std::optional<Item> AppState::itemById(const QString& id) const
{
    const qsizetype i = _indexOfVisibleItem(id);
    if (i < 0)
        return std::nullopt;
    return m_items.at(i);
}

ItemView AppState::todayItems() const
{
    const qint64 end = wallKey(endOfDay(LogicalDay::today()));
    QList<Row> rows;
    for (const Item& item : m_items) {
        if (!isVisible(item) || item.status == ItemStatus::done)
            continue;
        const qint64 scheduled = wallKey(item.scheduledAt);
        const qint64 deadline = wallKey(item.deadline);
        // An open item scheduled later but due today is kept; overdue and past items stay until done.
        if (item.status == ItemStatus::doing || scheduled <= end || deadline <= end)
            rows.append({&item, int(item.quadrant), scheduled != kNoTime ? scheduled : deadline, 0});
    }
    return sortedView(m_items, std::move(rows));
}

ItemView AppState::inboxItems() const
{
    return itemsInQuadrant(Quadrant::unsorted);
}

ItemView AppState::unscheduledItems() const
{
    return viewAt(m_items, _itemQueryIndex().unscheduled(m_items));
}

ItemView AppState::scheduledOn(QDate day) const
{
    QList<Row> rows;
    for (const Item& item : m_items) {
        if (isVisible(item) && onDate(item.scheduledAt, day))
            rows.append({&item, 0, wallKey(item.scheduledAt), 0});
    }
    return sortedView(m_items, std::move(rows));
}

ItemView AppState::deadlinesOn(QDate day) const
{
    QList<Row> rows;
    for (const Item& item : m_items) {
        if (isVisible(item) && onDate(item.deadline, day))
            rows.append({&item, 0, wallKey(item.deadline), 0});
    }
    return sortedView(m_items, std::move(rows));
}

CompletedItems AppState::completedTopLevel() const
{
    // Fewer than 60 whole logical days ago means at or after the start of the logical day 59 days back.
    const qint64 recentFrom = LogicalDay::startOf(LogicalDay::today().addDays(-59)).toMicrosSinceEpoch();
    QList<const Item*> recent;
    QList<const Item*> older;
    for (const ItemQueryIndex::Finished& entry : _itemQueryIndex().finished(m_items)) {
        if (entry.open || entry.lastMicros >= recentFrom)
            recent.append(&m_items.at(entry.index));
        else
            older.append(&m_items.at(entry.index));
    }
    return CompletedItems{ItemView(m_items, std::move(older)), ItemView(m_items, std::move(recent))};
}

ItemView AppState::childrenOf(const QString& id) const
{
    return byStatusThenOrder(m_items, [&id](const Item& item) { return item.parentId == id; });
}

QHash<QString, ItemView> AppState::childrenOf(const QSet<QString>& ids) const
{
    QHash<QString, QList<Row>> rows;
    if (ids.isEmpty())
        return {};
    for (const Item& item : m_items) {
        if (isVisible(item) && item.parentId && ids.contains(*item.parentId))
            rows[*item.parentId].append({&item, isOpen(item) ? 0 : 1, 0, item.order});
    }
    QHash<QString, ItemView> out;
    out.reserve(rows.size());
    for (auto it = rows.begin(); it != rows.end(); ++it)
        out.insert(it.key(), sortedView(m_items, std::move(*it)));
    return out;
}

bool AppState::hasChildren(const QString& id) const
{
    return std::any_of(m_items.cbegin(), m_items.cend(),
                       [&id](const Item& item) { return isVisible(item) && item.parentId == id; });
}

QStringList AppState::allTags() const
{
    // Counted by position in first-seen order, so the sort compares integers, not hash lookups.
    QHash<TextKey, qsizetype> positions;
    QStringList order;
    QList<int> counts;
    for (const Item& item : m_items) {
        if (!isVisible(item))
            continue;
        for (const QString& tag : item.tags) {
            const auto it = positions.constFind(TextKey{tag});
            if (it == positions.cend()) {
                positions.insert(TextKey{tag}, order.size());
                order.append(tag);
                counts.append(1);
            } else {
                ++counts[*it];
            }
        }
    }
    QList<qsizetype> ranked(order.size());
    std::iota(ranked.begin(), ranked.end(), 0);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&counts](qsizetype a, qsizetype b) { return counts.at(a) > counts.at(b); });
    QStringList out;
    out.reserve(ranked.size());
    for (qsizetype i : std::as_const(ranked))
        out.append(order.at(i));
    return out;
}

ItemView AppState::itemsWithTag(const QString& tag) const
{
    return byStatusThenOrder(m_items, [&tag](const Item& item) { return isOpen(item) && item.tags.contains(tag); });
}

ItemView AppState::topLevelItems() const
{
    return viewAt(m_items, _itemQueryIndex().topLevel(m_items));
}

ItemView AppState::itemsInQuadrant(Quadrant quadrant) const
{
    QHash<QString, bool> parents;
    return byStatusThenOrder(m_items, [&](const Item& item) {
        return isOpen(item) && item.quadrant == quadrant && _standsAtTopLevel(item, parents);
    });
}

std::optional<Quadrant> AppState::quadrantOfItem(const QString& id) const
{
    const qsizetype i = _indexOfVisibleItem(id);
    if (i < 0)
        return std::nullopt;
    return m_items.at(i).quadrant;
}

double AppState::progressOf(const QString& id) const
{
    int children = 0;
    int done = 0;
    for (const Item& item : m_items) {
        if (isVisible(item) && item.parentId == id) {
            ++children;
            if (!isOpen(item))
                ++done;
        }
    }
    if (children > 0)
        return double(done) / children;
    const qsizetype i = _indexOfVisibleItem(id);
    return i >= 0 && !isOpen(m_items.at(i)) ? 1.0 : 0.0;
}

QHash<QString, std::pair<int, int>> AppState::childCounts(const QStringList& ids) const
{
    QHash<QString, std::pair<int, int>> out;
    // Today asks on every rebuild, a partial load's included: while the list is partial or its index is being
    // warmed, one pass over the items answers for the few ids asked, and the index is left to the warm-up.
    if ((m_itemsPartial || m_queryIndexWarming) && (!m_itemQueryIndex || m_itemQueryIndex->isEmpty())) {
        const QSet<QString> asked(ids.cbegin(), ids.cend());
        for (const Item& item : m_items) {
            if (!item.parentId || !isVisible(item) || !asked.contains(*item.parentId))
                continue;
            std::pair<int, int>& count = out[*item.parentId];
            ++count.first;
            count.second += isOpen(item) ? 0 : 1;
        }
        return out;
    }
    const QHash<QString, ItemQueryIndex::ChildCount> counts = _itemQueryIndex().childCounts(m_items, ids);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out.insert(it.key(), {it->children, it->done});
    return out;
}

bool AppState::isOverdue(const Item& item)
{
    return isOpen(item) && item.deadline && *item.deadline < clockNow();
}

bool AppState::isPastScheduled(const Item& item)
{
    return isOpen(item) && item.scheduledAt && *item.scheduledAt < DateTime::local(LogicalDay::today());
}

bool AppState::isBehind(const Item& item)
{
    return isOverdue(item) || isPastScheduled(item);
}

bool AppState::isScheduledToday(const Item& item)
{
    return onDate(item.scheduledAt, LogicalDay::today());
}

qsizetype AppState::_indexOfVisibleItem(const QString& id) const
{
    // Every edit looks its item up: with a long list a search from the front costs milliseconds each time.
    // The index is only trusted for what it finds and is checked.
    if (m_items.size() >= kIndexedLookupFrom) {
        const qsizetype found = _itemQueryIndex().visiblePositionOf(m_items, id);
        if (found >= 0 && found < m_items.size()) {
            const Item& item = m_items.at(found);
            if (item.id == id && isVisible(item))
                return found;
        }
    }
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items.at(i);
        if (item.id == id && isVisible(item))
            return i;
    }
    return -1;
}

void AppState::warmQueryIndex()
{
    // A short list is indexed at its first query in less time than a worker takes to start.
    constexpr qsizetype kWarmFrom = 2000;
    if (!m_itemsPartial && std::exchange(m_queryIndexOfPartial, false))
        m_itemQueryIndex.reset();
    if (m_itemsPartial || m_queryIndexWarming || m_items.size() < kWarmFrom || (m_itemQueryIndex && !m_itemQueryIndex->isEmpty()))
        return;
    m_queryIndexWarming = true;
    using Warmed = std::shared_ptr<ItemQueryIndex>;
    auto* watcher = new QFutureWatcher<Warmed>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_queryIndexWarming = false;
        const Warmed warmed = watcher->result();
        if (!warmed || (m_itemQueryIndex && !m_itemQueryIndex->isEmpty()))
            return;
        m_itemQueryIndex = std::make_unique<ItemQueryIndex>(std::move(*warmed));
        // The list may have changed since the copy: the next query compares every item with the index.
        m_items.noteAllChanged(ItemList::Reader::queryIndex);
    });
    watcher->setFuture(QtConcurrent::run([items = m_items.list()] {
        auto index = std::make_shared<ItemQueryIndex>();
        index->prepare(items);
        return index;
    }));
}

ItemQueryIndex& AppState::_itemQueryIndex() const
{
    if (!m_itemQueryIndex)
        m_itemQueryIndex = std::make_unique<ItemQueryIndex>();
    m_queryIndexOfPartial = m_queryIndexOfPartial || m_itemsPartial;
    return *m_itemQueryIndex;
}

bool AppState::_standsAtTopLevel(const Item& item, QHash<QString, bool>& parents) const
{
    if (!item.parentId)
        return true;
    const QString& parent = *item.parentId;
    auto found = parents.constFind(parent);
    if (found == parents.cend())
        found = parents.insert(parent, _indexOfVisibleItem(parent) < 0);
    return *found;
}

qsizetype AppState::_indexOfStoredItem(const QString& id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id == id)
            return i;
    }
    return -1;
}
