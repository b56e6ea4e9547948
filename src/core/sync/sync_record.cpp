/*
 * Builds, reads and writes the envelope of a synchronised record, and maps its kind to and from
 * the wire name. A record holds its content either as a JSON object or as a shared read-only item,
 * and both data() and toJson() look for the item first. fromJson gives the first form; ofReadItem
 * gives the second, which also carries local items made into records by syncRecordOf. An entity
 * name that is not in the table keeps its own text beside the kind Unknown, so key() still names
 * the record as its sender did.
 */
#include "sync_record.h"

#include "models/item.h"
#include "utils/json_utf8.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <array>

namespace {

// A name's index is the numeric value of its SyncEntity, and the lookups below cast between the
// two. A new kind must take the same place in both, ahead of Unknown.
const std::array<QString, 8> kEntityNames = {
    QStringLiteral("item"),     QStringLiteral("routine"),        QStringLiteral("specialDay"),
    QStringLiteral("lifeGoal"), QStringLiteral("inspiration"),    QStringLiteral("focusSession"),
    QStringLiteral("wishPlan"), QStringLiteral("routineCheckin"),
};

} // namespace

QString syncEntityName(SyncEntity entity)
{
    const auto index = static_cast<std::size_t>(entity);
    // Unknown is 8, the table's size, so it falls past the end to the fixed text.
    return index < kEntityNames.size() ? kEntityNames[index] : QStringLiteral("unknown");
}

SyncEntity syncEntityFromName(QStringView name)
{
    for (std::size_t i = 0; i < kEntityNames.size(); ++i) {
        if (kEntityNames[i] == name) {
            return static_cast<SyncEntity>(i);
        }
    }
    return SyncEntity::Unknown;
}

std::optional<std::pair<QString, QString>> splitRecordKey(QStringView key)
{
    // Later colons stay in the id: "item:a:b" gives "item" and "a:b".
    const auto colon = key.indexOf(u':');
    if (colon < 0) {
        return std::nullopt;
    }
    return std::make_pair(key.left(colon).toString(), key.mid(colon + 1).toString());
}

SyncRecord::SyncRecord(QString id, SyncEntity entity, QJsonObject data, DateTime updatedAt, bool deleted,
                       std::optional<QString> entityName, bool purged)
    : m_id(std::move(id)), m_entity(entity), m_entityName(entityName ? *entityName : syncEntityName(entity)),
      m_data(std::move(data)), m_updatedAt(std::move(updatedAt)), m_deleted(deleted), m_purged(purged)
{
}

QJsonObject SyncRecord::data() const
{
    return m_item ? m_item->toJson() : m_data;
}

SyncRecord SyncRecord::ofReadItem(QString id, Item item, DateTime updatedAt, bool deleted, bool purged,
                                  qsizetype textBytes)
{
    SyncRecord record(std::move(id), SyncEntity::Item, QJsonObject(), std::move(updatedAt), deleted, std::nullopt,
                      purged);
    // Copies of the record share this one item, which is why it is const.
    record.m_item = std::make_shared<const Item>(std::move(item));
    record.m_itemTextBytes = textBytes;
    return record;
}

QString SyncRecord::key() const
{
    return m_entityName + u':' + m_id;
}

QByteArray SyncRecord::toJson() const
{
    QByteArray out;
    out.reserve(128);
    out.append("{\"id\":");
    JsonUtf8::appendString(out, m_id);
    out.append(",\"entity\":");
    JsonUtf8::appendString(out, m_entityName);
    out.append(",\"data\":");
    if (m_item)
        m_item->appendJson(out);
    else
        out.append(QJsonDocument(m_data).toJson(QJsonDocument::Compact));
    out.append(",\"updatedAt\":");
    JsonUtf8::appendString(out, m_updatedAt.toUtcIsoString());
    out.append(m_deleted ? ",\"deleted\":true}" : ",\"deleted\":false}");
    return out;
}

std::optional<SyncRecord> SyncRecord::fromJson(const QJsonObject& object, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<SyncRecord> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    const QJsonValue entityValue = object.value(QStringLiteral("entity"));
    // An entity that is not text does not fail the record: the number 5 becomes the name "5" and
    // the kind Unknown, and an absent one becomes "unknown".
    QString entityName = entityValue.isString() ? entityValue.toString() : entityValue.toVariant().toString();
    const SyncEntity entity = syncEntityFromName(entityName);
    if (entityName.isEmpty()) {
        entityName = QStringLiteral("unknown");
    }

    const QJsonValue id = object.value(QStringLiteral("id"));
    if (!id.isString()) {
        return fail(QStringLiteral("\"id\" 不是文本"));
    }
    const QJsonValue data = object.value(QStringLiteral("data"));
    if (!data.isObject()) {
        return fail(QStringLiteral("\"data\" 不是对象"));
    }
    const QJsonValue updatedAtValue = object.value(QStringLiteral("updatedAt"));
    const auto updatedAt = updatedAtValue.isString() ? DateTime::parse(updatedAtValue.toString()) : std::nullopt;
    if (!updatedAt) {
        return fail(QStringLiteral("\"updatedAt\" 不是有效的时间"));
    }
    const QJsonValue deleted = object.value(QStringLiteral("deleted"));
    if (!deleted.isBool() && !deleted.isNull() && !deleted.isUndefined()) {
        return fail(QStringLiteral("\"deleted\" 不是布尔值"));
    }
    // Anything but the boolean true, such as 1 or "true", counts as not purged.
    const bool purged = object.value(QStringLiteral("purged")) == QJsonValue(true);
    return SyncRecord(id.toString(), entity, data.toObject(), *updatedAt, deleted.toBool(false), entityName, purged);
}

template <> SyncRecord syncRecordOf<Item>(SyncEntity entity, const Item& record)
{
    Q_UNUSED(entity); // only ever an item
    // The item is copied, so later changes to the caller's do not reach the record. No text was
    // read here, so itemTextBytes() stays -1.
    return SyncRecord::ofReadItem(record.id, record, record.updatedAt, record.deletedAt.has_value(), false);
}
