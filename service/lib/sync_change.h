#pragma once

#include "sync_store.h"

#include <QList>
#include <QString>
#include <optional>

// One pushed record, read and checked on the service thread.
struct PushedRecord {
    QString entity;
    QString id;
    QByteArray data;
    qint64 updatedAtMicros = 0;
    bool deleted = false;
};

// One element of a push as read: a record to judge, or its refusal.
struct PushElement {
    std::optional<PushedRecord> record;
    StorePushRejection rejection;
};

// A push or a purge waiting for the writer.
struct SyncChange {
    QString userId;
    bool isPurge = false;
    QList<PushElement> elements;                  // push
    QList<std::pair<QString, QString>> purgeKeys; // purge: (entity, id)
    qint64 purgedAtMicros = 0;                    // purge: read from the service's clock when it came in
    SyncChangeDone done;
};
