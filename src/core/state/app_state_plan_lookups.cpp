/*
 * Answers read-only questions about plans and the entries linked to them. Results are copies, so
 * changing one does not change the stored state. Items are found through an index by plan id,
 * while routines are found by a pass over the whole list. Deleted plans are left out of the
 * general list and of the search for a wish's latest plan.
 */
#include "app_state.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace {

const QString kProjectTaskKeyAppStatePlanLookups = QStringLiteral("_project");

QList<Routine> routinesOfPlan(const QList<Routine>& routines, const QString& planId)
{
    QList<Routine> out;
    for (const Routine& routine : routines) {
        if (!routine.deletedAt && routine.planLink && routine.planLink->planId == planId)
            out.append(routine);
    }
    return out;
}

} // namespace

QList<WishPlan> AppState::wishPlans() const
{
    QList<WishPlan> out;
    for (const WishPlan& plan : m_wishPlans) {
        if (!plan.deletedAt)
            out.append(plan);
    }
    return out;
}

std::optional<WishPlan> AppState::wishPlanById(const QString& id) const
{
    const WishPlan* plan = _findPlan(id);
    return plan ? std::optional<WishPlan>(*plan) : std::nullopt;
}

std::optional<WishPlan> AppState::planOf(const std::optional<PlanLink>& link) const
{
    return link ? wishPlanById(link->planId) : std::nullopt;
}

std::optional<LifeGoal> AppState::wishOfPlan(const WishPlan& plan) const
{
    return lifeGoalById(plan.wishId);
}

std::optional<WishPlan> AppState::openPlanForWish(const QString& wishId) const
{
    for (const WishPlan& plan : m_wishPlans) {
        if (plan.wishId == wishId && plan.isOpen())
            return plan;
    }
    return std::nullopt;
}

// Open and closed plans both count. If two share a creation time, the one earlier in the list
// wins, because only a strictly later time replaces it.
std::optional<WishPlan> AppState::latestPlanForWish(const QString& wishId) const
{
    const WishPlan* latest = nullptr;
    for (const WishPlan& plan : m_wishPlans) {
        if (plan.wishId == wishId && !plan.deletedAt && (!latest || latest->createdAt < plan.createdAt))
            latest = &plan;
    }
    return latest ? std::optional<WishPlan>(*latest) : std::nullopt;
}

QList<Item> AppState::planItems(const QString& planId) const
{
    // The index returns positions in m_items, so they are valid only while that list keeps its
    // order.
    const QList<qsizetype>& positions = m_itemPlanIndex.positionsOf(m_items, planId);
    QList<Item> out;
    out.reserve(positions.size());
    for (qsizetype i : positions)
        out.append(m_items.at(i));
    return out;
}

QList<Routine> AppState::planRoutines(const QString& planId) const
{
    // The routines are a few hundred at most: a pass per plan costs less than keeping an index.
    return routinesOfPlan(m_routines, planId);
}

bool AppState::isPlanTaskItem(const Item& item) const
{
    // The project entry only holds the tasks, so it is not counted as one.
    return item.planLink && item.planLink->taskKey != kProjectTaskKeyAppStatePlanLookups && _findPlan(item.planLink->planId);
}

bool AppState::isPlanRoutine(const Routine& routine) const
{
    return routine.planLink && _findPlan(routine.planLink->planId);
}

// Gathers the unfinished task items of open plans, earliest first. Only a sort key and a position
// are held while sorting, so items are copied just once, in their final order.
QList<Item> AppState::openPlanTaskItems() const
{
    // Each item's time is converted once: comparing local times converts them on every call.
    struct Keyed {
        qint64 time;
        qsizetype index;
    };
    // Gathered plan by plan through the index, then in list order on equal times.
    QList<Keyed> keyed;
    QSet<QString> seen;
    for (const WishPlan& plan : m_wishPlans) {
        // The first live plan of an id is the one its items link to.
        if (plan.deletedAt || seen.contains(plan.id))
            continue;
        seen.insert(plan.id);
        if (!plan.isOpen())
            continue;
        for (qsizetype i : m_itemPlanIndex.positionsOf(m_items, plan.id)) {
            const Item& item = m_items.at(i);
            // The link is read without a check because the index yields only items linked to this
            // plan.
            if (item.status == ItemStatus::done || item.planLink->taskKey == kProjectTaskKeyAppStatePlanLookups)
                continue;
            // The scheduled time is preferred to the deadline. An item with neither gets the
            // largest possible value and so sorts last.
            const OptDateTime& when = item.scheduledAt ? item.scheduledAt : item.deadline;
            keyed.append(Keyed{when ? when->toMicrosSinceEpoch() : std::numeric_limits<qint64>::max(), i});
        }
    }
    // The position breaks ties, which gives equal times a fixed order although std::sort is not
    // stable.
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b) { return a.time != b.time ? a.time < b.time : a.index < b.index; });
    QList<Item> out;
    out.reserve(keyed.size());
    for (const Keyed& entry : std::as_const(keyed))
        out.append(m_items.at(entry.index));
    return out;
}
