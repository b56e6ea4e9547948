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

// Ids taken from the items share their text with them: matching by the text's place reads no text, where
// comparing every id of a long list reads thousands of texts scattered over memory.
bool sharesIdTodayLists(const QString& a, const QString& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

QStringList idsOf(const QList<const Item*>& items)
{
    QStringList ids;
    ids.reserve(items.size());
    for (const Item* item : items)
        ids.append(item->id);
    return ids;
}

// The visible item with this id in the whole list, as AppState::itemById finds it. An id taken from an item
// shares its text with it: a first pass compares the texts' places alone, which reads no text.
const Item* visibleItemIn(const QList<Item>& all, const QString& id)
{
    for (const Item& item : all) {
        if (item.id.constData() == id.constData() && item.id.size() == id.size() && !item.deletedAt)
            return &item;
    }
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
    // Every list below points into the list the today items were taken from.
    ReadItems read{state.itemsRevision(), LogicalDay::today(), LogicalDay::dayStartMinute(), localZoneGeneration(), {}, {}};
    if (m_read && m_read->revision == read.revision && m_read->day == read.day && m_read->dayStart == read.dayStart &&
        m_read->zone == read.zone) {
        read.today = m_read->today;
        read.done = m_read->done;
    } else {
        read.today = state.todayItems();
        read.done = state.todayDoneItems();
    }
    const ItemView& todayItems = read.today;
    const ItemView& doneToday = read.done;
    QList<const Item*> overdue;
    QList<const Item*> todayList;

    if (!frozen()) {
        const BehindTest behind;
        // Each list is sized once: growing a list of thousands of items step by step moves every one of
        // them again at each step. Each item is tested once.
        QList<bool> behindOnes(todayItems.size());
        qsizetype behindCount = 0;
        for (qsizetype i = 0; i < todayItems.size(); ++i) {
            behindOnes[i] = behind(todayItems.at(i));
            behindCount += behindOnes.at(i) ? 1 : 0;
        }
        overdue.reserve(behindCount);
        todayList.reserve(todayItems.size() - behindCount);
        for (qsizetype i = 0; i < todayItems.size(); ++i)
            (behindOnes.at(i) ? overdue : todayList).append(&todayItems.at(i));
        m_lastOverdueIds = idsOf(overdue);
        m_lastTodayIds = idsOf(todayList);
    } else if (!chooseFrozenInOrder(todayItems, overdue, todayList)) {
        chooseFrozenByIds(todayItems, overdue, todayList);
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

    QList<const Item*> doneItems;
    for (const Item& item : doneToday) {
        if (!m_lingering.contains(item.id))
            doneItems.append(&item);
    }
    out.doneItems = doneToday.repicked(std::move(doneItems));
    out.doneTodayCount = int(doneToday.size());
    out.counts.total = int(todayItems.size() + doneToday.size() + routines.size());
    out.counts.done = int(doneToday.size()) + state.todayRoutineDoneCount();
    if (m_checkins) {
        out.doneCheckins = m_checkins->todayDone();
        out.counts.total += m_checkins->todayTotalCount();
        out.counts.done += int(out.doneCheckins.size());
    }
    if (frozen())
        m_read = std::move(read);
    else
        m_read.reset();
    return out;
}

void TodayLists::chooseFrozenByIds(const ItemView& todayItems, QList<const Item*>& overdue,
                                   QList<const Item*>& todayList) const
{
    const QList<Item>& all = todayItems.source();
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

bool TodayLists::chooseFrozenInOrder(const ItemView& todayItems, QList<const Item*>& overdue,
                                     QList<const Item*>& todayList) const
{
    // While frozen the today items are mostly the ones frozen, in the same order: each frozen list is matched
    // along them in one pass, and only what left or moved is looked up. Far-moved orders are left to the ids.
    const QStringList frozenOverdue = m_frozenOverdueIds.value_or(QStringList());
    const QStringList frozenToday = m_frozenTodayIds.value_or(QStringList());
    const qsizetype count = todayItems.size();
    QList<bool> used(count, false);
    qsizetype budget = 4 * (count + frozenOverdue.size() + frozenToday.size()) + 64;
    const auto match = [&](const QStringList& ids, QList<const Item*>& found) {
        found.fill(nullptr, ids.size());
        qsizetype next = 0;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            qsizetype at = next;
            while (at < count && (used.at(at) || !sharesIdTodayLists(todayItems.at(at).id, ids.at(i)))) {
                ++at;
                if (--budget < 0)
                    return false;
            }
            if (at == count)
                continue; // left the today items, or moved before the point reached: looked up below
            found[i] = &todayItems.at(at);
            used[at] = true;
            next = at + 1;
        }
        return true;
    };
    QList<const Item*> overdueFound;
    QList<const Item*> todayFound;
    if (!match(frozenOverdue, overdueFound) || !match(frozenToday, todayFound))
        return false;

    // The frozen ids not met: a moved item (or one read anew, with a text of its own) is still among the today
    // items and must not be listed twice; a completed or rescheduled one is among all the items.
    QHash<IdKeyTodayLists, const Item*> unmet;
    for (const auto& [ids, found] : {std::pair{&frozenOverdue, &overdueFound}, std::pair{&frozenToday, &todayFound}}) {
        for (qsizetype i = 0; i < ids->size(); ++i) {
            if (!found->at(i))
                unmet.insert(IdKeyTodayLists{ids->at(i)}, nullptr);
        }
    }
    if (unmet.size() > kLookupsOneByOne)
        return false;
    QList<const Item*> added;
    for (qsizetype at = 0; at < count; ++at) {
        if (used.at(at))
            continue;
        const Item& item = todayItems.at(at);
        const auto it = unmet.find(IdKeyTodayLists{item.id});
        if (it == unmet.end())
            added.append(&item);
        else if (!*it)
            *it = &item;
    }
    const QList<Item>& all = todayItems.source();
    const auto staying = [&](const QStringList& ids, const QList<const Item*>& found, QList<const Item*>& into) {
        into.reserve(ids.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const Item* item = found.at(i);
            if (!item) {
                item = unmet.value(IdKeyTodayLists{ids.at(i)}, nullptr);
                if (!item)
                    item = visibleItemIn(all, ids.at(i));
            }
            if (item && (item->status != ItemStatus::done || m_lingering.contains(ids.at(i))))
                into.append(item);
        }
    };
    staying(frozenOverdue, overdueFound, overdue);
    staying(frozenToday, todayFound, todayList);
    // Items that came up while frozen go to the end.
    todayList.append(added);
    return true;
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
