#pragma once

#include <QList>
#include <QStringView>
#include <optional>

class Item;

// Which parent links of an item list hold: the one rule every way items come in applies (an import, a pull, a
// load of a store an older build wrote, a restore, an edit), so that the walks over the tree can trust it.
//
// A live item hangs under its parent only while that parent is another live item of the list; a trashed item under
// any other item, live or trashed. A link naming a record that is not held, or a trashed one from a live item, is
// kept but holds nothing: the item stands at the top level until that record is live again (a restore, a record
// revived under a new id that the link follows). A link that can never hold is dropped: an item is never its own
// ancestor (in a loop the link of the item with the smallest id goes); below a top-level item sub-items nest at
// most RecordLimits::kSubItemLevels deep; and an item holds at most RecordLimits::kSubItemsPerItem live sub-items,
// the first by order (then id) keeping theirs. The outcome depends on the records alone, never on their positions,
// so every device that holds the same records drops the same links.
namespace ItemTree {

// What the rule reads of an item; the views must outlive the call.
struct Link {
    QStringView id;
    std::optional<QStringView> parentId;
    bool live = true;
    int order = 0;
};

// The positions, ascending, of the items whose parent link is to be dropped. Linear in the list (a sort of the
// sub-items of an item past the bound aside).
QList<qsizetype> brokenLinks(const QList<Link>& links);
QList<qsizetype> brokenLinks(const QList<Item>& items);

} // namespace ItemTree
