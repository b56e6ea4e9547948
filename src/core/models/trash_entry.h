#pragma once

#include "enum_names.h"
#include "utils/date_time.h"

#include <QString>
#include <QStringList>
#include <optional>

enum class TrashKind { item, routine, specialDay, lifeGoal, inspiration };

template <> struct EnumNames<TrashKind> {
    static constexpr std::array names{u"item", u"routine", u"specialDay", u"lifeGoal", u"inspiration"};
};

enum class TrashRestoreResult { restored, missing };

// One row of the trash list, built by the central state from the deleted records; never stored.
class TrashEntry final {
public:
    TrashEntry(TrashKind kind, QString id, QStringList ids, QString title, DateTime deletedAt,
               std::optional<QString> parentTitle = std::nullopt, bool parentDeleted = false);

    // The sync entity name of the kind.
    static QString entityName(TrashKind kind);
    // "<entity>:<id>" for every id the row affects, in order.
    QStringList syncKeys() const;

    TrashKind kind;
    QString id;
    QStringList ids; // the record first, then sub-items deleted with it (parents before children)
    QString title;
    DateTime deletedAt;
    std::optional<QString> parentTitle;
    bool parentDeleted;
};
