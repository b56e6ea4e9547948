#include "sync_engine.h"

#include <QHash>
#include <QPointer>

SyncEngine::SyncEngine(RemoteDataSource& remote, QObject* parent) : QObject(parent), m_remote(remote) {}

bool SyncEngine::pulledWins(const SyncRecord& pulled, const std::optional<SyncRecord>& local)
{
    if (!local || pulled.purged()) {
        return true;
    }
    if (pulled.updatedAt() != local->updatedAt()) {
        return pulled.updatedAt() > local->updatedAt();
    }
    return pulled.deleted() && !local->deleted();
}

bool SyncEngine::localWins(const SyncRecord& local, const SyncRecord* pulled)
{
    if (!pulled) {
        return true;
    }
    if (pulled->purged()) {
        return false;
    }
    if (local.updatedAt() != pulled->updatedAt()) {
        return local.updatedAt() > pulled->updatedAt();
    }
    return local.deleted() && !pulled->deleted();
}

QCoro::Task<SyncResult> SyncEngine::sync(std::optional<qint64> since, const SyncLocalStore& store)
{
    return sync(since, store.collectDirtyRecords(),
                [&store](SyncEntity entity, const QString& id) { return store.lookupRecord(entity, id); });
}

QCoro::Task<SyncResult> SyncEngine::sync(std::optional<qint64> since, QList<SyncRecord> dirty, SyncLookup lookup)
{
    QPointer<SyncEngine> self(this);
    // One token for the whole pass: its records belong to the account that was signed in when it began.
    const AccessToken token = m_remote.passToken();

    SyncResult result;
    result.cursor = since;
    QList<SyncRecord> pulled;
    for (int page = 0; page < kMaxPullPages; ++page) {
        PullResult batch = co_await m_remote.pull(result.cursor, token);
        if (!self) {
            co_return SyncResult{};
        }
        pulled.append(std::move(batch.records));
        result.skipped += batch.skipped;
        const bool moved = batch.cursor && (!result.cursor || *batch.cursor > *result.cursor);
        if (moved) {
            result.cursor = batch.cursor;
        }
        if (!batch.hasMore || !moved) {
            break;
        }
    }

    result.clockDrift = m_remote.clockDrift();

    // Only local changes are looked up among the pulled records: a pass without any builds no keys.
    QList<SyncRecord> toPush;
    if (!dirty.isEmpty()) {
        QHash<QString, qsizetype> pulledByKey;
        pulledByKey.reserve(pulled.size());
        for (qsizetype i = 0; i < pulled.size(); ++i) {
            pulledByKey.insert(pulled[i].key(), i); // a later copy of the same key replaces an earlier one
        }
        for (const SyncRecord& local : dirty) {
            const auto found = pulledByKey.constFind(local.key());
            if (localWins(local, found == pulledByKey.cend() ? nullptr : &pulled[*found])) {
                toPush.append(local);
            }
        }
    }

    result.toApply.reserve(pulled.size());
    for (SyncRecord& record : pulled) {
        if (pulledWins(record, lookup(record.entity(), record.id()))) {
            result.toApply.append(std::move(record));
        }
    }

    if (!toPush.isEmpty()) {
        const PushResult pushed = co_await m_remote.push(toPush, token);
        if (!self) {
            co_return SyncResult{};
        }
        for (const SyncRecord& record : toPush) {
            if (pushed.accepted.contains(record.key())) {
                result.accepted.append(record);
            }
        }
        result.purgedKeys = pushed.purged;
    }
    co_return result;
}
