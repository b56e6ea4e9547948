#include "today_lists.h"

#include "state/app_state.h"
#include "utils/timer_source.h"

#include <exception>

namespace {

constexpr qsizetype kLookupsOneByOne = 16;

QStringList idsOf(const QList<Item>& items)
{
    QStringList ids;
    ids.reserve(items.size());
    for (const Item& item : items)
        ids.append(item.id);
    return ids;
}

} // namespace

TodayLists::TodayLists(AppState& state, TimerSource& timers, QObject* parent)
    : QObject(parent), m_state(&state), m_timers(timers)
{
}

TodayLists::~TodayLists()
{
    cancelAll();
}

TodayCounts TodayLists::counts(const AppState& state)
{
    const int doneItems = state.todayDoneCount();
    TodayCounts counts;
    counts.total = int(state.todayItems().size()) + doneItems + int(state.todayRoutines().size());
    counts.done = doneItems + state.todayRoutineDoneCount();
    return counts;
}

TodayChoice TodayLists::choose()
{
    TodayChoice out;
    if (!m_state)
        return out;
    const AppState& state = *m_state;
    const QList<Item> todayItems = state.todayItems();

    if (!frozen()) {
        for (const Item& item : todayItems)
            (AppState::isBehind(item) ? out.overdue : out.todayList).append(item);
        m_lastOverdueIds = idsOf(out.overdue);
        m_lastTodayIds = idsOf(out.todayList);
    } else {
        QHash<QString, qsizetype> todayIndex;
        todayIndex.reserve(todayItems.size());
        for (qsizetype i = 0; i < todayItems.size(); ++i)
            todayIndex.insert(todayItems.at(i).id, i);
        // Done or moved items are no longer among the today items: a few are looked up one by one, many
        // through one pass over the visible items.
        const QStringList frozenIds =
            m_frozenOverdueIds.value_or(QStringList()) + m_frozenTodayIds.value_or(QStringList());
        qsizetype missing = 0;
        for (const QString& id : frozenIds)
            missing += todayIndex.contains(id) ? 0 : 1;
        QHash<QString, Item> others;
        if (missing > kLookupsOneByOne) {
            for (const Item& item : state.items())
                others.insert(item.id, item);
        }
        const auto lookup = [&](const QString& id) -> std::optional<Item> {
            if (const auto it = todayIndex.constFind(id); it != todayIndex.cend())
                return todayItems.at(*it);
            if (missing <= kLookupsOneByOne)
                return state.itemById(id);
            if (const auto it = others.constFind(id); it != others.cend())
                return *it;
            return std::nullopt;
        };
        const auto staying = [&](const QStringList& ids, QList<Item>& into) {
            for (const QString& id : ids) {
                const std::optional<Item> item = lookup(id);
                if (item && (item->status != ItemStatus::done || m_lingering.contains(id)))
                    into.append(*item);
            }
        };
        const QStringList frozenOverdue = m_frozenOverdueIds.value_or(QStringList());
        const QStringList frozenToday = m_frozenTodayIds.value_or(QStringList());
        staying(frozenOverdue, out.overdue);
        staying(frozenToday, out.todayList);
        QSet<QString> held(frozenOverdue.cbegin(), frozenOverdue.cend());
        held.unite(QSet<QString>(frozenToday.cbegin(), frozenToday.cend()));
        // Items that came up while frozen go to the end.
        for (const Item& item : todayItems) {
            if (!held.contains(item.id))
                out.todayList.append(item);
        }
    }

    for (const Item& item : std::as_const(out.todayList))
        (state.isPlanTaskItem(item) ? out.planItems : out.ownItems).append(item);
    const QList<Routine> routines = state.todayRoutines();
    for (const Routine& routine : routines)
        (state.isPlanRoutine(routine) ? out.planRoutines : out.ownRoutines).append(routine);

    const QList<Item> doneToday = state.todayDoneItems();
    for (const Item& item : doneToday) {
        if (!m_lingering.contains(item.id))
            out.doneItems.append(item);
    }
    out.counts.total = int(todayItems.size() + doneToday.size() + routines.size());
    out.counts.done = int(doneToday.size()) + state.todayRoutineDoneCount();
    return out;
}

QCoro::Task<void> TodayLists::complete(QString id)
{
    QPointer<TodayLists> self(this);
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    // Frozen before the completion is stored, so the rebuild it causes already keeps the order.
    if (!m_frozenOverdueIds)
        m_frozenOverdueIds = m_lastOverdueIds;
    if (!m_frozenTodayIds)
        m_frozenTodayIds = m_lastTodayIds;
    m_lingering.insert(id);
    std::exception_ptr failure;
    try {
        co_await state->setStatus(id, ItemStatus::done);
    } catch (...) {
        failure = std::current_exception();
    }
    // Even a failed save ends its linger, or the order would stay frozen.
    if (self)
        self->_startLinger(id);
    if (failure)
        std::rethrow_exception(failure);
}

void TodayLists::cancelAll()
{
    for (const int timer : std::as_const(m_lingerTimers))
        m_timers.cancel(timer);
    m_lingerTimers.clear();
}

void TodayLists::_startLinger(const QString& id)
{
    if (const auto running = m_lingerTimers.constFind(id); running != m_lingerTimers.cend())
        m_timers.cancel(*running);
    QPointer<TodayLists> self(this);
    m_lingerTimers.insert(id, m_timers.start(kLinger, [self, id] {
        if (self)
            self->_lingerEnded(id);
    }));
}

void TodayLists::_lingerEnded(const QString& id)
{
    m_lingerTimers.remove(id);
    m_lingering.remove(id);
    if (m_lingering.isEmpty()) {
        m_frozenOverdueIds.reset();
        m_frozenTodayIds.reset();
    }
    emit changed();
}
