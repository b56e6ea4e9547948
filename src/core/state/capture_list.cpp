/*
 * Turns the central state's items into the rows of the to-do tab, as cards with nested sub-items
 * and section headers. One index over the whole item list is taken first, and the node builder
 * then makes every card from it, so no card queries the state on its own. A filtered list holds
 * cards alone, while the full list has the open cards followed by the done section. Cards past the
 * requested number are counted in held, and the done section waits until none is held. The
 * comparisons tell whether a built row can be kept.
 */
#include "capture_list.h"

#include "app_state.h"
#include "models/record_limits.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

struct ChildCount {
    int total = 0;
    int done = 0;
};

// Per-parent counts of visible children, the visible titles by id, and the children of the expanded items,
// each taken in one pass.
struct ItemIndex {
    // Keyed by parent id; an item without children has no entry, so value() gives 0 of 0 for it.
    QHash<QString, ChildCount> children;
    QHash<QString, QString> titles;
    QHash<QString, ItemView> expandedChildren;

    // Titles are collected for the filtered lists alone, which show a parent's title; the full
    // list is spared an entry per item.
    ItemIndex(const AppState& state, const CaptureFilters& filters, bool withTitles)
        : expandedChildren(state.childrenOf(filters.expanded))
    {
        const QList<Item> all = state.items();
        // A size guess, not a limit: the hash grows when more than a quarter of the items are
        // parents.
        children.reserve(all.size() / 4);
        if (withTitles)
            titles.reserve(all.size());
        for (const Item& item : all) {
            if (item.parentId) {
                ChildCount& count = children[*item.parentId];
                ++count.total;
                if (item.status == ItemStatus::done)
                    ++count.done;
            }
            if (withTitles)
                titles.insert(item.id, item.title);
        }
    }
};

// A card and, where expanded, the sub-items below it: each record once in a card and no deeper than the tree
// holds, whatever the list holds.
class NodeBuilder {
public:
    // Keeps references, so the filters and the index must outlive the builder; in build both last
    // for the whole call.
    NodeBuilder(const CaptureFilters& filters, const ItemIndex& index) : m_filters(filters), m_index(index) {}

    CaptureNode top(Item item, std::optional<int> reorderIndex, bool withParentTitle) const
    {
        QSet<QString> inCard; // filled only below an expanded item
        return node(std::move(item), 0, reorderIndex, withParentTitle, inCard);
    }

private:
    // Recurses into the children of an expanded item. The one inCard set serves the whole card, so
    // an id met in one branch is skipped in later ones, and a loop of parents comes to an end.
    CaptureNode node(Item item, int depth, std::optional<int> reorderIndex, bool withParentTitle,
                     QSet<QString>& inCard) const
    {
        CaptureNode node;
        node.item = std::move(item);
        // The parameter is moved from by now, so the fields are read from the node's copy.
        const Item& shown = node.item;
        node.depth = depth;
        node.reorderIndex = reorderIndex;
        const ChildCount count = m_index.children.value(shown.id);
        node.hasChildren = count.total > 0;
        // With 1 of 4 children done this is 0.25; the cast avoids integer division, and the check
        // above it a division by zero.
        if (node.hasChildren)
            node.progress = double(count.done) / count.total;
        if (withParentTitle && depth == 0 && shown.parentId) {
            const auto title = m_index.titles.constFind(*shown.parentId);
            if (title != m_index.titles.cend())
                node.parentTitle = *title;
        }
        // At the depth limit a row still reports that it has children, but cannot open, which ends
        // the recursion.
        node.expanded =
            node.hasChildren && depth < RecordLimits::kSubItemLevels && m_filters.expanded.contains(shown.id);
        const auto children =
            node.expanded ? m_index.expandedChildren.constFind(shown.id) : m_index.expandedChildren.cend();
        if (children == m_index.expandedChildren.cend())
            return node;
        inCard.insert(shown.id);
        node.children.reserve(children->size());
        for (qsizetype i = 0; i < children->size(); ++i) {
            const Item& child = children->at(i);
            if (inCard.contains(child.id))
                continue;
            // A child that is not expanded returns before the insert above, so its id is recorded
            // here.
            inCard.insert(child.id);
            // The index is the place in the state's child list, so a skipped duplicate leaves a
            // gap: a, b, b, c get 0, 1 and 3.
            node.children.append(this->node(child, depth + 1, int(i), false, inCard));
        }
        return node;
    }

    const CaptureFilters& m_filters;
    const ItemIndex& m_index;
};

CaptureEntry card(CaptureNode node)
{
    CaptureEntry entry;
    entry.node = std::move(node);
    return entry;
}

CaptureEntry header(CaptureEntryKind kind, int count)
{
    CaptureEntry entry;
    entry.kind = kind;
    entry.count = count;
    return entry;
}

} // namespace

// Looks at built children only: a deadline below a collapsed item does not count.
bool CaptureNode::showsOutside() const
{
    if (item.scheduledAt || item.deadline || item.planLink)
        return true;
    return std::any_of(children.cbegin(), children.cend(),
                       [](const CaptureNode& child) { return child.showsOutside(); });
}

bool CaptureNode::readsClockAlike(const DateTime& from, const DateTime& to) const
{
    if (item.planLink || deadlinePassedBetween(item, from, to))
        return false;
    return std::all_of(children.cbegin(), children.cend(),
                       [&](const CaptureNode& child) { return child.readsClockAlike(from, to); });
}

bool deadlinePassedBetween(const Item& item, const DateTime& from, const DateTime& to)
{
    // The start counts and the end does not: a deadline at 10:00 passed between 10:00 and 10:05,
    // but not between 9:00 and 10:00. Adjoining spans thus report it once.
    return item.status != ItemStatus::done && item.deadline && !(*item.deadline < from) && *item.deadline < to;
}

// Every stored field alike, the ones added later included.
bool sameItem(const Item& a, const Item& b)
{
    // The cheap fields come first, so JSON is made only for items that already agree in id and
    // update time.
    return a.id == b.id && a.updatedAt == b.updatedAt && a.toJson() == b.toJson();
}

bool CaptureNode::showsAlike(const CaptureNode& other) const
{
    if (!sameItem(item, other.item) || depth != other.depth || hasChildren != other.hasChildren ||
        expanded != other.expanded || progress != other.progress || parentTitle != other.parentTitle ||
        reorderIndex.has_value() != other.reorderIndex.has_value() || children.size() != other.children.size())
        return false;
    // The sizes were found equal above, so both lists can be read at the same index.
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (!children.at(i).showsAlike(other.children.at(i)))
            return false;
    }
    return true;
}

bool CaptureEntry::showsAlike(const CaptureEntry& other) const
{
    return kind == other.kind && count == other.count &&
           (kind != CaptureEntryKind::card || node.showsAlike(other.node));
}

QString CaptureEntry::key() const
{
    switch (kind) {
    case CaptureEntryKind::doneHeader:
        return QStringLiteral("cap_done_header");
    case CaptureEntryKind::olderHeader:
        return QStringLiteral("cap_older_header");
    case CaptureEntryKind::card:
        break;
    }
    return QStringLiteral("cap_") + node.item.id;
}

int CaptureList::clampedOpenTarget(int to) const
{
    // With 3 open items, 5 becomes 2 and -1 becomes 0. The inner max keeps the upper bound at 0
    // for an empty list, as std::clamp needs bounds in order. Held cards count too, since openIds
    // has them.
    return std::clamp(to, 0, std::max(0, int(openIds.size()) - 1));
}

CaptureList CaptureList::build(const AppState& state, const CaptureFilters& filters, int cards)
{
    CaptureList list;
    list.tags = state.allTags();
    const QList<Item> planTasks = state.openPlanTaskItems();
    list.planChip = !planTasks.isEmpty();
    // A plan filter left on after the last open plan task is gone has no effect, and the tag or
    // the full list takes over.
    list.planFilterInForce = filters.planFilter && list.planChip;

    const bool tagged = !list.planFilterInForce && filters.tag.has_value();
    const ItemIndex index(state, filters, list.planFilterInForce || tagged);
    const NodeBuilder builder(filters, index);

    if (list.planFilterInForce || tagged) {
        QList<Item> shown = list.planFilterInForce ? planTasks : state.itemsWithTag(*filters.tag);
        // Empty can come only from the tag here, as the plan filter is in force only with tasks to
        // show.
        list.kind = shown.isEmpty() ? CaptureListKind::empty
                                    : (list.planFilterInForce ? CaptureListKind::planList : CaptureListKind::tagList);
        const qsizetype built = std::min<qsizetype>(shown.size(), std::max(cards, 0));
        list.entries.reserve(built);
        for (qsizetype i = 0; i < built; ++i)
            list.entries.append(card(builder.top(std::move(shown[i]), std::nullopt, true)));
        // Moving items out leaves the list's size as it was: 50 items with 20 cards asked for give
        // 30 held.
        list.held = int(shown.size() - built);
        return list;
    }

    QList<Item> shown = state.topLevelItems();
    if (shown.isEmpty()) {
        list.kind = CaptureListKind::empty;
        return list;
    }
    list.kind = CaptureListKind::full;
    // Sized for the open cards and the done header: most of a long history is done, and a card holds a
    // whole item.
    const auto firstDone =
        std::find_if(shown.cbegin(), shown.cend(), [](const Item& item) { return item.status == ItemStatus::done; });
    // Without a done item the search ends at cend(), and every item counts as open.
    const qsizetype openCount = firstDone - shown.cbegin();
    list.entries.reserve(std::min<qsizetype>(openCount, std::max(cards, 0)) + 1);
    list.openIds.reserve(openCount);
    for (Item& item : shown) {
        // Top-level items come open first, so the open ones are a prefix.
        if (item.status == ItemStatus::done)
            break;
        const int position = int(list.openIds.size());
        // The id is copied before the item may be moved into its card, and for held cards as well,
        // so openIds covers the whole open section.
        list.openIds.append(item.id);
        if (position < cards)
            list.entries.append(card(builder.top(std::move(item), position, false)));
    }
    list.doneCount = int(shown.size() - list.openIds.size());
    // Entries holds nothing but open cards at this point, so this must come before any header is
    // added. With 5 open items and 3 cards asked for, 2 are held and the list ends here.
    list.held = int(list.openIds.size() - list.entries.size());
    // What follows the open cards comes once they are all there.
    if (list.doneCount == 0 || list.held > 0)
        return list;
    list.entries.append(header(CaptureEntryKind::doneHeader, list.doneCount));
    // The split by completion time costs a time-zone conversion per item: only an open section pays it.
    if (!filters.showDone)
        return list;
    const CompletedItems done = state.completedTopLevel();
    list.olderCount = int(done.older.size());
    for (const Item& item : done.recent)
        list.entries.append(card(builder.top(item, std::nullopt, false)));
    if (done.older.isEmpty())
        return list;
    // The header stands even while its section is closed, so that the older count shows.
    list.entries.append(header(CaptureEntryKind::olderHeader, list.olderCount));
    if (filters.showOlder) {
        for (const Item& item : done.older)
            list.entries.append(card(builder.top(item, std::nullopt, false)));
    }
    return list;
}
