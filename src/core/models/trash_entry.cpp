/*
 * Builds one row of the trash list and turns its ids into sync keys under the entity name of its
 * kind.
 */
#include "trash_entry.h"

TrashEntry::TrashEntry(TrashKind kind, QString id, QStringList ids, QString title, DateTime deletedAt,
                       std::optional<QString> parentTitle, bool parentDeleted)
    : kind(kind), id(std::move(id)), ids(std::move(ids)), title(std::move(title)), deletedAt(std::move(deletedAt)),
      parentTitle(std::move(parentTitle)), parentDeleted(parentDeleted)
{
}

QString TrashEntry::entityName(TrashKind kind)
{
    // The trash kinds carry the same names as the sync entities.
    return enumName(kind);
}

// A routine row with ids a and b gives routine:a and routine:b; without ids the result is empty.
QStringList TrashEntry::syncKeys() const
{
    QStringList keys;
    keys.reserve(ids.size());
    const QString entity = entityName(kind);
    for (const QString& recordId : ids)
        keys.append(entity + u":" + recordId);
    return keys;
}
