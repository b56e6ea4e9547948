#include "sync_engine.h"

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

QCoro::Task<SyncResult> SyncEngine::sync(std::optional<qint64> since, SyncLocalStore& store)
{
    QPointer<SyncEngine> self(this);
    // One token for the whole pass: its records belong to the account that was signed in when it began.
    const AccessToken token = m_remote.passToken();

    SyncResult result;
    result.cursor = since;
    for (int page = 0; page < kMaxPullPages; ++page) {
        PullResult batch = co_await m_remote.pull(result.cursor, token);
        if (!self) {
            co_return SyncResult{};
        }
        PulledPage kept;
        kept.since = result.cursor;
        const bool moved = batch.cursor && (!result.cursor || *batch.cursor > *result.cursor);
        if (moved) {
            result.cursor = batch.cursor;
        }
        kept.cursor = result.cursor;
        kept.skipped = batch.skipped;
        kept.clockDrift = m_remote.clockDrift();
        // Each record against the device's copy as it is now: an earlier page of the pass may have changed it.
        kept.toApply.reserve(batch.records.size());
        for (SyncRecord& record : batch.records) {
            if (pulledWins(record, store.lookupRecord(record.entity(), record.id()))) {
                kept.toApply.append(std::move(record));
            }
        }
        batch.records = {};
        result.applied += int(kept.toApply.size());
        result.skipped += batch.skipped;
        const bool more = batch.hasMore && moved;
        const bool stored = co_await store.keepPage(std::move(kept));
        if (!self || !stored) {
            co_return SyncResult{};
        }
        if (!more) {
            break;
        }
    }

    result.clockDrift = m_remote.clockDrift();

    // What the pull replaced is no longer changed here: the rest wins over what the service holds, or is its
    // copy at the same instant, which the service takes without a change.
    QList<SyncRecord> toPush = store.collectDirtyRecords();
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
