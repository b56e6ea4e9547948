#pragma once

#include "item_view.h"
#include "models/item.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>

// The calendar's view of the items, built once per change of the central state: each calendar date's
// scheduled items (earliest first, done ones included) and the dates that carry a deadline of an item not
// scheduled on that same date. A cell then looks its day up instead of scanning every item.
class CalendarDayIndex final {
public:
    CalendarDayIndex() = default;
    // From the visible items, kept (a view of the central state's list copies none of them).
    explicit CalendarDayIndex(ItemView visibleItems);
    explicit CalendarDayIndex(QList<Item> visibleItems);

    // The same items and order as AppState::scheduledOn for the date.
    QList<Item> scheduledOn(QDate day) const;
    // The same without copies, pointing into the index (good while the index lives).
    QList<const Item*> scheduledRefs(QDate day) const;
    int scheduledCount(QDate day) const;
    // True when an item is due on the date while its schedule time is absent or on another date.
    bool hasDeadlineRing(QDate day) const { return m_ringDays.contains(day); }

    // As ItemView::letGo / takeBack: while let go, the days keep their counts and rings but give no items.
    void letGo()
    {
        m_items.letGo();
        m_letGo = true;
    }
    bool takeBack(const QList<Item>& list)
    {
        m_letGo = !m_items.takeBack(list);
        return !m_letGo;
    }

private:
    ItemView m_items;
    QHash<QDate, QList<qsizetype>> m_scheduled;
    QSet<QDate> m_ringDays;
    bool m_letGo = false;
};
