#include "app_state.h"
#include "services/storage/storage_service.h"
#include "utils/clock.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <algorithm>

namespace {

constexpr qint64 kHoursPerDayAppStateTrash = 24;
const QString kBlankInspiration = QStringLiteral("（空白灵感）");

std::optional<int> normalizeAutoClean(std::optional<int> days)
{
    if (days && (*days == 30 || *days == 90 || *days == 365))
        return days;
    return std::nullopt;
}

// Items deleted in one operation carry one stamp. Compared by wall-clock key: comparing the stamps as
// instants sends both through the time-zone rules, thousands of times for a full bin.
bool sameMoment(const OptDateTime& a, const OptDateTime& b)
{
    return a && b && wallClockKey(*a) == wallClockKey(*b);
}

// A record id as a hash key. The bin is rebuilt on every keystroke of its search; Qt 6.4's seeded string
// hash costs several times the unseeded one, and record ids need no flooding defence.
struct IdKey {
    QStringView text;
    friend bool operator==(IdKey a, IdKey b) { return a.text == b.text; }
};

size_t qHash(IdKey key, size_t seed)
{
    return qHash(key.text, 0) ^ seed;
}

template <typename Record> qsizetype indexOfTrashed(const QList<Record>& records, const QString& id)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records.at(i).id == id && records.at(i).deletedAt)
            return i;
    }
    return -1;
}

template <typename Record, typename TitleOf>
void appendSingleEntries(const QList<Record>& records, TrashKind kind, TitleOf titleOf, QList<TrashEntry>& out)
{
    for (const Record& record : records) {
        if (record.deletedAt)
            out.append(TrashEntry(kind, record.id, {record.id}, titleOf(record), *record.deletedAt));
    }
}

QString inspirationTrashTitle(const Inspiration& note)
{
    const QString firstLine = note.title.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    return firstLine.isEmpty() ? kBlankInspiration : firstLine;
}

} // namespace

QList<TrashEntry> AppState::trashEntries() const
{
    QList<TrashEntry> entries = _itemTrashEntries();
    appendSingleEntries(
        m_routines, TrashKind::routine, [](const Routine& r) { return r.title; }, entries);
    appendSingleEntries(
        m_specialDays, TrashKind::specialDay, [](const SpecialDay& d) { return d.displayTitle(); }, entries);
    appendSingleEntries(
        m_lifeGoals, TrashKind::lifeGoal, [](const LifeGoal& g) { return g.title; }, entries);
    appendSingleEntries(m_inspirations, TrashKind::inspiration, inspirationTrashTitle, entries);
    // Newest first by each stamp's wall-clock key, computed once: comparing the stamps themselves sends both
    // through the time-zone rules on every comparison, which made a bin of 10,000 entries take 0.4 s.
    QList<std::pair<qint64, qsizetype>> order;
    order.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        order.append({wallClockKey(entries.at(i).deletedAt), i});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    QList<TrashEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& [key, i] : std::as_const(order))
        sorted.append(std::move(entries[i]));
    return sorted;
}

QList<TrashEntry> AppState::_itemTrashEntries() const
{
    QHash<IdKey, qsizetype> deletedById;
    QHash<IdKey, QList<qsizetype>> deletedChildren;
    QList<qsizetype> deleted;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items.at(i);
        if (!item.deletedAt)
            continue;
        deleted.append(i);
        if (!deletedById.contains(IdKey{item.id}))
            deletedById.insert(IdKey{item.id}, i);
        if (item.parentId)
            deletedChildren[IdKey{*item.parentId}].append(i);
    }

    // Visible parents by id, made on the first need: a lookup per sub-item would scan every item.
    QHash<IdKey, qsizetype> visibleById;
    const auto visibleParentTitle = [&](const QString& id) -> std::optional<QString> {
        if (visibleById.isEmpty()) {
            for (qsizetype k = 0; k < m_items.size(); ++k) {
                if (!m_items.at(k).deletedAt)
                    visibleById.insert(IdKey{m_items.at(k).id}, k);
            }
        }
        const auto found = visibleById.constFind(IdKey{id});
        if (found == visibleById.cend())
            return std::nullopt;
        return m_items.at(*found).title;
    };

    // Each deleted record joins one entry: its own, or the one of the record deleted with it that holds it.
    QSet<qsizetype> placed;
    placed.reserve(deleted.size());
    QList<TrashEntry> entries;
    entries.reserve(deleted.size());
    const auto addEntry = [&](qsizetype i) {
        const Item& item = m_items.at(i);
        const Item* deletedParent = nullptr;
        if (item.parentId) {
            const auto found = deletedById.constFind(IdKey{*item.parentId});
            if (found != deletedById.cend())
                deletedParent = &m_items.at(*found);
        }
        // The record, then the descendants deleted with it, parents before children.
        QList<qsizetype> members{i};
        placed.insert(i);
        for (qsizetype k = 0; k < members.size(); ++k) {
            const Item& atHand = m_items.at(members.at(k));
            const auto children = deletedChildren.constFind(IdKey{atHand.id});
            if (children == deletedChildren.cend())
                continue;
            for (const qsizetype child : *children) {
                if (!placed.contains(child) && sameMoment(m_items.at(child).deletedAt, atHand.deletedAt)) {
                    placed.insert(child);
                    members.append(child);
                }
            }
        }
        QStringList ids;
        ids.reserve(members.size());
        for (const qsizetype m : std::as_const(members))
            ids.append(m_items.at(m).id);

        std::optional<QString> parentTitle;
        if (deletedParent) {
            parentTitle = deletedParent->title;
        } else if (item.parentId) {
            parentTitle = visibleParentTitle(*item.parentId);
        }
        entries.append(TrashEntry(TrashKind::item, item.id, ids, item.title, *item.deletedAt, parentTitle,
                                  deletedParent != nullptr));
    };
    for (const qsizetype i : std::as_const(deleted)) {
        const Item& item = m_items.at(i);
        const auto parent = item.parentId ? deletedById.constFind(IdKey{*item.parentId}) : deletedById.cend();
        // Deleted in the same operation as its parent: it comes and goes with the parent's entry.
        if (!placed.contains(i) &&
            (parent == deletedById.cend() || !sameMoment(m_items.at(*parent).deletedAt, item.deletedAt)))
            addEntry(i);
    }
    // A record whose parents lead only back to it (a damaged list) heads an entry of its own.
    for (const qsizetype i : std::as_const(deleted)) {
        if (!placed.contains(i))
            addEntry(i);
    }
    return entries;
}

QCoro::Task<TrashRestoreResult> AppState::restoreFromTrash(TrashEntry entry, bool withAncestors)
{
    QPointer<AppState> self(this);
    // A restored item takes its place among all its siblings.
    co_await _awaitWholeItems();
    if (!self)
        co_return TrashRestoreResult::missing;
    switch (entry.kind) {
    case TrashKind::routine: {
        const qsizetype i = indexOfTrashed(m_routines, entry.id);
        if (i < 0)
            co_return TrashRestoreResult::missing;
        co_await restoreRoutine(m_routines.at(i));
        break;
    }
    case TrashKind::specialDay: {
        const qsizetype i = indexOfTrashed(m_specialDays, entry.id);
        if (i < 0)
            co_return TrashRestoreResult::missing;
        co_await restoreSpecialDay(m_specialDays.at(i));
        break;
    }
    case TrashKind::lifeGoal: {
        const qsizetype i = indexOfTrashed(m_lifeGoals, entry.id);
        if (i < 0)
            co_return TrashRestoreResult::missing;
        co_await restoreLifeGoal(m_lifeGoals.at(i));
        break;
    }
    case TrashKind::inspiration: {
        const qsizetype i = indexOfTrashed(m_inspirations, entry.id);
        if (i < 0)
            co_return TrashRestoreResult::missing;
        co_await restoreInspiration(m_inspirations.at(i));
        break;
    }
    case TrashKind::item: {
        // The entry may be stale: only what is still in the trash comes back.
        const QSet<QString> entryIds(entry.ids.cbegin(), entry.ids.cend());
        OrderedStringSet toRestore;
        for (const Item& item : std::as_const(m_items)) {
            if (item.deletedAt && entryIds.contains(item.id))
                toRestore.insert(item.id);
        }
        if (toRestore.isEmpty())
            co_return TrashRestoreResult::missing;
        QString head = toRestore.contains(entry.id) ? entry.id : toRestore.values().constFirst();

        if (withAncestors) {
            // Up from the head, entry by entry, each entry once: the one holding the head's parent comes too.
            const QList<TrashEntry> entries = trashEntries();
            QHash<QString, qsizetype> entryOf;
            for (qsizetype e = 0; e < entries.size(); ++e) {
                if (entries.at(e).kind != TrashKind::item)
                    continue;
                for (const QString& id : entries.at(e).ids)
                    entryOf.insert(id, e);
            }
            QHash<QString, qsizetype> storedAt;
            QSet<QString> trashed;
            for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
                storedAt.insert(m_items.at(i).id, i);
                if (m_items.at(i).deletedAt)
                    trashed.insert(m_items.at(i).id);
            }
            QSet<qsizetype> taken;
            for (;;) {
                const qsizetype h = storedAt.value(head, -1);
                if (h < 0 || !m_items.at(h).parentId)
                    break;
                const qsizetype owner = entryOf.value(*m_items.at(h).parentId, -1);
                if (owner < 0 || taken.contains(owner))
                    break;
                taken.insert(owner);
                const TrashEntry& above = entries.at(owner);
                std::optional<QString> firstAdded;
                bool ownerAdded = false;
                for (const QString& id : above.ids) {
                    if (!trashed.contains(id) || !toRestore.insert(id))
                        continue;
                    if (!firstAdded)
                        firstAdded = id;
                    ownerAdded = ownerAdded || id == above.id;
                }
                if (!firstAdded)
                    break;
                head = ownerAdded ? above.id : *firstAdded;
            }
        }

        // Children whose parent stays away move to the top level, all behind the current top-level items.
        const int topOrder = _nextOrder(std::nullopt);
        QList<Item> restoring;
        for (Item& item : m_items.edit()) {
            if (!item.deletedAt || !toRestore.contains(item.id))
                continue;
            if (item.parentId && !toRestore.contains(*item.parentId) && _indexOfVisibleItem(*item.parentId) < 0) {
                item.parentId.reset();
                item.order = topOrder;
            }
            restoring.append(item);
        }
        co_await restoreItems(restoring);
        co_return TrashRestoreResult::restored;
    }
    }
    if (self)
        emit changed();
    co_return TrashRestoreResult::restored;
}

QCoro::Task<void> AppState::purgeFromTrash(QList<TrashEntry> entries)
{
    QStringList keys;
    for (const TrashEntry& entry : std::as_const(entries))
        keys.append(entry.syncKeys());
    if (keys.isEmpty())
        co_return;
    // A record restored since the entry was listed stays here, and the service must not drop its copy.
    const DroppedRecords dropped = _dropLocalRecords(keys, true);
    if (dropped.keys.isEmpty())
        co_return;
    for (const QString& key : dropped.keys)
        m_pendingPurges.insert(key);
    _savePendingPurges();
    QPointer<AppState> self(this);
    co_await _persistEntities(dropped.kinds);
    if (self)
        emit changed();
}

QCoro::Task<void> AppState::emptyTrash()
{
    co_await purgeFromTrash(trashEntries());
}

QCoro::Task<int> AppState::runTrashAutoClean()
{
    if (!m_trashAutoCleanDays)
        co_return 0;
    const DateTime cutoff = clockNow().addHours(-*m_trashAutoCleanDays * kHoursPerDayAppStateTrash);
    QList<TrashEntry> expired;
    for (const TrashEntry& entry : trashEntries()) {
        if (entry.deletedAt < cutoff)
            expired.append(entry);
    }
    if (expired.isEmpty())
        co_return 0;
    const int count = int(expired.size());
    co_await purgeFromTrash(std::move(expired));
    co_return count;
}

QCoro::Task<void> AppState::setTrashAutoCleanDays(std::optional<int> days)
{
    m_trashAutoCleanDays = normalizeAutoClean(days);
    m_trashSettingDirty = true;
    _saveOwnerValue(QStringLiteral("trashSettings"),
                    [storage = &m_storage, days = m_trashAutoCleanDays] { storage->saveTrashSettings(days, true); });
    QPointer<AppState> self(this);
    co_await runTrashAutoClean();
    if (self)
        emit changed();
}

QCoro::Task<void> AppState::applyAccountTrashSetting(std::optional<int> days)
{
    // The local choice stands until the service has it.
    if (m_trashSettingDirty)
        co_return;
    const std::optional<int> normalized = normalizeAutoClean(days);
    if (normalized == m_trashAutoCleanDays)
        co_return;
    m_trashAutoCleanDays = normalized;
    _saveOwnerValue(QStringLiteral("trashSettings"),
                    [storage = &m_storage, days = m_trashAutoCleanDays] { storage->saveTrashSettings(days, false); });
    QPointer<AppState> self(this);
    co_await runTrashAutoClean();
    if (self)
        emit changed();
}

void AppState::markTrashSettingSynced()
{
    if (!m_trashSettingDirty)
        return;
    m_trashSettingDirty = false;
    _saveOwnerValue(QStringLiteral("trashSettings"),
                    [storage = &m_storage, days = m_trashAutoCleanDays] { storage->saveTrashSettings(days, false); });
}
