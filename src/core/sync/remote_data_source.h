#pragma once

#include "sync_record.h"

#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// One page of changed records.
struct PullResult {
    QList<SyncRecord> records; // in reply order
    std::optional<qint64> cursor;
    bool hasMore = false;
    int skipped = 0; // elements that could not be read
};

struct PushResult {
    QSet<QString> accepted; // record keys
    QSet<QString> purged;
};

using AccessToken = std::optional<QString>;

// What the sync engine needs of the service. A pass reads the access token once (passToken) and hands it
// to every request it makes, so a pass started for one account never carries another account's token.
class RemoteDataSource {
public:
    virtual ~RemoteDataSource() = default;

    virtual AccessToken passToken() const = 0;
    // Fail with SyncException; never return a partial result.
    virtual QCoro::Task<PullResult> pull(std::optional<qint64> since, AccessToken token) = 0;
    virtual QCoro::Task<PushResult> push(QList<SyncRecord> records, AccessToken token) = 0;
    // Device clock minus service clock at the last reply that told; none until one did.
    virtual std::optional<std::chrono::milliseconds> clockDrift() const { return std::nullopt; }
};
