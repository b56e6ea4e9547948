#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct StorePushRejection {
    std::optional<QString> key; // none when the element did not even name its record
    bool permanent = true;
    QString reason;
};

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
