#include "sync_store.h"

#include "iso_time.h"
#include "json_text.h"
#include "service_context.h"
#include "service_limits.h"
#include "sync_rules.h"
#include "write_transaction.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

namespace {

struct PushedRecord {
    QString entity;
    QString id;
    QByteArray data;
    qint64 updatedAtMicros = 0;
    bool deleted = false;
};

bool isName(const QJsonValue& value)
{
    return value.isString() && !value.toString().isEmpty();
}

// SQLite takes text as UTF-16 and drops a leading byte-order mark, and a lone surrogate cannot survive
// the trip to UTF-8: such a name would come back changed, so it is refused.
bool isStorableName(const QString& name)
{
    return name.size() <= ServiceLimits::kMaxRecordNameChars && QStringView(name).isValidUtf16() &&
           !name.startsWith(QChar(0xFEFF));
}

// Why an element cannot be stored; none when it can.
enum class EnvelopeFault { None, Invalid, TooLarge };

// Reads one pushed element; on failure sets `key` when the element at least named its record, and `fault`.
// `sentData` is the element's "data" text as the client sent it, when that can be kept.
std::optional<PushedRecord> readPushed(const QJsonValue& element, QByteArrayView sentData,
                                       std::optional<QString>& key, EnvelopeFault& fault)
{
    fault = EnvelopeFault::Invalid;
    const QJsonObject object = element.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue entity = object.value(QStringLiteral("entity"));
    if (!isName(id) || !isName(entity) || entity.toString().contains(u':')) {
        return std::nullopt;
    }
    key = entity.toString() + u':' + id.toString();
    if (!isStorableName(id.toString()) || !isStorableName(entity.toString())) {
        return std::nullopt;
    }
    const QJsonValue data = object.value(QStringLiteral("data"));
    const QJsonValue updatedAt = object.value(QStringLiteral("updatedAt"));
    const QJsonValue deleted = object.value(QStringLiteral("deleted"));
    if (!data.isObject() || !updatedAt.isString() || !(deleted.isBool() || deleted.isNull() || deleted.isUndefined())) {
        return std::nullopt;
    }
    const auto micros = parseIsoUtcMicros(updatedAt.toString());
    if (!micros) {
        return std::nullopt;
    }
    QByteArray json = sentData.isEmpty() ? QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact)
                                         : sentData.toByteArray();
    if (json.size() > ServiceLimits::kMaxRecordDataBytes) {
        fault = EnvelopeFault::TooLarge;
        return std::nullopt;
    }
    fault = EnvelopeFault::None;
    return PushedRecord{entity.toString(), id.toString(), std::move(json), *micros, deleted.toBool(false)};
}

QString recordKey(const QString& entity, const QString& id)
{
    return entity + u':' + id;
}

// How many records one lookup statement asks for.
constexpr qsizetype kLookupChunk = 200;

// A join on the full key: "(entity, id) IN (VALUES ...)" would walk every record of the user.
QString lookupStatement(qsizetype records)
{
    QString sql = QStringLiteral("SELECT r.entity, r.id, r.updated_at, r.deleted, r.purged FROM (VALUES (?, ?)");
    for (qsizetype i = 1; i < records; ++i)
        sql += QStringLiteral(", (?, ?)");
    sql += QStringLiteral(") AS k JOIN records r ON r.user_id = ? AND r.entity = k.column1 AND r.id = k.column2");
    return sql;
}

// The stored state of every pushed key the user already has, a few statements for the whole push.
std::optional<QHash<QString, StoredRecordState>> storedStates(QSqlDatabase& db, const QString& userId,
                                                              const QList<PushedRecord>& records)
{
    QHash<QString, StoredRecordState> states;
    states.reserve(records.size());
    QSqlQuery lookup(db);
    lookup.setForwardOnly(true);
    qsizetype prepared = 0;
    for (qsizetype begin = 0; begin < records.size(); begin += kLookupChunk) {
        const qsizetype count = qMin(kLookupChunk, records.size() - begin);
        if (count != prepared) {
            if (!lookup.prepare(lookupStatement(count)))
                return std::nullopt;
            prepared = count;
        }
        for (qsizetype i = begin; i < begin + count; ++i) {
            lookup.addBindValue(records.at(i).entity);
            lookup.addBindValue(records.at(i).id);
        }
        lookup.addBindValue(userId);
        if (!lookup.exec())
            return std::nullopt;
        while (lookup.next()) {
            states.insert(recordKey(lookup.value(0).toString(), lookup.value(1).toString()),
                          StoredRecordState{lookup.value(2).toLongLong(), lookup.value(3).toBool(),
                                            lookup.value(4).toBool()});
        }
        lookup.finish();
    }
    return states;
}

} // namespace

SyncStore::SyncStore(ServiceContext& context) : m_context(context)
{
    QSqlQuery query(m_context.database());
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS records ("
                              " user_id TEXT NOT NULL, entity TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL,"
                              " updated_at INTEGER NOT NULL, deleted INTEGER NOT NULL, purged INTEGER NOT NULL,"
                              " seq INTEGER NOT NULL UNIQUE, PRIMARY KEY (user_id, entity, id))"));
    query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS records_by_user_seq ON records (user_id, seq)"));
    if (query.exec(QStringLiteral("SELECT MAX(seq) FROM records")) && query.next()) {
        m_lastSequence = query.value(0).toLongLong();
    }
}

PullPage SyncStore::pull(const QString& userId, std::optional<qint64> since, int limit, qsizetype maxBytes)
{
    PullPage page;
    page.cursor = since;
    QSqlQuery query(m_context.database());
    query.setForwardOnly(true);
    // The data comes out as the stored UTF-8 bytes, spliced into the page without a trip through UTF-16.
    query.prepare(QStringLiteral("SELECT entity, id, CAST(data AS BLOB), updated_at, deleted, purged, seq FROM records"
                                 " WHERE user_id = ? AND seq > ? ORDER BY seq LIMIT ?"));
    query.addBindValue(userId);
    query.addBindValue(since.value_or(-1));
    query.addBindValue(limit + 1);
    query.exec();

    QByteArray& out = page.recordsJson;
    out.reserve(qMin<qsizetype>(limit * 256, maxBytes));
    out.append('[');
    QByteArray record;
    while (query.next()) {
        if (page.count == limit) {
            page.hasMore = true;
            break;
        }
        const bool purged = query.value(5).toBool();
        record.clear();
        record.append("{\"id\":");
        appendJsonString(record, query.value(1).toString());
        record.append(",\"entity\":");
        appendJsonString(record, query.value(0).toString());
        record.append(",\"data\":");
        record.append(purged ? QByteArrayLiteral("{}") : query.value(2).toByteArray());
        record.append(",\"updatedAt\":\"");
        record.append(formatIsoUtcMicros(query.value(3).toLongLong()).toLatin1());
        record.append(query.value(4).toBool() ? "\",\"deleted\":true" : "\",\"deleted\":false");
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
        page.cursor = query.value(6).toLongLong();
        ++page.count;
    }
    out.append(']');
    return page;
}

PushOutcome SyncStore::push(const QString& userId, const QJsonArray& records, const QList<QByteArrayView>& sentData)
{
    PushOutcome outcome;
    QSqlDatabase db = m_context.database();
    WriteTransaction transaction(db);
    if (!transaction.isActive()) {
        return PushOutcome{true, {}, {}, {}};
    }
    const bool haveSentData = sentData.size() == records.size();
    // Envelopes read first, so the stored copies are looked up together; each reading keeps its place.
    QList<PushedRecord> readable;
    readable.reserve(records.size());
    QList<std::optional<StorePushRejection>> unreadable(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        std::optional<QString> key;
        EnvelopeFault fault = EnvelopeFault::None;
        auto record = readPushed(records.at(i), haveSentData ? sentData.at(i) : QByteArrayView(), key, fault);
        if (record) {
            readable.append(std::move(*record));
        } else {
            unreadable[i] =
                StorePushRejection{key, true, fault == EnvelopeFault::TooLarge ? kRejectTooLarge : kRejectInvalid};
        }
    }
    auto stored = storedStates(db, userId, readable);
    if (!stored) {
        return PushOutcome{true, {}, {}, {}};
    }
    const qint64 sequenceBefore = m_lastSequence;
    {
        // The text goes in as UTF-8 bytes and is kept as SQLite text, without a trip through UTF-16.
        QSqlQuery store(db);
        store.prepare(QStringLiteral(
            "INSERT INTO records (user_id, entity, id, data, updated_at, deleted, purged, seq)"
            " VALUES (?, ?, ?, CAST(? AS TEXT), ?, ?, 0, ?) ON CONFLICT (user_id, entity, id) DO UPDATE SET"
            " data = excluded.data, updated_at = excluded.updated_at, deleted = excluded.deleted, seq = excluded.seq"));

        qsizetype next = 0;
        for (const std::optional<StorePushRejection>& rejection : std::as_const(unreadable)) {
            if (rejection) {
                outcome.rejected.append(*rejection);
                continue;
            }
            const PushedRecord& record = readable.at(next++);
            const QString key = recordKey(record.entity, record.id);
            const auto found = stored->constFind(key);
            const std::optional<StoredRecordState> held =
                found == stored->cend() ? std::nullopt : std::optional<StoredRecordState>(*found);
            switch (judgePush(held, record.updatedAtMicros, record.deleted)) {
            case PushVerdict::Store:
                store.addBindValue(userId);
                store.addBindValue(record.entity);
                store.addBindValue(record.id);
                store.addBindValue(record.data);
                store.addBindValue(record.updatedAtMicros);
                store.addBindValue(record.deleted ? 1 : 0);
                store.addBindValue(m_lastSequence + 1);
                if (store.exec()) {
                    ++m_lastSequence;
                    // The same key later in this push meets this copy.
                    stored->insert(key, StoredRecordState{record.updatedAtMicros, record.deleted, false});
                    outcome.accepted.append(key);
                } else {
                    outcome.rejected.append(StorePushRejection{key, false, kRejectStorage});
                }
                break;
            case PushVerdict::AlreadyHeld:
                outcome.accepted.append(key);
                break;
            case PushVerdict::Stale:
                outcome.rejected.append(StorePushRejection{key, true, kRejectStale});
                break;
            case PushVerdict::Purged:
                outcome.purged.append(key);
                break;
            }
        }
    }
    if (!transaction.commit()) {
        m_lastSequence = sequenceBefore;
        return PushOutcome{true, {}, {}, {}};
    }
    return outcome;
}

std::optional<int> SyncStore::purge(const QString& userId, const QJsonArray& records)
{
    QSqlDatabase db = m_context.database();
    WriteTransaction transaction(db);
    if (!transaction.isActive()) {
        return std::nullopt;
    }
    const qint64 sequenceBefore = m_lastSequence;
    int purgedCount = 0;
    {
        QSqlQuery mark(db);
        mark.prepare(
            QStringLiteral("INSERT INTO records (user_id, entity, id, data, updated_at, deleted, purged, seq)"
                           " VALUES (?, ?, ?, '{}', ?, 1, 1, ?) ON CONFLICT (user_id, entity, id) DO UPDATE SET"
                           " data = '{}', updated_at = excluded.updated_at, deleted = 1, purged = 1, seq = excluded.seq"
                           " WHERE records.purged = 0"));
        const qint64 now = m_context.nowMicros();
        for (const QJsonValue& element : records) {
            const QJsonObject object = element.toObject();
            const QJsonValue entity = object.value(QStringLiteral("entity"));
            const QJsonValue id = object.value(QStringLiteral("id"));
            if (!isName(entity) || !isName(id) || entity.toString().contains(u':') ||
                !isStorableName(entity.toString()) || !isStorableName(id.toString())) {
                continue;
            }
            mark.addBindValue(userId);
            mark.addBindValue(entity.toString());
            mark.addBindValue(id.toString());
            mark.addBindValue(now);
            mark.addBindValue(m_lastSequence + 1);
            if (mark.exec() && mark.numRowsAffected() > 0) {
                ++m_lastSequence;
                ++purgedCount;
            }
        }
    }
    if (!transaction.commit()) {
        m_lastSequence = sequenceBefore;
        return std::nullopt;
    }
    return purgedCount;
}
