#pragma once

#include "sync_record.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The current local copy of a record as an envelope, or nothing when the device has none.
using SyncLookup = std::function<std::optional<SyncRecord>(SyncEntity entity, const QString& id)>;

// What a sync pass needs of the device's records; the central state implements it.
class SyncLocalStore {
public:
    virtual ~SyncLocalStore() = default;

    // Every record that needs a push, deleted ones included.
    virtual QList<SyncRecord> collectDirtyRecords() const = 0;
    // The local copy of (entity, id), soft-deleted or not; nothing for Unknown.
    virtual std::optional<SyncRecord> lookupRecord(SyncEntity entity, const QString& id) const = 0;
};
