#pragma once

#include "pushed_record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ServiceContext;
class SyncWriter;
struct SyncChange;

struct PullPage {
    QByteArray recordsJson; // the JSON array of wire records, as text
    int count = 0;
    std::optional<qint64> cursor;
    bool hasMore = false;
};

struct PushOutcome {
    bool failed = false; // the chunk could not be committed; nothing of it was kept
    QStringList accepted;
    QStringList purged;
    QList<StorePushRejection> rejected;
};

// What a change to the records came to, handed over once it is committed (or failed).
struct SyncChangeResult {
    bool accountGone = false; // the account was deleted before the change came to be applied
    PushOutcome push;
    std::optional<int> purged; // purge: how many keys were newly purged; none when it could not be committed
};
using SyncChangeDone = std::function<void(SyncChangeResult)>;

// The records of every user, stored by the rules of sync_rules.h.
//
// Changes (pushes, purges) are read on the service thread and applied by one writer in the order they came
// in: changes that arrive while a commit is on its way are applied together in the next transaction, and
// each is answered only once the transaction holding it is committed. Sequence numbers and verdicts are
// those each change would have got alone, in that order.
class SyncStore final {
public:
    explicit SyncStore(ServiceContext& context);
    ~SyncStore();
    SyncStore(const SyncStore&) = delete;
    SyncStore& operator=(const SyncStore&) = delete;

    // At most `limit` records, and no more than `maxBytes` of them unless one record alone is larger.
    PullPage pull(const QString& userId, std::optional<qint64> since, int limit, qsizetype maxBytes);
    // `elements` as push_body_reader.h reads them. `done` runs on the writer's thread.
    void push(const QString& userId, QList<PushElement> elements, SyncChangeDone done);
    // Marks the {"entity", "id"} elements purged.
    void purge(const QString& userId, const QJsonArray& records, SyncChangeDone done);

private:
    // On the writer: applies `changes` in one transaction and hands each its result.
    void apply(QSqlDatabase& db, QList<SyncChange>& changes);
    SyncChangeResult applyOne(SyncChange& change);
    PushOutcome applyPush(const SyncChange& change, const QByteArray& userId);
    int applyPurge(const SyncChange& change, const QByteArray& userId);

    struct Statements;

    ServiceContext& m_context;
    qint64 m_lastSequence = 0;                // the writer's alone once it runs
    std::unique_ptr<Statements> m_statements; // the writer's, for its connection
    std::unique_ptr<SyncWriter> m_writer;
};
