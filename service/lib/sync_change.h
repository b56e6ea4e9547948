#pragma once

#include "sync_store.h"

#include <QList>
#include <QString>
#include <optional>

// A push or a purge waiting for the writer.
struct SyncChange {
    QString userId;
    bool isPurge = false;
    QList<PushElement> elements;                  // push
    QList<std::pair<QString, QString>> purgeKeys; // purge: (entity, id)
    qint64 purgedAtMicros = 0;                    // purge: read from the service's clock when it came in
    SyncChangeDone done;
};
