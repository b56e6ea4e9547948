#include "sync_store.h"

#include "iso_time.h"
#include "json_text.h"
#include "service_context.h"
#include "sync_rules.h"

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

// Reads one pushed element; on failure sets `key` when the element at least named its record.
std::optional<PushedRecord> readPushed(const QJsonValue& element, std::optional<QString>& key)
{
    const QJsonObject object = element.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue entity = object.value(QStringLiteral("entity"));
    if (!isName(id) || !isName(entity) || entity.toString().contains(u':')) {
        return std::nullopt;
    }
    key = entity.toString() + u':' + id.toString();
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
    return PushedRecord{entity.toString(), id.toString(), QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact),
                        *micros, deleted.toBool(false)};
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

PullPage SyncStore::pull(const QString& userId, std::optional<qint64> since, int limit)
{
    PullPage page;
    page.cursor = since;
    QSqlQuery query(m_context.database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT entity, id, data, updated_at, deleted, purged, seq FROM records"
                                 " WHERE user_id = ? AND seq > ? ORDER BY seq LIMIT ?"));
    query.addBindValue(userId);
    query.addBindValue(since.value_or(-1));
    query.addBindValue(limit + 1);
    query.exec();

    QByteArray& out = page.recordsJson;
    out.reserve(limit * 256);
    out.append('[');
    while (query.next()) {
        if (page.count == limit) {
            page.hasMore = true;
            break;
        }
        if (page.count > 0) {
            out.append(',');
        }
        const bool purged = query.value(5).toBool();
        out.append("{\"id\":");
        appendJsonString(out, query.value(1).toString());
        out.append(",\"entity\":");
        appendJsonString(out, query.value(0).toString());
        out.append(",\"data\":");
        out.append(purged ? QByteArrayLiteral("{}") : query.value(2).toByteArray());
        out.append(",\"updatedAt\":\"");
        out.append(formatIsoUtcMicros(query.value(3).toLongLong()).toLatin1());
        out.append(query.value(4).toBool() ? "\",\"deleted\":true" : "\",\"deleted\":false");
        if (purged) {
            out.append(",\"purged\":true");
        }
        out.append('}');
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
    db.transaction();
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
            const auto record = readPushed(element, key);
            if (!record) {
                outcome.rejected.append(StorePushRejection{key, true, kRejectInvalid});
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
    if (!db.commit()) {
        db.rollback();
        m_lastSequence = sequenceBefore;
        return PushOutcome{true, {}, {}, {}};
    }
    return outcome;
}

std::optional<int> SyncStore::purge(const QString& userId, const QJsonArray& records)
{
    QSqlDatabase db = m_context.database();
    db.transaction();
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
            if (!isName(entity) || !isName(id) || entity.toString().contains(u':')) {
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
    if (!db.commit()) {
        db.rollback();
        m_lastSequence = sequenceBefore;
        return std::nullopt;
    }
    return purgedCount;
}
