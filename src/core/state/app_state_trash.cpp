#include "app_state.h"
#include "services/storage_service.h"
#include "utils/clock.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <algorithm>

namespace {

constexpr qint64 kHoursPerDay = 24;
const QString kBlankInspiration = QStringLiteral("（空白灵感）");

std::optional<int> normalizeAutoClean(std::optional<int> days)
{
    if (days && (*days == 30 || *days == 90 || *days == 365))
        return days;
    return std::nullopt;
}

bool sameMoment(const OptDateTime& a, const OptDateTime& b)
{
    return a && b && *a == *b;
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
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TrashEntry& a, const TrashEntry& b) { return b.deletedAt < a.deletedAt; });
    return entries;
}

QList<TrashEntry> AppState::_itemTrashEntries() const
{
    QHash<QString, qsizetype> deletedById;
    QHash<QString, QList<qsizetype>> deletedChildren;
    QList<qsizetype> deleted;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items.at(i);
        if (!item.deletedAt)
            continue;
        deleted.append(i);
        if (!deletedById.contains(item.id))
            deletedById.insert(item.id, i);
        if (item.parentId)
            deletedChildren[*item.parentId].append(i);
    }

    QList<TrashEntry> entries;
    for (const qsizetype i : std::as_const(deleted)) {
        const Item& item = m_items.at(i);
        const Item* deletedParent = nullptr;
        if (item.parentId) {
            const auto found = deletedById.constFind(*item.parentId);
            if (found != deletedById.cend())
                deletedParent = &m_items.at(*found);
        }
        // Deleted in the same operation as its parent: it comes and goes with the parent's entry.
        if (deletedParent && sameMoment(deletedParent->deletedAt, item.deletedAt))
            continue;

        QStringList ids{item.id};
        QSet<QString> seen{item.id};
        for (qsizetype k = 0; k < ids.size(); ++k) {
            const Item& atHand = m_items.at(deletedById.value(ids.at(k)));
            for (const qsizetype child : deletedChildren.value(atHand.id)) {
                const Item& c = m_items.at(child);
                if (sameMoment(c.deletedAt, atHand.deletedAt) && !seen.contains(c.id)) {
                    seen.insert(c.id);
                    ids.append(c.id);
                }
            }
        }

        std::optional<QString> parentTitle;
        if (deletedParent) {
            parentTitle = deletedParent->title;
        } else if (item.parentId) {
            if (const auto parent = itemById(*item.parentId))
                parentTitle = parent->title;
        }
        entries.append(TrashEntry(TrashKind::item, item.id, ids, item.title, *item.deletedAt, parentTitle,
                                  deletedParent != nullptr));
    }
    return entries;
}

QCoro::Task<TrashRestoreResult> AppState::restoreFromTrash(TrashEntry entry, bool withAncestors)
{
    QPointer<AppState> self(this);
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
        OrderedStringSet toRestore;
        for (const Item& item : std::as_const(m_items)) {
            if (item.deletedAt && entry.ids.contains(item.id))
                toRestore.insert(item.id);
        }
        if (toRestore.isEmpty())
            co_return TrashRestoreResult::missing;
        QString head = toRestore.contains(entry.id) ? entry.id : toRestore.values().constFirst();

        if (withAncestors) {
            const QList<TrashEntry> entries = trashEntries();
            for (;;) {
                const qsizetype h = _indexOfStoredItem(head);
                if (h < 0 || !m_items.at(h).parentId)
                    break;
                const QString parentId = *m_items.at(h).parentId;
                const auto owner = std::find_if(entries.cbegin(), entries.cend(), [&](const TrashEntry& e) {
                    return e.kind == TrashKind::item && e.ids.contains(parentId);
                });
                if (owner == entries.cend())
                    break;
                QStringList added;
                for (const Item& item : std::as_const(m_items)) {
                    if (item.deletedAt && owner->ids.contains(item.id) && !toRestore.contains(item.id) &&
                        !added.contains(item.id))
                        added.append(item.id);
                }
                if (added.isEmpty())
                    break;
                for (const QString& id : std::as_const(added))
                    toRestore.insert(id);
                head = added.contains(owner->id) ? owner->id : added.constFirst();
            }
        }

        // Children whose parent stays away move to the top level, all behind the current top-level items.
        const int topOrder = _nextOrder(std::nullopt);
        QList<Item> restoring;
        for (Item& item : m_items) {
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
    const DateTime cutoff = clockNow().addHours(-*m_trashAutoCleanDays * kHoursPerDay);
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
    m_storage.saveTrashSettings(m_trashAutoCleanDays, true);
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
    m_storage.saveTrashSettings(m_trashAutoCleanDays, false);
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
    m_storage.saveTrashSettings(m_trashAutoCleanDays, false);
}
