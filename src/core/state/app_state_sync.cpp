#include "app_state.h"
#include "services/storage_service.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_log.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QSet>

namespace {

constexpr qsizetype kPurgeBatchSize = 500;
constexpr qint64 kHoursPerDay = 24;

template <typename Record> qsizetype indexById(const QList<Record>& records, const QString& id)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records.at(i).id == id)
            return i;
    }
    return -1;
}

template <typename Record>
std::optional<SyncRecord> lookupIn(const QList<Record>& records, SyncEntity entity, const QString& id)
{
    const qsizetype i = indexById(records, id);
    if (i < 0)
        return std::nullopt;
    return syncRecordOf(entity, records.at(i));
}

template <typename Record> void collectDirty(const QList<Record>& records, SyncEntity entity, QList<SyncRecord>& out)
{
    for (const Record& record : records) {
        if (record.dirty)
            out.append(syncRecordOf(entity, record));
    }
}

// Reads a pulled record into its list in place of the stored copy. An envelope that says deleted makes
// the record deleted whatever its data carries, so a tombstone never comes back to life on this device.
// False, with the reason, when the data cannot be read.
template <typename Record> bool putPulled(QList<Record>& records, const SyncRecord& pulled, QString& error)
{
    std::optional<Record> read = Record::fromJson(pulled.data(), &error);
    if (!read)
        return false;
    read->dirty = false;
    if (pulled.deleted() && !read->deletedAt)
        read->deletedAt = pulled.updatedAt();
    const qsizetype i = indexById(records, read->id);
    if (i >= 0)
        records[i] = std::move(*read);
    else
        records.append(std::move(*read));
    return true;
}

// Clears dirty unless the record changed again after the copy the service took.
template <typename Record> void clearDirtyIn(QList<Record>& records, const SyncRecord& accepted)
{
    const qsizetype i = indexById(records, accepted.id());
    if (i >= 0 && !(records.at(i).updatedAt > accepted.updatedAt()))
        records[i].dirty = false;
}

template <typename Record> bool markDirtyIn(QList<Record>& records, const QString& id)
{
    const qsizetype i = indexById(records, id);
    if (i < 0)
        return false;
    records[i].dirty = true;
    return true;
}

template <typename Record>
void dropFrom(QList<Record>& records, SyncEntity entity, const QSet<QString>& keys, bool onlyDeleted,
              QList<SyncEntity>& kinds, QSet<QString>& removed)
{
    const QString prefix = syncEntityName(entity) + u':';
    const qsizetype dropped = records.removeIf([&](const Record& record) {
        const QString key = prefix + record.id;
        if (!keys.contains(key) || (onlyDeleted && !record.deletedAt))
            return false;
        removed.insert(key);
        return true;
    });
    if (dropped > 0)
        kinds.append(entity);
}

} // namespace

QCoro::Task<SyncResult> AppState::runSync(SyncEngine& engine)
{
    if (m_syncing || m_importing)
        co_return SyncResult{};
    m_syncing = true;
    const QString owner = m_dataOwner;
    QPointer<AppState> self(this);
    // After any wait the user may have signed out or switched account: what is left of the pass belongs to
    // the previous owner and must not land in the new owner's data.
    auto ownerChanged = [&]() {
        if (m_dataOwner == owner)
            return false;
        m_syncing = false;
        emit changed();
        return true;
    };
    try {
        // The lookup runs after the pull; it must not reach a state destroyed meanwhile.
        SyncLookup lookup = [self](SyncEntity entity, const QString& id) {
            return self ? self->lookupRecord(entity, id) : std::nullopt;
        };
        QList<SyncRecord> dirty = collectDirtyRecords();
        SyncResult result = co_await engine.sync(m_lastSyncCursor, std::move(dirty), std::move(lookup));
        if (!self || ownerChanged())
            co_return SyncResult{};

        _applyRemoteRecords(result.toApply);
        _clearDirty(result.accepted);
        if (!result.purgedKeys.isEmpty()) {
            const QStringList keys(result.purgedKeys.cbegin(), result.purgedKeys.cend());
            _dropLocalRecords(keys, false);
            if (m_pendingPurges.removeIf([&](const QString& key) { return result.purgedKeys.contains(key); }) > 0)
                _savePendingPurges();
        }
        if (result.skipped > 0) {
            m_skippedRemoteTotal += result.skipped;
            qCDebug(lcSync).noquote() << u"云端有 " + QString::number(result.skipped) +
                                             u" 条记录本机解析不了，已跳过且不会再拉取（累计 " +
                                             QString::number(m_skippedRemoteTotal) + u" 条）";
        }
        co_await _persistAll();
        if (!self || ownerChanged())
            co_return SyncResult{};
        if (result.cursor) {
            m_lastSyncCursor = result.cursor;
            m_storage.saveLastSyncCursor(*result.cursor);
        }
        m_lastSyncedAt = clockNow().toLocal();
        m_storage.saveLastSyncedAt(*m_lastSyncedAt);
        co_await refreshWishPlans();
        if (!self || ownerChanged())
            co_return SyncResult{};
        co_await _rebuildAllReminders();
        if (!self || ownerChanged())
            co_return SyncResult{};
        m_syncing = false;
        emit changed();
        co_return result;
    } catch (...) {
        if (self) {
            m_syncing = false;
            emit changed();
        }
        throw;
    }
}

QCoro::Task<SyncResult> AppState::runSyncWhenIdle(SyncEngine& engine)
{
    const bool idle = co_await _waitUntilSyncIdle();
    if (!idle)
        co_return SyncResult{};
    co_return co_await runSync(engine);
}

QCoro::Task<bool> AppState::_waitUntilSyncIdle()
{
    QPointer<AppState> self(this);
    // Every end of a pass or an import emits changed().
    while (m_syncing || m_importing) {
        auto nextChange = qCoro(this, &AppState::changed);
        co_await nextChange;
        if (!self)
            co_return false;
    }
    co_return true;
}

QList<SyncRecord> AppState::collectDirtyRecords() const
{
    QList<SyncRecord> out;
    collectDirty(m_items, SyncEntity::Item, out);
    collectDirty(m_routines, SyncEntity::Routine, out);
    collectDirty(m_specialDays, SyncEntity::SpecialDay, out);
    collectDirty(m_lifeGoals, SyncEntity::LifeGoal, out);
    collectDirty(m_wishPlans, SyncEntity::WishPlan, out);
    collectDirty(m_inspirations, SyncEntity::Inspiration, out);
    collectDirty(m_focusSessions, SyncEntity::FocusSession, out);
    for (auto it = m_routineCheckinSync.cbegin(); it != m_routineCheckinSync.cend(); ++it) {
        if (it->dirty)
            out.append(_checkinRecord(it.key(), *it));
    }
    return out;
}

std::optional<SyncRecord> AppState::lookupRecord(SyncEntity entity, const QString& id) const
{
    switch (entity) {
    case SyncEntity::Item:
        return lookupIn(m_items, entity, id);
    case SyncEntity::Routine:
        return lookupIn(m_routines, entity, id);
    case SyncEntity::SpecialDay:
        return lookupIn(m_specialDays, entity, id);
    case SyncEntity::LifeGoal:
        return lookupIn(m_lifeGoals, entity, id);
    case SyncEntity::Inspiration:
        return lookupIn(m_inspirations, entity, id);
    case SyncEntity::FocusSession:
        return lookupIn(m_focusSessions, entity, id);
    case SyncEntity::WishPlan:
        return lookupIn(m_wishPlans, entity, id);
    case SyncEntity::RoutineCheckin: {
        const auto found = m_routineCheckinSync.constFind(id);
        if (found == m_routineCheckinSync.cend())
            return std::nullopt;
        return _checkinRecord(id, *found);
    }
    case SyncEntity::Unknown:
        break;
    }
    return std::nullopt;
}

SyncRecord AppState::_checkinRecord(const QString& key, const CheckinSync& state) const
{
    const auto time = m_routineCheckinTimes.constFind(key);
    const OptDateTime at = time != m_routineCheckinTimes.cend() ? OptDateTime(*time) : std::nullopt;
    return SyncRecord(key, SyncEntity::RoutineCheckin, CheckinSync::payload(key, at, state.deleted, state.updatedAt),
                      state.updatedAt, state.deleted);
}

void AppState::_applyRemoteRecords(const QList<SyncRecord>& records)
{
    QStringList purged;
    for (const SyncRecord& record : records) {
        if (record.purged())
            purged.append(record.key());
    }
    if (!purged.isEmpty()) {
        _dropLocalRecords(purged, false);
        const QSet<QString> purgedSet(purged.cbegin(), purged.cend());
        if (m_pendingPurges.removeIf([&](const QString& key) { return purgedSet.contains(key); }) > 0)
            _savePendingPurges();
    }
    for (const SyncRecord& record : records) {
        if (!record.purged())
            _applyRemoteRecord(record);
    }
}

bool AppState::_applyRemoteRecord(const SyncRecord& record)
{
    const SyncEntity entity = record.entity();
    if (entity == SyncEntity::Unknown) {
        qCDebug(lcSync).noquote() << u"跳过未知同步实体（" + record.entityName() + u":" + record.id() +
                                         u"）：本客户端版本暂不支持";
        return false;
    }
    // The engine chose this record against the copy it saw before the push; the user may have changed the
    // record since. A newer local change stays, still dirty, and goes out with the next pass.
    if (!SyncEngine::pulledWins(record, lookupRecord(entity, record.id())))
        return false;
    QString error;
    bool applied = false;
    switch (entity) {
    case SyncEntity::Item:
        applied = putPulled(m_items, record, error);
        break;
    case SyncEntity::Routine:
        applied = putPulled(m_routines, record, error);
        break;
    case SyncEntity::SpecialDay:
        applied = putPulled(m_specialDays, record, error);
        break;
    case SyncEntity::LifeGoal:
        applied = putPulled(m_lifeGoals, record, error);
        break;
    case SyncEntity::Inspiration:
        applied = putPulled(m_inspirations, record, error);
        break;
    case SyncEntity::FocusSession:
        applied = putPulled(m_focusSessions, record, error);
        break;
    case SyncEntity::WishPlan:
        applied = putPulled(m_wishPlans, record, error);
        break;
    case SyncEntity::RoutineCheckin:
        _applyRemoteCheckin(record);
        applied = true;
        break;
    case SyncEntity::Unknown:
        break;
    }
    if (!applied)
        qCDebug(lcSync).noquote() << u"跳过无法解析的远端记录（" + record.entityName() + u":" + record.id() + u"）：" +
                                         error;
    return applied;
}

void AppState::_applyRemoteCheckin(const SyncRecord& record)
{
    const QString& key = record.id();
    const OptDateTime day = CheckinSync::dayOf(key);
    if (!day || day->isNull() || !CheckinSync::routineIdOf(key))
        return;
    const DateTime cutoff = DateTime::local(LogicalDay::today()).addHours(-kCheckinKeepDays * kHoursPerDay);
    if (*day < cutoff)
        return;
    m_routineCheckinSync.insert(key, CheckinSync(record.updatedAt(), record.deleted(), false));
    if (record.deleted()) {
        m_routineCheckins.remove(key);
        m_routineCheckinTimes.remove(key);
        return;
    }
    m_routineCheckins.insert(key);
    const QJsonValue at = record.data().value(QStringLiteral("at"));
    if (const auto time = DateTime::parse(at.isString() ? at.toString() : QString()))
        m_routineCheckinTimes.insert(key, time->toLocal());
}

void AppState::_clearDirty(const QList<SyncRecord>& accepted)
{
    for (const SyncRecord& record : accepted) {
        switch (record.entity()) {
        case SyncEntity::Item:
            clearDirtyIn(m_items, record);
            break;
        case SyncEntity::Routine:
            clearDirtyIn(m_routines, record);
            break;
        case SyncEntity::SpecialDay:
            clearDirtyIn(m_specialDays, record);
            break;
        case SyncEntity::LifeGoal:
            clearDirtyIn(m_lifeGoals, record);
            break;
        case SyncEntity::Inspiration:
            clearDirtyIn(m_inspirations, record);
            break;
        case SyncEntity::FocusSession:
            clearDirtyIn(m_focusSessions, record);
            break;
        case SyncEntity::WishPlan:
            clearDirtyIn(m_wishPlans, record);
            break;
        case SyncEntity::RoutineCheckin: {
            const auto found = m_routineCheckinSync.find(record.id());
            if (found != m_routineCheckinSync.end() && !(found->updatedAt > record.updatedAt()))
                found->dirty = false;
            break;
        }
        case SyncEntity::Unknown:
            break;
        }
    }
}

QCoro::Task<void> AppState::markDirtyByKeys(QStringList keys)
{
    bool marked = false;
    for (const QString& key : std::as_const(keys)) {
        const auto parts = splitRecordKey(key);
        if (!parts)
            continue;
        const QString& id = parts->second;
        switch (syncEntityFromName(parts->first)) {
        case SyncEntity::Item:
            marked |= markDirtyIn(m_items, id);
            break;
        case SyncEntity::Routine:
            marked |= markDirtyIn(m_routines, id);
            break;
        case SyncEntity::SpecialDay:
            marked |= markDirtyIn(m_specialDays, id);
            break;
        case SyncEntity::LifeGoal:
            marked |= markDirtyIn(m_lifeGoals, id);
            break;
        case SyncEntity::Inspiration:
            marked |= markDirtyIn(m_inspirations, id);
            break;
        case SyncEntity::FocusSession:
            marked |= markDirtyIn(m_focusSessions, id);
            break;
        case SyncEntity::WishPlan:
            marked |= markDirtyIn(m_wishPlans, id);
            break;
        case SyncEntity::RoutineCheckin: {
            const auto found = m_routineCheckinSync.find(id);
            if (found != m_routineCheckinSync.end()) {
                found->dirty = true;
                marked = true;
            }
            break;
        }
        case SyncEntity::Unknown:
            break;
        }
    }
    if (marked)
        co_await _persistAll();
}

QCoro::Task<void> AppState::flushPendingPurges(ApiRemoteDataSource& remote)
{
    const QString owner = m_dataOwner;
    QPointer<AppState> self(this);
    while (!m_pendingPurges.isEmpty()) {
        const QStringList batch = m_pendingPurges.values().mid(0, kPurgeBatchSize);
        co_await remote.purge(batch);
        // Another account's keys must not leave this account's queue.
        if (!self || m_dataOwner != owner)
            co_return;
        for (const QString& key : batch)
            m_pendingPurges.remove(key);
        _savePendingPurges();
    }
}

AppState::DroppedRecords AppState::_dropLocalRecords(const QStringList& keys, bool onlyDeleted)
{
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    DroppedRecords dropped;
    QSet<QString> removed;
    dropFrom(m_items, SyncEntity::Item, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_routines, SyncEntity::Routine, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_specialDays, SyncEntity::SpecialDay, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_lifeGoals, SyncEntity::LifeGoal, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_wishPlans, SyncEntity::WishPlan, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_inspirations, SyncEntity::Inspiration, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_focusSessions, SyncEntity::FocusSession, wanted, onlyDeleted, dropped.kinds, removed);

    const QString checkinPrefix = syncEntityName(SyncEntity::RoutineCheckin) + u':';
    for (const QString& key : wanted) {
        if (!key.startsWith(checkinPrefix))
            continue;
        const QString checkin = key.mid(checkinPrefix.size());
        const auto state = m_routineCheckinSync.constFind(checkin);
        const bool deleted =
            state != m_routineCheckinSync.cend() ? state->deleted : !m_routineCheckins.contains(checkin);
        if (onlyDeleted && !deleted)
            continue;
        const bool wasChecked = m_routineCheckins.remove(checkin);
        const bool hadTime = m_routineCheckinTimes.remove(checkin) > 0;
        const bool hadState = m_routineCheckinSync.remove(checkin) > 0;
        if (wasChecked || hadTime || hadState)
            removed.insert(key);
        if (!dropped.kinds.contains(SyncEntity::RoutineCheckin))
            dropped.kinds.append(SyncEntity::RoutineCheckin);
    }
    for (const QString& key : keys) {
        if (removed.remove(key)) // each key once, in the order given
            dropped.keys.append(key);
    }
    return dropped;
}

QCoro::Task<void> AppState::_persistEntities(QList<SyncEntity> kinds)
{
    QPointer<AppState> self(this);
    // Persistence order: items, routines, special days, life goals, wish plans, inspirations, focus
    // sessions, routine check-ins.
    const std::array order{SyncEntity::Item,         SyncEntity::Routine,       SyncEntity::SpecialDay,
                           SyncEntity::LifeGoal,     SyncEntity::WishPlan,      SyncEntity::Inspiration,
                           SyncEntity::FocusSession, SyncEntity::RoutineCheckin};
    for (SyncEntity kind : order) {
        if (!kinds.contains(kind))
            continue;
        switch (kind) {
        case SyncEntity::Item:
            co_await _persistItems();
            break;
        case SyncEntity::Routine:
            co_await _persistRoutines();
            break;
        case SyncEntity::SpecialDay:
            co_await _persistSpecialDays();
            break;
        case SyncEntity::LifeGoal:
            co_await _persistLifeGoals();
            break;
        case SyncEntity::WishPlan:
            co_await _persistWishPlans();
            break;
        case SyncEntity::Inspiration:
            co_await _persistInspirations();
            break;
        case SyncEntity::FocusSession:
            co_await _persistFocusSessions();
            break;
        case SyncEntity::RoutineCheckin:
            co_await _persistCheckins();
            break;
        case SyncEntity::Unknown:
            break;
        }
        if (!self)
            co_return;
    }
}

QCoro::Task<void> AppState::_persistAll()
{
    return _persistEntities({SyncEntity::Item, SyncEntity::Routine, SyncEntity::SpecialDay, SyncEntity::LifeGoal,
                             SyncEntity::WishPlan, SyncEntity::Inspiration, SyncEntity::FocusSession,
                             SyncEntity::RoutineCheckin});
}

void AppState::_savePendingPurges()
{
    m_storage.savePendingPurges(m_pendingPurges.values());
}
