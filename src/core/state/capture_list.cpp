#include "capture_list.h"

#include "app_state.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

struct ChildCount {
    int total = 0;
    int done = 0;
};

// Per-parent counts of visible children and the visible titles by id, taken in one pass.
struct ItemIndex {
    QHash<QString, ChildCount> children;
    QHash<QString, QString> titles;

    ItemIndex(const AppState& state, bool withTitles)
    {
        const QList<Item> all = state.items();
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

class NodeBuilder {
public:
    NodeBuilder(const AppState& state, const CaptureFilters& filters, const ItemIndex& index)
        : m_state(state), m_filters(filters), m_index(index)
    {
    }

    CaptureNode node(const Item& item, int depth, std::optional<int> reorderIndex, bool withParentTitle) const
    {
        CaptureNode node;
        node.item = item;
        node.depth = depth;
        node.reorderIndex = reorderIndex;
        const ChildCount count = m_index.children.value(item.id);
        node.hasChildren = count.total > 0;
        if (node.hasChildren)
            node.progress = double(count.done) / count.total;
        if (withParentTitle && depth == 0 && item.parentId) {
            const auto title = m_index.titles.constFind(*item.parentId);
            if (title != m_index.titles.cend())
                node.parentTitle = *title;
        }
        node.expanded = node.hasChildren && m_filters.expanded.contains(item.id);
        if (node.expanded) {
            const QList<Item> children = m_state.childrenOf(item.id);
            node.children.reserve(children.size());
            for (qsizetype i = 0; i < children.size(); ++i)
                node.children.append(this->node(children.at(i), depth + 1, int(i), false));
        }
        return node;
    }

private:
    const AppState& m_state;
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
    return std::clamp(to, 0, std::max(0, int(openIds.size()) - 1));
}

CaptureList CaptureList::build(const AppState& state, const CaptureFilters& filters)
{
    CaptureList list;
    list.tags = state.allTags();
    const QList<Item> planTasks = state.openPlanTaskItems();
    list.planChip = !planTasks.isEmpty();
    list.planFilterInForce = filters.planFilter && list.planChip;

    const bool tagged = !list.planFilterInForce && filters.tag.has_value();
    const ItemIndex index(state, list.planFilterInForce || tagged);
    const NodeBuilder builder(state, filters, index);

    if (list.planFilterInForce || tagged) {
        const QList<Item> shown = list.planFilterInForce ? planTasks : state.itemsWithTag(*filters.tag);
        list.kind = shown.isEmpty() ? CaptureListKind::empty
                                    : (list.planFilterInForce ? CaptureListKind::planList : CaptureListKind::tagList);
        list.entries.reserve(shown.size());
        for (const Item& item : shown)
            list.entries.append(card(builder.node(item, 0, std::nullopt, true)));
        return list;
    }

    const QList<Item> shown = state.topLevelItems();
    if (shown.isEmpty()) {
        list.kind = CaptureListKind::empty;
        return list;
    }
    list.kind = CaptureListKind::full;
    for (const Item& item : shown) {
        // Top-level items come open first, so the open ones are a prefix.
        if (item.status == ItemStatus::done)
            break;
        const int position = int(list.openIds.size());
        list.openIds.append(item.id);
        list.entries.append(card(builder.node(item, 0, position, false)));
    }
    if (list.openIds.size() == shown.size())
        return list;

    const CompletedItems done = state.completedTopLevel();
    list.doneCount = int(done.recent.size() + done.older.size());
    list.olderCount = int(done.older.size());
    list.entries.append(header(CaptureEntryKind::doneHeader, list.doneCount));
    if (!filters.showDone)
        return list;
    for (const Item& item : done.recent)
        list.entries.append(card(builder.node(item, 0, std::nullopt, false)));
    if (done.older.isEmpty())
        return list;
    list.entries.append(header(CaptureEntryKind::olderHeader, list.olderCount));
    if (filters.showOlder) {
        for (const Item& item : done.older)
            list.entries.append(card(builder.node(item, 0, std::nullopt, false)));
    }
    return list;
}
