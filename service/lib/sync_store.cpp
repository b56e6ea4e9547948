#include "sync_store.h"

#include "iso_time.h"
#include "json_text.h"
#include "service_context.h"
#include "service_limits.h"
#include "sync_rules.h"
#include "write_transaction.h"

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
std::optional<PushedRecord> readPushed(const QJsonValue& element, std::optional<QString>& key, EnvelopeFault& fault)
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
    QByteArray json = QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact);
    if (json.size() > ServiceLimits::kMaxRecordDataBytes) {
        fault = EnvelopeFault::TooLarge;
        return std::nullopt;
    }
    fault = EnvelopeFault::None;
    return PushedRecord{entity.toString(), id.toString(), std::move(json), *micros, deleted.toBool(false)};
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

PushOutcome SyncStore::push(const QString& userId, const QJsonArray& records)
{
    PushOutcome outcome;
    QSqlDatabase db = m_context.database();
    WriteTransaction transaction(db);
    if (!transaction.isActive()) {
        return PushOutcome{true, {}, {}, {}};
    }
    const qint64 sequenceBefore = m_lastSequence;
    {
        QSqlQuery find(db);
        find.prepare(QStringLiteral("SELECT updated_at, deleted, purged FROM records"
                                    " WHERE user_id = ? AND entity = ? AND id = ?"));
        QSqlQuery store(db);
        store.prepare(QStringLiteral(
            "INSERT INTO records (user_id, entity, id, data, updated_at, deleted, purged, seq)"
            " VALUES (?, ?, ?, ?, ?, ?, 0, ?) ON CONFLICT (user_id, entity, id) DO UPDATE SET"
            " data = excluded.data, updated_at = excluded.updated_at, deleted = excluded.deleted, seq = excluded.seq"));

        for (const QJsonValue& element : records) {
            std::optional<QString> key;
            EnvelopeFault fault = EnvelopeFault::None;
            const auto record = readPushed(element, key, fault);
            if (!record) {
                outcome.rejected.append(
                    StorePushRejection{key, true, fault == EnvelopeFault::TooLarge ? kRejectTooLarge : kRejectInvalid});
                continue;
            }
            find.addBindValue(userId);
            find.addBindValue(record->entity);
            find.addBindValue(record->id);
            std::optional<StoredRecordState> stored;
            if (find.exec() && find.next()) {
                stored = StoredRecordState{find.value(0).toLongLong(), find.value(1).toBool(), find.value(2).toBool()};
            }
            find.finish();
            switch (judgePush(stored, record->updatedAtMicros, record->deleted)) {
            case PushVerdict::Store:
                store.addBindValue(userId);
                store.addBindValue(record->entity);
                store.addBindValue(record->id);
                store.addBindValue(QString::fromUtf8(record->data));
                store.addBindValue(record->updatedAtMicros);
                store.addBindValue(record->deleted ? 1 : 0);
                store.addBindValue(m_lastSequence + 1);
                if (store.exec()) {
                    ++m_lastSequence;
                    outcome.accepted.append(*key);
                } else {
                    outcome.rejected.append(StorePushRejection{key, false, kRejectStorage});
                }
                break;
            case PushVerdict::AlreadyHeld:
                outcome.accepted.append(*key);
                break;
            case PushVerdict::Stale:
                outcome.rejected.append(StorePushRejection{key, true, kRejectStale});
                break;
            case PushVerdict::Purged:
                outcome.purged.append(*key);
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
