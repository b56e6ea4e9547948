#pragma once

#include "remote_data_source.h"
#include "sync_local_store.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// The outcome of one pass.
struct SyncResult {
    QList<SyncRecord> toApply;  // pulled records the device must apply, in pull order
    QList<SyncRecord> accepted; // pushed records the service took, in push order
    std::optional<qint64> cursor;
    int skipped = 0; // pulled records that could not be read
    QSet<QString> purgedKeys;
    // Device clock minus service clock when the pull ended: what turns a device's stamp into the service's
    // time, to weigh it against a stamp the service made (a purge).
    std::optional<std::chrono::milliseconds> clockDrift;
};

// One synchronisation pass: pull everything changed since the cursor, decide per record which side wins,
// push what the device wins. The whole conflict policy lives here: the later `updatedAt` wins, a deletion
// wins a tie, and a purge on the service always wins. The engine changes no local data itself.
class SyncEngine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncEngine)

public:
    // A service that always reports more cannot keep a pass alive; the next pass goes on from the cursor.
    static constexpr int kMaxPullPages = 200;

    explicit SyncEngine(RemoteDataSource& remote, QObject* parent = nullptr);

    // Fails with the failing pull's or push's SyncException; a failed pass returns nothing partial.
    QCoro::Task<SyncResult> sync(std::optional<qint64> since, QList<SyncRecord> dirty, SyncLookup lookup);
    // The same over a local store, which must outlive the pass.
    QCoro::Task<SyncResult> sync(std::optional<qint64> since, const SyncLocalStore& store);

    // The two halves of the decision table, exposed for the central state's tests.
    static bool pulledWins(const SyncRecord& pulled, const std::optional<SyncRecord>& local);
    static bool localWins(const SyncRecord& local, const SyncRecord* pulled);

private:
    RemoteDataSource& m_remote;
};
