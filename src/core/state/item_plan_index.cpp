/*
 * Groups list positions by plan and keeps the groups current from the list's own record of writes.
 * Each query first takes that record, then either rebuilds both maps or patches the positions
 * written. The two maps must change together: one gives a plan's positions, the other tells which
 * plan a position must be removed from.
 */
#include "item_plan_index.h"

#include "item_list.h"
#include "models/item.h"

#include <algorithm>

namespace {

// Beyond this many changed items, taking the whole list again is as cheap as patching it.
qsizetype planRebuildThreshold(qsizetype size)
{
    // A list of 800 items allows 100 changes; up to 519 items the floor of 64 applies.
    return std::max<qsizetype>(64, size / 8);
}

const QString* planOfItem(const Item& item)
{
    // Points into the item, so it is valid only while the item is unchanged.
    return !item.deletedAt && item.planLink ? &item.planLink->planId : nullptr;
}

} // namespace

const QList<qsizetype>& ItemPlanIndex::positionsOf(const ItemList& items, const QString& planId)
{
    refresh(items);
    static const QList<qsizetype> none;
    const auto it = m_byPlan.constFind(planId);
    return it == m_byPlan.cend() ? none : *it;
}

void ItemPlanIndex::refresh(const ItemList& list)
{
    const QList<Item>& items = list.list();
    ItemList::Changes changes = list.takeChanges(ItemList::Reader::planIndex);
    if (changes.all || changes.positions.size() > planRebuildThreshold(items.size())) {
        rebuild(items);
        return;
    }
    // One item written several times is noted several times; sorting brings the repeats together
    // for unique().
    std::sort(changes.positions.begin(), changes.positions.end());
    changes.positions.erase(std::unique(changes.positions.begin(), changes.positions.end()), changes.positions.end());
    for (qsizetype i : std::as_const(changes.positions)) {
        if (i < items.size())
            take(i, items.at(i));
    }
}

void ItemPlanIndex::rebuild(const QList<Item>& items)
{
    m_byPlan.clear();
    m_planAt.clear();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (const QString* plan = planOfItem(items.at(i))) {
            m_byPlan[*plan].append(i);
            m_planAt.insert(i, *plan);
        }
    }
}

void ItemPlanIndex::take(qsizetype index, const Item& item)
{
    const QString* plan = planOfItem(item);
    const auto listed = m_planAt.find(index);
    if (listed != m_planAt.end()) {
        // Still under the same plan, so a change to other fields costs no list work.
        if (plan && *listed == *plan)
            return;
        const auto members = m_byPlan.find(*listed);
        const auto at = std::lower_bound(members->cbegin(), members->cend(), index);
        if (at != members->cend() && *at == index)
            members->remove(at - members->cbegin());
        if (members->isEmpty())
            m_byPlan.erase(members);
        // Erased last, because the lookup above still reads the plan id through this entry.
        m_planAt.erase(listed);
    }
    if (!plan)
        return;
    QList<qsizetype>& members = m_byPlan[*plan];
    // Inserting at the lower bound keeps list order: 7 goes into 2, 5, 9 before the 9.
    members.insert(std::lower_bound(members.cbegin(), members.cend(), index) - members.cbegin(), index);
    m_planAt.insert(index, *plan);
}
