#pragma once

#include "utils/date_time.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <utility>

class Item;

// The kinds of synchronised records. `Unknown` stands for every entity name this version does not know
// and is never produced locally.
enum class SyncEntity {
    Item,
    Routine,
    SpecialDay,
    LifeGoal,
    Inspiration,
    FocusSession,
    WishPlan,
    RoutineCheckin,
    Unknown
};

// The wire name: the value's name in lower camel case ("item", "specialDay", ...).
QString syncEntityName(SyncEntity entity);
// The kind whose name equals `name` exactly, else Unknown.
SyncEntity syncEntityFromName(QStringView name);

// Splits a record key at its first colon into entity name and id; nothing when it has no colon.
std::optional<std::pair<QString, QString>> splitRecordKey(QStringView key);

// The envelope in which one personal record travels to and from the service: kind, id, last change and
// deletion state beside the record's own JSON form, so the service can order records without reading them.
class SyncRecord final {
public:
    SyncRecord() = default;
    SyncRecord(QString id, SyncEntity entity, QJsonObject data, DateTime updatedAt, bool deleted,
               std::optional<QString> entityName = std::nullopt, bool purged = false);

    const QString& id() const { return m_id; }
    SyncEntity entity() const { return m_entity; }
    const QString& entityName() const { return m_entityName; }
    // The record's JSON form; for a record that carries its item, that item's.
    QJsonObject data() const;
    // The item a pulled item record was read into straight from the reply's text; null when it was not
    // (another kind, or a form only the general JSON reader takes), and then data() is the one source.
    const std::shared_ptr<const Item>& item() const { return m_item; }
    // For a record that carries its item: the size of the data's text it was read from, which is that item's
    // appendJson text; -1 otherwise.
    qsizetype itemTextBytes() const { return m_itemTextBytes; }
    const DateTime& updatedAt() const { return m_updatedAt; }
    bool deleted() const { return m_deleted; }
    // Only on records read from the service: removed there for good; the device drops its copy.
    bool purged() const { return m_purged; }

    // entityName:id, the name of the record in pulls, push replies, pending purges and dirty marks.
    QString key() const;

    // The wire object: exactly "id", "entity", "data", "updatedAt" (UTC, "Z", milliseconds) and "deleted",
    // in this order. "purged" is never written.
    QByteArray toJson() const;

    // Reads one wire object. Fails (nothing, and `error` says why) when "id" is not text, "data" is not an
    // object, "updatedAt" is not ISO-8601 text or "deleted" is neither a boolean nor absent/null.
    static std::optional<SyncRecord> fromJson(const QJsonObject& object, QString* error = nullptr);
    // A pulled item record whose data was read as `item` from `textBytes` of text; its data() is the item's JSON
    // form.
    static SyncRecord ofReadItem(QString id, Item item, DateTime updatedAt, bool deleted, bool purged,
                                 qsizetype textBytes = -1);

private:
    QString m_id;
    SyncEntity m_entity = SyncEntity::Unknown;
    QString m_entityName;
    QJsonObject m_data;
    std::shared_ptr<const Item> m_item;
    qsizetype m_itemTextBytes = -1;
    DateTime m_updatedAt;
    bool m_deleted = false;
    bool m_purged = false;
};

// The envelope of a personal record (Item, Routine, SpecialDay, LifeGoal, Inspiration, WishPlan,
// FocusSession): its id, its JSON form as data, its updatedAt, and deleted while its deletedAt is set.
template <typename Record> SyncRecord syncRecordOf(SyncEntity entity, const Record& record)
{
    return SyncRecord(record.id, entity, record.toJson(), record.updatedAt, record.deletedAt.has_value());
}
// An item travels as itself, its text written straight out by the push: the JSON objects of every item of a
// large list, all dirty after an import, would hold the window for seconds.
template <> SyncRecord syncRecordOf<Item>(SyncEntity entity, const Item& record);
