/*
 * Groups items by local calendar date so that a day's lookup costs one hash access. The
 * constructor makes one pass that buckets item positions by scheduled day and collects deadline
 * days, then sorts each bucket by time. Lookups turn those positions back into items through the
 * kept view, so positions and view must stay in step.
 */
#include "calendar_day_index.h"

#include <algorithm>

namespace {

QDate localDateCalendarDayIndex(const DateTime& time)
{
    // Only UTC times are converted; any other time keeps the date it carries.
    return time.isUtc() ? time.toLocal().date() : time.date();
}

bool hasTime(const OptDateTime& time)
{
    return time && time->isValid();
}

ItemView viewOfAll(QList<Item> items)
{
    // Moving the list hands over its buffer, so these pointers stay valid inside the view.
    QList<const Item*> picked;
    picked.reserve(items.size());
    for (const Item& item : std::as_const(items))
        picked.append(&item);
    return ItemView(std::move(items), std::move(picked));
}

} // namespace

CalendarDayIndex::CalendarDayIndex(QList<Item> visibleItems) : CalendarDayIndex(viewOfAll(std::move(visibleItems)))
{
}

CalendarDayIndex::CalendarDayIndex(ItemView visibleItems) : m_items(std::move(visibleItems))
{
    struct Keyed {
        qsizetype index;
        qint64 key;
    };
    QHash<QDate, QList<Keyed>> byDay;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items.at(i);
        QDate scheduledDay;
        if (hasTime(item.scheduledAt)) {
            scheduledDay = localDateCalendarDayIndex(*item.scheduledAt);
            byDay[scheduledDay].append({i, wallClockKey(*item.scheduledAt)});
        }
        if (hasTime(item.deadline)) {
            const QDate due = localDateCalendarDayIndex(*item.deadline);
            // An unscheduled item leaves scheduledDay null, which differs from any valid due date,
            // so its deadline still gets a ring.
            if (due != scheduledDay)
                m_ringDays.insert(due);
        }
    }
    m_scheduled.reserve(byDay.size());
    for (auto it = byDay.begin(); it != byDay.end(); ++it) {
        QList<Keyed>& rows = it.value();
        // Stable, so items with equal times keep their list order.
        std::stable_sort(rows.begin(), rows.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        QList<qsizetype> indexes;
        indexes.reserve(rows.size());
        for (const Keyed& row : std::as_const(rows))
            indexes.append(row.index);
        m_scheduled.insert(it.key(), indexes);
    }
}

QList<Item> CalendarDayIndex::scheduledOn(QDate day) const
{
    QList<Item> out;
    const auto found = m_scheduled.constFind(day);
    if (found == m_scheduled.cend() || m_letGo)
        return out;
    out.reserve(found->size());
    for (const qsizetype i : *found)
        out.append(m_items.at(i));
    return out;
}

QList<const Item*> CalendarDayIndex::scheduledRefs(QDate day) const
{
    QList<const Item*> out;
    const auto found = m_scheduled.constFind(day);
    if (found == m_scheduled.cend() || m_letGo)
        return out;
    out.reserve(found->size());
    for (const qsizetype i : *found)
        out.append(&m_items.at(i));
    return out;
}

int CalendarDayIndex::scheduledCount(QDate day) const
{
    // An absent date yields an empty list, hence 0.
    return int(m_scheduled.value(day).size());
}
