#pragma once

#include <QHash>
#include <QList>
#include <QString>

class ItemList;
class Item;

// The items of each wish plan, kept beside the state's list so that asking for the items of every plan
// reads the list once, not once per plan. The list tells which items were written since the last query (or
// that any may have been); only those are looked at again.
class ItemPlanIndex final {
public:
    // Positions in the list of the live items linked to the plan, in list order; they stand until the next
    // call.
    const QList<qsizetype>& positionsOf(const ItemList& items, const QString& planId);

private:
    void refresh(const ItemList& items);
    void rebuild(const QList<Item>& items);
    void take(qsizetype index, const Item& item);

    QHash<QString, QList<qsizetype>> m_byPlan;
    // The plan each listed position is listed under.
    QHash<qsizetype, QString> m_planAt;
};
