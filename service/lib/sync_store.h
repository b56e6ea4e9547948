#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ServiceContext;

struct PullPage {
    QByteArray recordsJson; // the JSON array of wire records, as text
    int count = 0;
    std::optional<qint64> cursor;
    bool hasMore = false;
};

struct StorePushRejection {
    std::optional<QString> key; // none when the element did not even name its record
    bool permanent = true;
    QString reason;
};

struct PushOutcome {
    bool failed = false; // the chunk could not be committed; nothing of it was kept
    QStringList accepted;
    QStringList purged;
    QList<StorePushRejection> rejected;
};

// The records of every user, stored by the rules of sync_rules.h.
class SyncStore final {
public:
    explicit SyncStore(ServiceContext& context);

    // At most `limit` records, and no more than `maxBytes` of them unless one record alone is larger.
    PullPage pull(const QString& userId, std::optional<qint64> since, int limit, qsizetype maxBytes);
    // `sentData`: each record's "data" text as received (an empty view where it must be written anew), or
    // nothing at all.
    PushOutcome push(const QString& userId, const QJsonArray& records, const QList<QByteArrayView>& sentData = {});
    // Marks the {"entity", "id"} elements purged; how many were newly purged, nothing when the change could
    // not be committed.
    std::optional<int> purge(const QString& userId, const QJsonArray& records);

private:
    ServiceContext& m_context;
    qint64 m_lastSequence = 0;
};
