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
    int applied = 0;            // pulled records handed to the device to apply
    QList<SyncRecord> accepted; // pushed records the service took, in push order
    std::optional<qint64> cursor;
    int skipped = 0; // pulled records that could not be read
    QSet<QString> purgedKeys;
    // Device clock minus service clock when the pull ended.
    std::optional<std::chrono::milliseconds> clockDrift;
};

// One synchronisation pass: pull everything changed since the cursor page by page, each page's records
// decided against the device's copies and kept by the device before the next page is pulled, then push what
// the device still holds changed. The whole conflict policy lives here: the later `updatedAt` wins, a
// deletion wins a tie, and a purge on the service always wins. The engine changes no local data itself.
class SyncEngine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncEngine)

public:
    // A service that always reports more cannot keep a pass alive; the next pass goes on from the cursor.
    static constexpr int kMaxPullPages = 200;

    explicit SyncEngine(RemoteDataSource& remote, QObject* parent = nullptr);

    // Fails with the failing pull's or push's SyncException; the pages kept before it stay kept. The store
    // must outlive the pass.
    QCoro::Task<SyncResult> sync(std::optional<qint64> since, SyncLocalStore& store);

    // The decision table: whether the pulled copy replaces the local one. A local change the pull did not
    // replace goes out with the push (at the same instant and deletion state the service keeps its copy).
    static bool pulledWins(const SyncRecord& pulled, const std::optional<SyncRecord>& local);

private:
    RemoteDataSource& m_remote;
};
