#pragma once

#include "models/item.h"

#include <QList>
#include <QString>
#include <optional>

class AppState;

// One row of the item search.
struct ItemSearchHit {
    Item item{QString(), QString(), DateTime(), DateTime()};
    std::optional<QString> parentTitle; // the parent's title while the parent is visible
    bool hasChildren = false;           // visible children
    // "属于「…」 · 截止 M/d HH:mm · 排期 M/d HH:mm · <quadrant> · 已完成", the parts present.
    QString subtitle() const;
};

// The visible items whose title or note holds the query (trimmed, case-insensitive): open ones first, each
// group by title in code-unit order. An empty query finds nothing.
QList<ItemSearchHit> searchItems(const AppState& state, const QString& typed);
// The query as matched: trimmed and lower-cased.
QString itemSearchQuery(const QString& typed);
