/*
 * Keeps the users' records in one SQLite table and numbers stored changes with a single rising
 * sequence, which pulls use as their cursor. pull() reads a page directly from the service's
 * connection. push() and purge() only queue a SyncChange; SyncWriter later passes a group of them
 * to apply(), which runs them in one transaction, each in its own savepoint, and calls their
 * `done` callbacks after the commit. m_lastSequence mirrors the highest number in the table, so a
 * path that rolls rows back must also set it back.
 */
#include "sync_store.h"

#include "http/iso_time.h"
#include "http/json_text.h"
#include "http/push_body_reader.h"
#include "http/sqlite_statement.h"
#include "http/write_transaction.h"
#include "service_context.h"
#include "service_limits.h"
#include "sync_rules.h"
#include "sync_writer.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Joins the two names for the hash and the replies. That is unambiguous only while entities have
// no colon: entity a:b with id c and entity a with id b:c would both give a:b:c.
QString recordKey(const QString& entity, const QString& id)
{
    return entity + u':' + id;
}

// How many records one lookup statement asks for; a shorter list repeats its last key.
constexpr qsizetype kLookupChunk = 100;

// A join on the full key: "(entity, id) IN (VALUES ...)" would walk every record of the user.
QString lookupStatement()
{
    QString sql = QStringLiteral("SELECT r.entity, r.id, r.updated_at, r.deleted, r.purged FROM (VALUES (?, ?)");
    for (qsizetype i = 1; i < kLookupChunk; ++i) {
        sql += QStringLiteral(", (?, ?)");
    }
    sql += QStringLiteral(") AS k JOIN records r ON r.user_id = ? AND r.entity = k.column1 AND r.id = k.column2");
    return sql;
}

// The stored state of every key the push names from element `from` on that the user already has, a few
// statements for the push.
std::optional<QHash<QString, StoredRecordState>> storedStates(SqliteStatement& lookup, const QByteArray& userId,
                                                              const QList<PushElement>& elements, qsizetype from)
{
    // Pointers into `elements`, which must stay unchanged meanwhile; elements rejected on reading
    // have no record to look up.
    QList<const PushedRecord*> records;
    records.reserve(elements.size() - from);
    for (qsizetype i = from; i < elements.size(); ++i) {
        if (elements.at(i).record) {
            records.append(&*elements.at(i).record);
        }
    }
    QHash<QString, StoredRecordState> states;
    states.reserve(records.size());
    for (qsizetype begin = 0; begin < records.size(); begin += kLookupChunk) {
        // The statement has a fixed 100 pairs, so the last chunk is filled by repeating its last
        // key. With 250 records the third round starts at 200, and pairs from 50 on bind record
        // 249 again; the repeated rows overwrite the same hash entry.
        for (qsizetype i = 0; i < kLookupChunk; ++i) {
            const PushedRecord* record = records.at(qMin(begin + i, records.size() - 1));
            lookup.bindText(static_cast<int>(2 * i + 1), record->entity);
            lookup.bindText(static_cast<int>(2 * i + 2), record->id);
        }
        lookup.bindText(static_cast<int>(2 * kLookupChunk + 1), QByteArrayView(userId));
        SqliteStatement::Step step;
        while ((step = lookup.step()) == SqliteStatement::Step::Row) {
            states.insert(recordKey(lookup.textColumn(0), lookup.textColumn(1)),
                          StoredRecordState{lookup.int64Column(2), lookup.int64Column(3) != 0,
                                            lookup.int64Column(4) != 0});
        }
        // Reset before the step is judged, so the prepared statement is ready for its next use on
        // the failure path too.
        lookup.reset();
        if (step != SqliteStatement::Step::Done) {
            return std::nullopt;
        }
    }
    return states;
}

// The parameters of the writer's two record statements, in their order.
void bindRecord(SqliteStatement& statement, const QByteArray& userId, const PushedRecord& record, qint64 sequence)
{
    // insertNew and store share this layout; `purged` is a literal 0 in both and takes no
    // parameter.
    statement.bindText(1, QByteArrayView(userId));
    statement.bindText(2, record.entity);
    statement.bindText(3, record.id);
    statement.bindText(4, QByteArrayView(record.data));
    statement.bindInt64(5, record.updatedAtMicros);
    statement.bindInt64(6, record.deleted ? 1 : 0);
    statement.bindInt64(7, sequence);
}

bool accountExists(SqliteStatement& query, const QByteArray& userId)
{
    query.bindText(1, QByteArrayView(userId));
    const bool found = query.step() == SqliteStatement::Step::Row;
    query.reset();
    return found;
}

// Each change inside the group's transaction, so that one that fails leaves nothing behind.
class Savepoint final {
public:
    explicit Savepoint(sqlite3* db) : m_db(db) { m_active = sqliteExec(m_db, "SAVEPOINT sync_change"); }
    ~Savepoint()
    {
        if (m_active) {
            // ROLLBACK TO undoes the work but leaves the savepoint open, so a RELEASE must follow
            // to remove it.
            sqliteExec(m_db, "ROLLBACK TO sync_change");
            sqliteExec(m_db, "RELEASE sync_change");
        }
    }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    bool isActive() const { return m_active; }
    bool release()
    {
        // If the release fails, the savepoint stays active and the destructor rolls it back.
        m_active = !sqliteExec(m_db, "RELEASE sync_change");
        return !m_active;
    }

private:
    sqlite3* m_db;
    bool m_active = false;
};

} // namespace

// The writer's statements, prepared once for its connection: compiling the lookup costs about as much as
// storing the records it finds, and binding through QtSql more than running it.
struct SyncStore::Statements {
    bool prepare(const QSqlDatabase& database)
    {
        db = sqliteHandle(database);
        return lookup.prepare(db, lookupStatement()) &&
               insertNew.prepare(db, QStringLiteral(
                                         "INSERT INTO records (user_id, entity, id, data, updated_at, deleted, purged,"
                                         " seq) VALUES (?, ?, ?, ?, ?, ?, 0, ?)"
                                         " ON CONFLICT (user_id, entity, id) DO NOTHING")) &&
               store.prepare(db, QStringLiteral(
                                     "INSERT INTO records (user_id, entity, id, data, updated_at, deleted, purged, seq)"
                                     " VALUES (?, ?, ?, ?, ?, ?, 0, ?) ON CONFLICT (user_id, entity, id) DO UPDATE SET"
                                     " data = excluded.data, updated_at = excluded.updated_at,"
                                     " deleted = excluded.deleted, seq = excluded.seq")) &&
               mark.prepare(db, QStringLiteral(
                                    "INSERT INTO records (user_id, entity, id, data, updated_at, deleted, purged, seq)"
                                    " VALUES (?, ?, ?, '{}', ?, 1, 1, ?) ON CONFLICT (user_id, entity, id) DO UPDATE"
                                    " SET data = '{}', updated_at = excluded.updated_at, deleted = 1, purged = 1,"
                                    " seq = excluded.seq WHERE records.purged = 0")) &&
               account.prepare(db, QStringLiteral("SELECT 1 FROM users WHERE id = ?"));
    }

    sqlite3* db = nullptr;
    SqliteStatement lookup;
    SqliteStatement insertNew; // a record the user does not have yet
    // Overwrites a held copy but leaves its `purged` flag alone, so it must run only after
    // judgePush has answered Store.
    SqliteStatement store;
    // Also inserts a tombstone for a key the user never stored, so a later push of it is answered
    // as purged. An already purged row fails the WHERE and counts as no change.
    SqliteStatement mark;
    SqliteStatement account;
};

SyncStore::SyncStore(ServiceContext& context) : m_context(context)
{
    QSqlQuery query(m_context.database());
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS records ("
                              " user_id TEXT NOT NULL, entity TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL,"
                              " updated_at INTEGER NOT NULL, deleted INTEGER NOT NULL, purged INTEGER NOT NULL,"
                              " seq INTEGER NOT NULL UNIQUE, PRIMARY KEY (user_id, entity, id))"));
    query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS records_by_user_seq ON records (user_id, seq)"));
    // Numbering resumes after the highest stored number: with 42 in the table the next change gets
    // 43, and an empty table yields 0, so the first gets 1.
    if (query.exec(QStringLiteral("SELECT MAX(seq) FROM records")) && query.next()) {
        m_lastSequence = query.value(0).toLongLong();
    }
    query.finish();
    // Created last, so that m_lastSequence is set before the writer can call apply(). The second
    // callback drops the prepared statements, which belong to the writer's connection.
    m_writer = std::make_unique<SyncWriter>(
        m_context.database(), m_context.syncWritesHeld(),
        [this](QSqlDatabase& db, QList<SyncChange>& changes) { apply(db, changes); }, [this] { m_statements.reset(); });
}

// The writer stops first: it applies changes with this store.
SyncStore::~SyncStore()
{
    m_writer.reset();
}

PullPage SyncStore::pull(const QString& userId, std::optional<qint64> since, int limit, qsizetype maxBytes)
{
    PullPage page;
    page.cursor = since;
    // SQLite's own statement: a page is up to thousands of rows, and each value through QtSql would be a
    // QVariant and a trip through UTF-16. The texts and the stored data go into the page as the UTF-8 they are.
    SqliteStatement query;
    if (!query.prepare(sqliteHandle(m_context.database()),
                       QStringLiteral("SELECT entity, id, data, updated_at, deleted, purged, seq FROM records"
                                      " WHERE user_id = ? AND seq > ? ORDER BY seq LIMIT ?"))) {
        page.recordsJson = QByteArrayLiteral("[]");
        return page;
    }
    query.bindText(1, userId);
    // Sequences start at 1, so -1 lets a first pull see every record of the user.
    query.bindInt64(2, since.value_or(-1));
    // One row beyond the page shows whether more follow: with a limit of 2, a third row sets
    // hasMore and is not returned.
    query.bindInt64(3, qint64(limit) + 1);

    QByteArray& out = page.recordsJson;
    out.reserve(qMin<qsizetype>(qsizetype(limit) * 256, maxBytes));
    out.append('[');
    QByteArray record;
    while (query.step() == SqliteStatement::Step::Row) {
        if (page.count == limit) {
            page.hasMore = true;
            break;
        }
        const bool purged = query.int64Column(5) != 0;
        // Built apart from the page so that it can still be dropped if it doesn't fit.
        record.clear();
        record.append("{\"id\":");
        appendJsonUtf8String(record, query.bytesColumn(1));
        record.append(",\"entity\":");
        appendJsonUtf8String(record, query.bytesColumn(0));
        record.append(",\"data\":");
        // The stored text goes in unparsed and therefore has to be valid JSON already.
        if (purged)
            record.append("{}");
        else
            record.append(query.bytesColumn(2));
        record.append(",\"updatedAt\":\"");
        appendIsoUtcMicros(record, query.int64Column(3));
        record.append(query.int64Column(4) != 0 ? "\",\"deleted\":true" : "\",\"deleted\":false");
        if (purged) {
            record.append(",\"purged\":true");
        }
        record.append('}');
        // A page ends by size too, but always carries at least one record so that pulls move on.
        if (page.count > 0 && out.size() + 1 + record.size() > maxBytes) {
            page.hasMore = true;
            break;
        }
        if (page.count > 0) {
            out.append(',');
        }
        out.append(record);
        // Moves only with a record that made it into the page, so a row dropped for size comes
        // first in the next pull.
        page.cursor = query.int64Column(6);
        ++page.count;
    }
    query.reset();
    out.append(']');
    return page;
}

void SyncStore::push(const QString& userId, QList<PushElement> elements, SyncChangeDone done)
{
    SyncChange change;
    change.userId = userId;
    change.done = std::move(done);
    change.elements = std::move(elements);
    m_writer->submit(std::move(change));
}

void SyncStore::purge(const QString& userId, const QJsonArray& records, SyncChangeDone done)
{
    SyncChange change;
    change.userId = userId;
    change.isPurge = true;
    change.purgedAtMicros = m_context.nowMicros();
    change.done = std::move(done);
    for (const QJsonValue& element : records) {
        const QJsonObject object = element.toObject();
        const QJsonValue entity = object.value(QStringLiteral("entity"));
        const QJsonValue id = object.value(QStringLiteral("id"));
        // Keys that fail a check are skipped, neither reported nor counted; a colon in the entity
        // would make recordKey ambiguous.
        if (!isRecordName(entity) || !isRecordName(id) || entity.toString().contains(u':') ||
            !isStorableRecordName(entity.toString()) || !isStorableRecordName(id.toString())) {
            continue;
        }
        change.purgeKeys.append({entity.toString(), id.toString()});
    }
    m_writer->submit(std::move(change));
}

// Applies the group in one transaction. The results are held back until the commit, since a failed
// one takes back changes that had succeeded on their own.
void SyncStore::apply(QSqlDatabase& db, QList<SyncChange>& changes)
{
    const qint64 sequenceBefore = m_lastSequence;
    QList<SyncChangeResult> results;
    results.reserve(changes.size());
    bool committed = false;
    {
        // Prepared with the first group on the writer's connection; after a failure the next group
        // tries again.
        if (!m_statements) {
            auto statements = std::make_unique<Statements>();
            if (statements->prepare(db)) {
                m_statements = std::move(statements);
            }
        }
        WriteTransaction transaction(db);
        if (m_statements && transaction.isActive()) {
            for (SyncChange& change : changes) {
                results.append(applyOne(change));
            }
            committed = transaction.commit();
        }
    }
    for (qsizetype i = 0; i < changes.size(); ++i) {
        // Without a commit `results` may be empty, so it isn't read; each change then gets a
        // failed push and no purge count, which both routes answer with a 500.
        SyncChangeResult result = committed ? std::move(results[i]) : SyncChangeResult{};
        if (!committed) {
            result.push.failed = true;
        }
        changes[i].done(std::move(result));
    }
    if (!committed) {
        // The numbers went back with the rows and will be given out again.
        m_lastSequence = sequenceBefore;
    }
}

SyncChangeResult SyncStore::applyOne(SyncChange& change)
{
    SyncChangeResult result;
    const QByteArray userId = change.userId.toUtf8();
    // A deletion of the account may have come in meanwhile (it does not wait for the writer): the change
    // then comes after it, as a request with the account's token would.
    if (!accountExists(m_statements->account, userId)) {
        result.accountGone = true;
        return result;
    }
    const qint64 sequenceBefore = m_lastSequence;
    Savepoint savepoint(m_statements->db);
    if (!savepoint.isActive()) {
        result.push.failed = true;
        return result;
    }
    if (change.isPurge) {
        result.purged = applyPurge(change, userId);
    } else {
        result.push = applyPush(change, userId);
    }
    // Returning without a release lets the Savepoint destructor undo this change alone; the others
    // in the group stand.
    if (result.push.failed || !savepoint.release()) {
        m_lastSequence = sequenceBefore;
        // No purge count and a failed push, so the reply is an error whichever kind of change it
        // was.
        return SyncChangeResult{false, PushOutcome{true, {}, {}, {}}, std::nullopt};
    }
    return result;
}

PushOutcome SyncStore::applyPush(const SyncChange& change, const QByteArray& userId)
{
    PushOutcome outcome;
    // Records new to the service (a device's first sync) are stored with one statement each and need no
    // lookup; from the first record the service already holds on, the rest of the push is looked up.
    std::optional<QHash<QString, StoredRecordState>> stored;
    for (qsizetype i = 0; i < change.elements.size(); ++i) {
        const PushElement& element = change.elements.at(i);
        if (!element.record) {
            outcome.rejected.append(element.rejection);
            continue;
        }
        const PushedRecord& record = *element.record;
        const QString key = recordKey(record.entity, record.id);
        // While nothing has been looked up, judgePush gets no stored state and answers Store, so
        // the insert is tried first. Take keys A, B and C with B held: A is inserted, B changes no
        // row, and B and C are then looked up together.
        if (!stored && judgePush(std::nullopt, record.updatedAtMicros, record.deleted) == PushVerdict::Store) {
            SqliteStatement& insertNew = m_statements->insertNew;
            // The number is only tried here and counted once a row is written, so a failed or
            // empty insert uses none up.
            bindRecord(insertNew, userId, record, m_lastSequence + 1);
            if (!insertNew.execute()) {
                outcome.rejected.append(StorePushRejection{key, false, kRejectStorage});
                continue;
            }
            // No error but no row either means that the key exists; the record falls through to
            // the lookup.
            if (insertNew.changes() > 0) {
                ++m_lastSequence;
                outcome.accepted.append(key);
                continue;
            }
        }
        // Runs at most once per push, inside the transaction, so it also sees rows inserted by
        // earlier elements. A failed lookup fails the whole push, and applyOne undoes what was
        // stored so far.
        if (!stored && !(stored = storedStates(m_statements->lookup, userId, change.elements, i))) {
            return PushOutcome{true, {}, {}, {}};
        }
        const auto found = stored->constFind(key);
        const std::optional<StoredRecordState> held =
            found == stored->cend() ? std::nullopt : std::optional<StoredRecordState>(*found);
        switch (judgePush(held, record.updatedAtMicros, record.deleted)) {
        case PushVerdict::Store:
            bindRecord(m_statements->store, userId, record, m_lastSequence + 1);
            if (m_statements->store.execute()) {
                ++m_lastSequence;
                // The same key later in this push meets this copy.
                stored->insert(key, StoredRecordState{record.updatedAtMicros, record.deleted, false});
                outcome.accepted.append(key);
            } else {
                outcome.rejected.append(StorePushRejection{key, false, kRejectStorage});
            }
            break;
        // Accepted without a new number, so later pulls don't report the record again.
        case PushVerdict::AlreadyHeld:
            outcome.accepted.append(key);
            break;
        // Permanent, unlike a storage failure: sending the same copy again can't win.
        case PushVerdict::Stale:
            outcome.rejected.append(StorePushRejection{key, true, kRejectStale});
            break;
        case PushVerdict::Purged:
            outcome.purged.append(key);
            break;
        }
    }
    return outcome;
}

// Returns how many keys became purged by this change. Of three keys with one purged before, two
// take new numbers and the result is 2.
int SyncStore::applyPurge(const SyncChange& change, const QByteArray& userId)
{
    int purgedCount = 0;
    SqliteStatement& mark = m_statements->mark;
    for (const auto& [entity, id] : change.purgeKeys) {
        mark.bindText(1, QByteArrayView(userId));
        mark.bindText(2, entity);
        mark.bindText(3, id);
        mark.bindInt64(4, change.purgedAtMicros);
        mark.bindInt64(5, m_lastSequence + 1);
        if (mark.execute() && mark.changes() > 0) {
            ++m_lastSequence;
            ++purgedCount;
        }
    }
    return purgedCount;
}
