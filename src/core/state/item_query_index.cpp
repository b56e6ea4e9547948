#include "item_query_index.h"

#include "item_list.h"
#include "models/item.h"
#include "utils/date_time.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace {

constexpr qint64 kNoTimeItemQueryIndex = std::numeric_limits<qint64>::max();

// Beyond this many changed items, taking the whole list again is cheaper than patching it.
qsizetype rebuildThreshold(qsizetype size)
{
    return std::max<qsizetype>(64, size / 8);
}

// Beyond this many, the sorted lists are sorted anew rather than moved one by one.
constexpr qsizetype kPatchedRows = 32;

bool sameText(const QString& kept, const QString& text)
{
    // Texts shared with the item compare by pointer; shared data is never changed in place.
    return (kept.constData() == text.constData() && kept.size() == text.size()) || kept == text;
}

bool isOpenInQueryIndex(const Item& item)
{
    return item.status != ItemStatus::done;
}

bool hasUtcDeadline(const Item& item)
{
    return item.deadline && item.deadline->isUtc();
}

// A local deadline's key is plain arithmetic; an instant's goes through the thread's cache of zone offsets.
qint64 deadlineKeyOf(const Item& item)
{
    return !item.deadline || item.deadline->isNull() ? kNoTimeItemQueryIndex : wallClockKey(*item.deadline);
}

// The deadline's key for an open item, the finishing time for a done one.
qint64 entryKeyOf(const Item& item)
{
    if (isOpenInQueryIndex(item))
        return deadlineKeyOf(item);
    return (item.completedAt ? *item.completedAt : item.updatedAt).toMicrosSinceEpoch();
}

void insertSorted(QList<qsizetype>& positions, qsizetype index)
{
    if (positions.isEmpty() || positions.constLast() < index)
        positions.append(index);
    else
        positions.insert(std::lower_bound(positions.cbegin(), positions.cend(), index) - positions.cbegin(), index);
}

void removeSorted(QList<qsizetype>& positions, qsizetype index)
{
    const auto at = std::lower_bound(positions.cbegin(), positions.cend(), index);
    if (at != positions.cend() && *at == index)
        positions.remove(at - positions.cbegin());
}

} // namespace

bool ItemQueryIndex::sameAs(const Entry& entry, const Item& item) const
{
    const bool open = isOpenInQueryIndex(item);
    return entry.visible == !item.deletedAt.has_value() && entry.open == open &&
           entry.scheduled == item.scheduledAt.has_value() && entry.order == item.order &&
           entry.quadrant == int(item.quadrant) && entry.idNumber >= 0 &&
           sameText(m_numbers.at(entry.idNumber).text, item.id) &&
           (entry.parentNumber >= 0) == item.parentId.has_value() &&
           (!item.parentId || sameText(m_numbers.at(entry.parentNumber).text, *item.parentId)) &&
           entry.utcDeadline == (open && hasUtcDeadline(item)) && entry.key == entryKeyOf(item);
}

// The top-level list: open before done, then by order. The unscheduled: by quadrant, local deadline and
// order. The position breaks every tie, as a stable sort of the list would.
bool ItemQueryIndex::before(Listing listing, qsizetype a, qsizetype b) const
{
    const Entry& x = m_entries.at(a);
    const Entry& y = m_entries.at(b);
    if (listing == kTopLevel) {
        if (x.open != y.open)
            return x.open;
    } else {
        if (x.quadrant != y.quadrant)
            return x.quadrant < y.quadrant;
        if (x.key != y.key)
            return x.key < y.key;
    }
    if (x.order != y.order)
        return x.order < y.order;
    return a < b;
}

void ItemQueryIndex::refresh(const ItemList& list)
{
    const QList<Item>& items = list.list();
    ItemList::Changes changes = list.takeChanges(ItemList::Reader::queryIndex);
    if (items.size() < m_entries.size() || (m_entries.isEmpty() && !items.isEmpty())) {
        rebuild(items);
        return;
    }
    const quint64 zone = localZoneGeneration();
    if (zone != m_zone) {
        // Keys of instants read with "Z" follow the zone; wall-clock times keep theirs. The instant is read
        // again from the item: one written since is compared below all the same, and only the unscheduled
        // list, sorted anew, reads the key.
        m_zone = zone;
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            Entry& entry = m_entries[i];
            if (entry.open && entry.utcDeadline) {
                entry.key = deadlineKeyOf(items.at(i));
                entry.utcDeadline = hasUtcDeadline(items.at(i));
            }
        }
        m_lists[kUnscheduled].live = false;
        ++m_version;
    }
    const qsizetype known = m_entries.size();
    const qsizetype threshold = rebuildThreshold(items.size());
    if (items.size() - known > threshold) {
        rebuild(items);
        return;
    }
    QList<qsizetype> differing;
    const auto compare = [&](qsizetype i) {
        if (sameAs(m_entries.at(i), items.at(i)))
            return true;
        differing.append(i);
        return differing.size() <= threshold;
    };
    if (changes.all) {
        for (qsizetype i = 0; i < known; ++i) {
            if (!compare(i)) {
                rebuild(items);
                return;
            }
        }
    } else {
        std::sort(changes.positions.begin(), changes.positions.end());
        changes.positions.erase(std::unique(changes.positions.begin(), changes.positions.end()),
                                changes.positions.end());
        for (qsizetype i : std::as_const(changes.positions)) {
            if (i < known && !compare(i)) {
                rebuild(items);
                return;
            }
        }
    }
    if (differing.isEmpty() && known == items.size())
        return;
    if (differing.size() + (items.size() - known) > kPatchedRows) {
        for (SortedRows& list : m_lists)
            list.live = false;
    }
    m_entries.resize(items.size());
    for (qsizetype i : std::as_const(differing))
        take(i, items.at(i));
    for (qsizetype i = known; i < items.size(); ++i)
        take(i, items.at(i));
    ++m_version;
}

void ItemQueryIndex::rebuild(const QList<Item>& items)
{
    m_zone = localZoneGeneration();
    for (SortedRows& list : m_lists)
        list.live = false;
    // Fresh tables sized once for about one number per item: grown step by step (or resized), each would
    // end up to twice as large.
    m_entries = QList<Entry>(items.size());
    m_numbers = {};
    m_manyHolders = {};
    m_numberOf.reset(items.size());
    m_numbers.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        take(i, items.at(i));
    ++m_version;
}

void ItemQueryIndex::take(qsizetype index, const Item& item)
{
    Entry& entry = m_entries[index];
    const bool visible = !item.deletedAt.has_value();
    const bool relink = entry.idNumber < 0 || entry.visible != visible ||
                        !sameText(m_numbers.at(entry.idNumber).text, item.id) ||
                        (entry.parentNumber >= 0) != item.parentId.has_value() ||
                        (item.parentId && !sameText(m_numbers.at(entry.parentNumber).text, *item.parentId));
    for (Listing listing : {kUnscheduled, kTopLevel})
        unlist(listing, index);
    const int heldBefore = entry.idNumber;
    if (relink)
        unlink(index);
    entry.key = entryKeyOf(item);
    entry.order = item.order;
    entry.quadrant = quint8(item.quadrant);
    entry.visible = visible;
    entry.open = isOpenInQueryIndex(item);
    entry.utcDeadline = entry.open && hasUtcDeadline(item);
    entry.scheduled = item.scheduledAt.has_value();
    if (relink) {
        entry.idNumber = numberOf(item.id);
        entry.parentNumber = item.parentId ? numberOf(*item.parentId) : -1;
        link(index);
        // Sub-items of an item that comes or goes stand at the top level or leave it: the list is sorted anew.
        const auto hasChildren = [this](int number) { return number >= 0 && m_numbers.at(number).children > 0; };
        if (hasChildren(heldBefore) || hasChildren(entry.idNumber))
            m_lists[kTopLevel].live = false;
    }
    for (Listing listing : {kUnscheduled, kTopLevel})
        relist(listing, index);
}

void ItemQueryIndex::TextNumbers::reset(qsizetype expected)
{
    // Sized for the expected count at three quarters full; not a power of two, so the slots take no more
    // room than that.
    resize(std::max<qsizetype>(16, expected + expected / 3 + 1));
    m_used = 0;
}

void ItemQueryIndex::TextNumbers::resize(qsizetype size)
{
    m_slots = QList<quint32>(size, 0);
    // Every number has a slot, so a number plus one stays below the size.
    const int bits = std::bit_width(quint64(size));
    m_numberMask = bits >= 32 ? ~quint32(0) : (quint32(1) << bits) - 1;
}

int ItemQueryIndex::TextNumbers::find(const QList<Number>& numbers, const QString& text, size_t hash) const
{
    if (m_slots.isEmpty())
        return -1;
    const quint32 tag = tagOf(hash);
    for (qsizetype at = home(hash);;) {
        const quint32 slot = m_slots.at(at);
        if (slot == 0)
            return -1;
        const int number = int(slot & m_numberMask) - 1;
        if ((slot & ~m_numberMask) == tag && numbers.at(number).text == text)
            return number;
        if (++at == m_slots.size())
            at = 0;
    }
}

void ItemQueryIndex::TextNumbers::insertLast(const QList<Number>& numbers, size_t hash)
{
    if ((m_used + 1) * 4 <= m_slots.size() * 3) {
        place(int(numbers.size() - 1), hash);
        ++m_used;
        return;
    }
    // The slots keep too little of each hash to be moved by it: every text is hashed again.
    resize(std::max<qsizetype>(16, m_slots.size() * 2));
    m_used = numbers.size();
    for (qsizetype n = 0; n < numbers.size(); ++n)
        place(int(n), n + 1 == numbers.size() ? hash : qHash(numbers.at(n).text));
}

void ItemQueryIndex::TextNumbers::place(int number, size_t hash)
{
    qsizetype at = home(hash);
    while (m_slots.at(at) != 0) {
        if (++at == m_slots.size())
            at = 0;
    }
    m_slots[at] = tagOf(hash) | quint32(number + 1);
}

int ItemQueryIndex::numberOf(const QString& text)
{
    const size_t hash = qHash(text);
    const int found = m_numberOf.find(m_numbers, text, hash);
    if (found >= 0)
        return found;
    m_numbers.append(Number{text});
    m_numberOf.insertLast(m_numbers, hash);
    return int(m_numbers.size() - 1);
}

void ItemQueryIndex::link(qsizetype index)
{
    const Entry& entry = m_entries.at(index);
    addHolder(entry.idNumber, index);
    if (!entry.visible || entry.parentNumber < 0)
        return;
    if (++m_numbers[entry.parentNumber].children == 1)
        relistHolders(entry.parentNumber, index);
}

void ItemQueryIndex::unlink(qsizetype index)
{
    const Entry& entry = m_entries.at(index);
    if (entry.idNumber < 0)
        return;
    removeHolder(entry.idNumber, index);
    if (!entry.visible || entry.parentNumber < 0)
        return;
    if (--m_numbers[entry.parentNumber].children == 0)
        relistHolders(entry.parentNumber, index);
}

bool ItemQueryIndex::heldVisibly(int number) const
{
    const int one = m_numbers.at(number).holder;
    if (one >= 0)
        return m_entries.at(one).visible;
    if (one == kManyHolders) {
        for (const qsizetype at : m_manyHolders.value(number)) {
            if (m_entries.at(at).visible)
                return true;
        }
    }
    return false;
}

bool ItemQueryIndex::belongs(Listing listing, const Entry& entry) const
{
    if (listing == kTopLevel)
        return entry.visible && atTopLevel(entry);
    return entry.visible && entry.open && !entry.scheduled && m_numbers.at(entry.idNumber).children == 0;
}

// Both keep the list's rows while it is live; a list sorted anew takes every row then.
void ItemQueryIndex::unlist(Listing listing, qsizetype index)
{
    Entry& entry = m_entries[index];
    const quint8 bit = quint8(1u << listing);
    if (!m_lists[listing].live || !(entry.listed & bit))
        return;
    entry.listed &= quint8(~bit);
    QList<Position>& rows = m_lists[listing].rows;
    const auto at = std::lower_bound(rows.cbegin(), rows.cend(), Position(index),
                                     [&](Position a, Position b) { return before(listing, a, b); });
    if (at != rows.cend() && *at == index)
        rows.remove(at - rows.cbegin());
}

void ItemQueryIndex::relist(Listing listing, qsizetype index)
{
    Entry& entry = m_entries[index];
    const quint8 bit = quint8(1u << listing);
    if (!m_lists[listing].live || (entry.listed & bit) || !belongs(listing, entry))
        return;
    entry.listed |= bit;
    QList<Position>& rows = m_lists[listing].rows;
    const auto at = std::lower_bound(rows.cbegin(), rows.cend(), Position(index),
                                     [&](Position a, Position b) { return before(listing, a, b); });
    rows.insert(at - rows.cbegin(), Position(index));
}

// An item gaining its first visible child leaves the unscheduled, losing its last one brings it back.
void ItemQueryIndex::relistHolders(int number, qsizetype except)
{
    if (!m_lists[kUnscheduled].live)
        return;
    const qsizetype one = m_numbers.at(number).holder;
    const QList<qsizetype> holders = one == kManyHolders ? m_manyHolders.value(number) : QList<qsizetype>{one};
    for (qsizetype holder : holders) {
        if (holder == except || holder < 0)
            continue;
        unlist(kUnscheduled, holder);
        relist(kUnscheduled, holder);
    }
}

void ItemQueryIndex::addHolder(int number, qsizetype index)
{
    int& one = m_numbers[number].holder;
    if (one == kNoHolder) {
        one = int(index);
    } else if (one == kManyHolders) {
        insertSorted(m_manyHolders[number], index);
    } else if (one != index) {
        m_manyHolders.insert(number, one < index ? QList<qsizetype>{one, index} : QList<qsizetype>{index, one});
        one = kManyHolders;
    }
}

void ItemQueryIndex::removeHolder(int number, qsizetype index)
{
    int& one = m_numbers[number].holder;
    if (one == index) {
        one = kNoHolder;
    } else if (one == kManyHolders) {
        const auto many = m_manyHolders.find(number);
        removeSorted(*many, index);
        if (many->size() == 1) {
            one = int(many->constFirst());
            m_manyHolders.erase(many);
        }
    }
}

void ItemQueryIndex::prepare(const QList<Item>& items)
{
    rebuild(items);
    sortedPositions(kUnscheduled);
    sortedPositions(kTopLevel);
    finishedList();
}

const QList<ItemQueryIndex::Position>& ItemQueryIndex::positionsOf(Listing listing, const ItemList& items)
{
    refresh(items);
    return sortedPositions(listing);
}

const QList<ItemQueryIndex::Position>& ItemQueryIndex::sortedPositions(Listing listing)
{
    SortedRows& list = m_lists[listing];
    if (!list.live) {
        const quint8 bit = quint8(1u << listing);
        // Counted first so the rows take no more room than they need.
        qsizetype count = 0;
        for (const Entry& entry : std::as_const(m_entries))
            count += belongs(listing, entry) ? 1 : 0;
        list.rows = QList<Position>();
        list.rows.reserve(count);
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            Entry& entry = m_entries[i];
            entry.listed &= quint8(~bit);
            if (belongs(listing, entry)) {
                entry.listed |= bit;
                list.rows.append(Position(i));
            }
        }
        std::sort(list.rows.begin(), list.rows.end(), [&](Position a, Position b) { return before(listing, a, b); });
        list.live = true;
    }
    return list.rows;
}

const QList<ItemQueryIndex::Position>& ItemQueryIndex::unscheduled(const ItemList& items)
{
    return positionsOf(kUnscheduled, items);
}

const QList<ItemQueryIndex::Position>& ItemQueryIndex::topLevel(const ItemList& items)
{
    return positionsOf(kTopLevel, items);
}

qsizetype ItemQueryIndex::visiblePositionOf(const ItemList& items, const QString& id)
{
    // Not worth indexing the whole list again for one lookup (after a removal, say): a caller removing
    // items one at a time between lookups would index it again each time.
    if (m_entries.isEmpty() || items.list().size() < m_entries.size())
        return -1;
    refresh(items);
    const int number = m_numberOf.find(m_numbers, id, qHash(id));
    if (number < 0)
        return -1;
    const int holder = m_numbers.at(number).holder;
    if (holder >= 0)
        return m_entries.at(holder).visible ? holder : -1;
    if (holder == kManyHolders) {
        for (const qsizetype at : m_manyHolders.value(number)) {
            if (m_entries.at(at).visible)
                return at;
        }
    }
    return -1;
}

QHash<QString, ItemQueryIndex::ChildCount> ItemQueryIndex::childCounts(const ItemList& items, const QStringList& ids)
{
    refresh(items);
    QHash<QString, ChildCount> out;
    QHash<int, QString> parents; // by number: the ids asked for that have visible children
    for (const QString& id : ids) {
        const int number = m_numberOf.find(m_numbers, id, qHash(id));
        if (number >= 0 && m_numbers.at(number).children > 0)
            parents.insert(number, id);
    }
    if (parents.isEmpty())
        return out;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (!entry.visible || entry.parentNumber < 0)
            continue;
        const auto parent = parents.constFind(entry.parentNumber);
        if (parent == parents.cend())
            continue;
        ChildCount& count = out[*parent];
        ++count.children;
        count.done += entry.open ? 0 : 1;
    }
    return out;
}

const QList<ItemQueryIndex::Finished>& ItemQueryIndex::finished(const ItemList& items)
{
    refresh(items);
    return finishedList();
}

const QList<ItemQueryIndex::Finished>& ItemQueryIndex::finishedList()
{
    if (m_finishedVersion == m_version)
        return m_finished;
    qsizetype count = 0;
    for (const Entry& entry : std::as_const(m_entries))
        count += entry.visible && atTopLevel(entry) && !entry.open ? 1 : 0;
    m_finished = QList<Finished>();
    m_finished.reserve(count);
    // The visible children of each number, laid out one number after another for this walk alone: kept
    // between queries, a list per number would cost more than the entries.
    QList<int> firstChild(m_numbers.size() + 1, 0);
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.visible && entry.parentNumber >= 0)
            ++firstChild[entry.parentNumber + 1];
    }
    for (qsizetype n = 1; n < firstChild.size(); ++n)
        firstChild[n] += firstChild.at(n - 1);
    QList<int> children(firstChild.constLast());
    {
        QList<int> filled = firstChild;
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const Entry& entry = m_entries.at(i);
            if (entry.visible && entry.parentNumber >= 0)
                children[filled[entry.parentNumber]++] = int(i);
        }
    }
    QList<quint32> seen(m_numbers.size(), 0); // by number: the walk that last met it
    quint32 walk = 0;
    QList<int> pending;
    const auto pushChildren = [&](int number) {
        for (int c = firstChild.at(number); c < firstChild.at(number + 1); ++c)
            pending.append(children.at(c));
    };
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries.at(i);
        if (!entry.visible || !atTopLevel(entry) || entry.open)
            continue;
        qint64 last = entry.key;
        bool open = false;
        if (m_numbers.at(entry.idNumber).children > 0) {
            // Every descendant once, by id, so a parent cycle in damaged data ends too.
            ++walk;
            seen[entry.idNumber] = walk;
            pushChildren(entry.idNumber);
            while (!pending.isEmpty()) {
                const Entry& child = m_entries.at(pending.takeLast());
                if (seen.at(child.idNumber) == walk)
                    continue;
                seen[child.idNumber] = walk;
                if (child.open)
                    open = true;
                else if (child.key > last)
                    last = child.key;
                pushChildren(child.idNumber);
            }
        }
        m_finished.append({last, Position(i), open});
    }
    std::sort(m_finished.begin(), m_finished.end(), [](const Finished& a, const Finished& b) {
        if (a.lastMicros != b.lastMicros)
            return a.lastMicros > b.lastMicros;
        return a.index < b.index;
    });
    m_finishedVersion = m_version;
    return m_finished;
}
