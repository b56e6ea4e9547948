#pragma once

#include "sync_record.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// One page of a pass as the device is to keep it: the pulled records it must apply, in pull order, and the
// cursor the next pull starts from once they are kept.
struct PulledPage {
    QList<SyncRecord> toApply;
    std::optional<qint64> since;  // where this page's pull started
    std::optional<qint64> cursor; // where the next one starts
    int skipped = 0;              // records of the page that could not be read
    // Device clock minus service clock when the page came: what turns a device's stamp into the service's
    // time, to weigh it against a stamp the service made (a purge).
    std::optional<std::chrono::milliseconds> clockDrift;
};

// What a sync pass needs of the device's records; the central state implements it.
class SyncLocalStore {
public:
    virtual ~SyncLocalStore() = default;

    // Every record that needs a push, deleted ones included.
    virtual QList<SyncRecord> collectDirtyRecords() const = 0;
    // The local copy of (entity, id), soft-deleted or not; nothing for Unknown.
    virtual std::optional<SyncRecord> lookupRecord(SyncEntity entity, const QString& id) const = 0;
    // Applies the page's records and stores them, then its cursor: a pass pulls the next page only once this
    // one is kept, so that it never holds more than a page and a failure later loses nothing kept. False: the
    // device no longer takes this pass's records (another account), and the pass ends there.
    virtual QCoro::Task<bool> keepPage(PulledPage page) = 0;
};
