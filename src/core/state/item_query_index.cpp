#include "item_query_index.h"

#include "models/item.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kNoTime = std::numeric_limits<qint64>::max();

// Beyond this many changed items since the last query, taking the whole list again is cheaper.
qsizetype rebuildThreshold(qsizetype size)
{
    return std::max<qsizetype>(64, size / 8);
}

bool sameText(const QString& kept, const QString& text)
{
    // Texts shared with the item compare by pointer; shared data is never changed in place.
    return (kept.constData() == text.constData() && kept.size() == text.size()) || kept == text;
}

// Equal when the local wall-clock key and the presence agree, without working the key out.
bool sameDeadline(const DateTime& kept, const OptDateTime& deadline)
{
    const bool none = !deadline || deadline->isNull();
    if (none || kept.isNull())
        return none == kept.isNull();
    return kept.isUtc() == deadline->isUtc() && kept.toMicrosSinceEpoch() == deadline->toMicrosSinceEpoch() &&
           kept.offsetFromUtc() == deadline->offsetFromUtc();
}

const DateTime& finishedAtOf(const Item& item)
{
    return item.completedAt ? *item.completedAt : item.updatedAt;
}

qint64 deadlineKeyOf(const DateTime& deadline)
{
    return deadline.isNull() ? kNoTime : wallClockKey(deadline);
}

} // namespace

bool ItemQueryIndex::sameAs(const Entry& entry, const Item& item)
{
    return entry.visible == !item.deletedAt.has_value() && entry.open == (item.status != ItemStatus::done) &&
           entry.scheduled == item.scheduledAt.has_value() && entry.order == item.order &&
           entry.quadrant == int(item.quadrant) && sameText(entry.id, item.id) &&
           (entry.parentNumber >= 0) == item.parentId.has_value() &&
           (!item.parentId || sameText(entry.parentId, *item.parentId)) && sameDeadline(entry.deadline, item.deadline) &&
           entry.finishedAt == finishedAtOf(item);
}

bool ItemQueryIndex::refresh(const QList<Item>& items)
{
    const quint64 zone = localZoneGeneration();
    if (items.size() < m_entries.size()) {
        rebuild(items);
        return true;
    }
    bool changed = false;
    if (zone != m_zone) {
        // Keys of instants read with "Z" follow the zone; wall-clock times keep theirs.
        m_zone = zone;
        for (Entry& entry : m_entries) {
            if (entry.deadline.isUtc())
                entry.deadlineKey = deadlineKeyOf(entry.deadline);
        }
        changed = true;
    }
    const qsizetype threshold = rebuildThreshold(items.size());
    if (items.size() - m_entries.size() > threshold) {
        rebuild(items);
        return true;
    }
    QList<qsizetype> differing;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (sameAs(m_entries.at(i), items.at(i)))
            continue;
        differing.append(i);
        if (differing.size() > threshold) {
            rebuild(items);
            return true;
        }
    }
    const qsizetype known = m_entries.size();
    m_entries.resize(items.size());
    for (qsizetype i : std::as_const(differing))
        take(i, items.at(i));
    for (qsizetype i = known; i < items.size(); ++i)
        take(i, items.at(i));
    if (!differing.isEmpty() || known != items.size())
        changed = true;
    if (changed)
        ++m_version;
    return changed;
}

void ItemQueryIndex::rebuild(const QList<Item>& items)
{
    m_zone = localZoneGeneration();
    m_entries.clear();
    m_numbers.clear();
    m_children.clear();
    m_seen.clear();
    m_entries.resize(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        take(i, items.at(i));
    ++m_version;
}

void ItemQueryIndex::take(qsizetype index, const Item& item)
{
    Entry& entry = m_entries[index];
    const bool visible = !item.deletedAt.has_value();
    const bool relink = entry.idNumber < 0 || entry.visible != visible || !sameText(entry.id, item.id) ||
                        (entry.parentNumber >= 0) != item.parentId.has_value() ||
                        (item.parentId && !sameText(entry.parentId, *item.parentId));
    if (relink)
        unlink(index);
    entry.id = item.id;
    entry.parentId = item.parentId.value_or(QString());
    entry.deadline = item.deadline && !item.deadline->isNull() ? *item.deadline : DateTime();
    entry.deadlineKey = deadlineKeyOf(entry.deadline);
    entry.finishedAt = finishedAtOf(item);
    entry.order = item.order;
    entry.quadrant = int(item.quadrant);
    entry.visible = visible;
    entry.open = item.status != ItemStatus::done;
    entry.scheduled = item.scheduledAt.has_value();
    if (relink) {
        entry.idNumber = numberOf(entry.id);
        entry.parentNumber = item.parentId ? numberOf(entry.parentId) : -1;
        link(index);
    }
}

int ItemQueryIndex::numberOf(const QString& text)
{
    const auto found = m_numbers.constFind(text);
    if (found != m_numbers.cend())
        return *found;
    const int number = int(m_children.size());
    m_numbers.insert(text, number);
    m_children.append(QList<qsizetype>());
    m_seen.append(0);
    return number;
}

void ItemQueryIndex::link(qsizetype index)
{
    const Entry& entry = m_entries.at(index);
    if (!entry.visible || entry.parentNumber < 0)
        return;
    QList<qsizetype>& siblings = m_children[entry.parentNumber];
    if (siblings.isEmpty() || siblings.constLast() < index)
        siblings.append(index);
    else
        siblings.insert(std::lower_bound(siblings.cbegin(), siblings.cend(), index) - siblings.cbegin(), index);
}

void ItemQueryIndex::unlink(qsizetype index)
{
    const Entry& entry = m_entries.at(index);
    if (entry.idNumber < 0 || !entry.visible || entry.parentNumber < 0)
        return;
    QList<qsizetype>& siblings = m_children[entry.parentNumber];
    const auto at = std::lower_bound(siblings.cbegin(), siblings.cend(), index);
    if (at != siblings.cend() && *at == index)
        siblings.remove(at - siblings.cbegin());
}

const QList<qsizetype>& ItemQueryIndex::unscheduled(const QList<Item>& items)
{
    refresh(items);
    if (m_unscheduledVersion == m_version)
        return m_unscheduled;
    struct Row {
        qsizetype index;
        int group;
        qint64 key;
        int order;
    };
    QList<Row> rows;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries.at(i);
        if (entry.visible && entry.open && !entry.scheduled && m_children.at(entry.idNumber).isEmpty())
            rows.append({i, entry.quadrant, entry.deadlineKey, entry.order});
    }
    // The position breaks every tie, as a stable sort of the list would.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.key != b.key)
            return a.key < b.key;
        if (a.order != b.order)
            return a.order < b.order;
        return a.index < b.index;
    });
    m_unscheduled.clear();
    m_unscheduled.reserve(rows.size());
    for (const Row& row : std::as_const(rows))
        m_unscheduled.append(row.index);
    m_unscheduledVersion = m_version;
    return m_unscheduled;
}

const QList<ItemQueryIndex::Finished>& ItemQueryIndex::finished(const QList<Item>& items)
{
    refresh(items);
    if (m_finishedVersion == m_version)
        return m_finished;
    std::fill(m_seen.begin(), m_seen.end(), 0);
    quint32 walk = 0;
    QList<qsizetype> pending;
    m_finished.clear();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries.at(i);
        if (!entry.visible || entry.parentNumber >= 0 || entry.open)
            continue;
        DateTime last = entry.finishedAt;
        bool open = false;
        const QList<qsizetype>& children = m_children.at(entry.idNumber);
        if (!children.isEmpty()) {
            // Every descendant once, by id, so a parent cycle in damaged data ends too.
            ++walk;
            m_seen[entry.idNumber] = walk;
            pending = children;
            while (!pending.isEmpty()) {
                const Entry& child = m_entries.at(pending.takeLast());
                if (m_seen.at(child.idNumber) == walk)
                    continue;
                m_seen[child.idNumber] = walk;
                if (child.open)
                    open = true;
                else if (child.finishedAt > last)
                    last = child.finishedAt;
                pending.append(m_children.at(child.idNumber));
            }
        }
        m_finished.append({i, last.toMicrosSinceEpoch(), open});
    }
    std::sort(m_finished.begin(), m_finished.end(), [](const Finished& a, const Finished& b) {
        if (a.lastMicros != b.lastMicros)
            return a.lastMicros > b.lastMicros;
        return a.index < b.index;
    });
    m_finishedVersion = m_version;
    return m_finished;
}
