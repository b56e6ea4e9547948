#include "today_lists.h"

#include "state/app_state.h"
#include "state/checkin_state.h"
#include "utils/clock.h"
#include "utils/logical_day.h"
#include "utils/timer_source.h"

#include <exception>

namespace {

constexpr qsizetype kLookupsOneByOne = 16;

// An item id as a hash key for one choice: the seeded string hash costs several times the unseeded one
// here, and ids are the app's own UUIDs.
struct IdKeyTodayLists {
    QStringView id;
    friend bool operator==(IdKeyTodayLists a, IdKeyTodayLists b) { return a.id == b.id; }
};

size_t qHash(IdKeyTodayLists key, size_t seed)
{
    return qHash(key.id, 0) ^ seed;
}

// AppState::isBehind for a whole list: "now" and the logical today's midnight are read once, and times are
// compared by their wall-clock positions rather than each going through the time-zone rules.
class BehindTest {
public:
    BehindTest() : m_now(wallClockKey(clockNow())), m_midnight(wallClockKey(DateTime::local(LogicalDay::today()))) {}
    bool operator()(const Item& item) const
    {
        if (item.status == ItemStatus::done)
            return false;
        return (item.deadline && wallClockKey(*item.deadline) < m_now) ||
               (item.scheduledAt && wallClockKey(*item.scheduledAt) < m_midnight);
    }

private:
    qint64 m_now;
    qint64 m_midnight;
};

QStringList idsOf(const QList<const Item*>& items)
{
    QStringList ids;
    ids.reserve(items.size());
    for (const Item* item : items)
        ids.append(item->id);
    return ids;
}

// The visible item with this id in the whole list, as AppState::itemById finds it.
const Item* visibleItemIn(const QList<Item>& all, const QString& id)
{
    for (const Item& item : all) {
        if (!item.deletedAt && item.id == id)
            return &item;
    }
    return nullptr;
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

void TodayLists::setCheckins(CheckinState* checkins)
{
    m_checkins = checkins;
}

TodayCounts TodayLists::counts(const AppState& state, const CheckinState* checkins)
{
    const int doneItems = state.todayDoneCount();
    TodayCounts counts;
    counts.total = int(state.todayItems().size()) + doneItems + int(state.todayRoutines().size());
    counts.done = doneItems + state.todayRoutineDoneCount();
    if (checkins) {
        counts.total += checkins->todayTotalCount();
        counts.done += checkins->todayDoneCount();
    }
    return counts;
}

TodayChoice TodayLists::choose()
{
    TodayChoice out;
    if (!m_state)
        return out;
    const AppState& state = *m_state;
    const ItemView todayItems = state.todayItems();
    // Every list below points into the list the today items were taken from.
    const QList<Item>& all = todayItems.source();
    QList<const Item*> overdue;
    QList<const Item*> todayList;

    if (!frozen()) {
        const BehindTest behind;
        // Each list is sized once: growing a list of thousands of items step by step moves every one of
        // them again at each step.
        qsizetype behindCount = 0;
        for (const Item& item : todayItems)
            behindCount += behind(item) ? 1 : 0;
        overdue.reserve(behindCount);
        todayList.reserve(todayItems.size() - behindCount);
        for (const Item& item : todayItems)
            (behind(item) ? overdue : todayList).append(&item);
        m_lastOverdueIds = idsOf(overdue);
        m_lastTodayIds = idsOf(todayList);
    } else {
        QHash<IdKeyTodayLists, const Item*> todayIndex;
        todayIndex.reserve(todayItems.size());
        for (const Item& item : todayItems)
            todayIndex.insert(IdKeyTodayLists{item.id}, &item);
        const QStringList frozenOverdue = m_frozenOverdueIds.value_or(QStringList());
        const QStringList frozenToday = m_frozenTodayIds.value_or(QStringList());
        QSet<IdKeyTodayLists> held;
        held.reserve(frozenOverdue.size() + frozenToday.size());
        qsizetype missing = 0;
        for (const QStringList* ids : {&frozenOverdue, &frozenToday}) {
            for (const QString& id : *ids) {
                held.insert(IdKeyTodayLists{id});
                missing += todayIndex.contains(IdKeyTodayLists{id}) ? 0 : 1;
            }
        }
        // Done or moved items are no longer among the today items: a few are looked up one by one, many
        // through one pass over the visible items.
        QHash<IdKeyTodayLists, const Item*> visibleIndex;
        if (missing > kLookupsOneByOne) {
            visibleIndex.reserve(all.size());
            for (const Item& item : all) {
                if (!item.deletedAt)
                    visibleIndex.insert(IdKeyTodayLists{item.id}, &item);
            }
        }
        const auto lookup = [&](const QString& id) -> const Item* {
            if (const auto it = todayIndex.constFind(IdKeyTodayLists{id}); it != todayIndex.cend())
                return *it;
            if (missing <= kLookupsOneByOne)
                return visibleItemIn(all, id);
            return visibleIndex.value(IdKeyTodayLists{id}, nullptr);
        };
        const auto staying = [&](const QStringList& ids, QList<const Item*>& into) {
            for (const QString& id : ids) {
                const Item* item = lookup(id);
                if (item && (item->status != ItemStatus::done || m_lingering.contains(id)))
                    into.append(item);
            }
        };
        staying(frozenOverdue, overdue);
        staying(frozenToday, todayList);
        // Items that came up while frozen go to the end.
        for (const Item& item : todayItems) {
            if (!held.contains(IdKeyTodayLists{item.id}))
                todayList.append(&item);
        }
    }

    QList<const Item*> planItems;
    QList<const Item*> ownItems;
    for (const Item* item : std::as_const(todayList))
        (state.isPlanTaskItem(*item) ? planItems : ownItems).append(item);
    out.overdue = todayItems.repicked(std::move(overdue));
    out.todayList = todayItems.repicked(std::move(todayList));
    out.planItems = todayItems.repicked(std::move(planItems));
    out.ownItems = todayItems.repicked(std::move(ownItems));
    const QList<Routine> routines = state.todayRoutines();
    for (const Routine& routine : routines)
        (state.isPlanRoutine(routine) ? out.planRoutines : out.ownRoutines).append(routine);

    const ItemView doneToday = state.todayDoneItems();
    QList<const Item*> doneItems;
    for (const Item& item : doneToday) {
        if (!m_lingering.contains(item.id))
            doneItems.append(&item);
    }
    out.doneItems = doneToday.repicked(std::move(doneItems));
    out.counts.total = int(todayItems.size() + doneToday.size() + routines.size());
    out.counts.done = int(doneToday.size()) + state.todayRoutineDoneCount();
    if (m_checkins) {
        out.doneCheckins = m_checkins->todayDone();
        out.counts.total += m_checkins->todayTotalCount();
        out.counts.done += int(out.doneCheckins.size());
    }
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
