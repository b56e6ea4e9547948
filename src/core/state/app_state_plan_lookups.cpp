#include "app_state.h"

#include <algorithm>
#include <limits>

namespace {

const QString kProjectTaskKeyAppStatePlanLookups = QStringLiteral("_project");

template <typename Record> QList<Record> entriesOf(const QList<Record>& records, const QString& planId)
{
    QList<Record> out;
    for (const Record& record : records) {
        if (!record.deletedAt && record.planLink && record.planLink->planId == planId)
            out.append(record);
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
    return entriesOf(m_items.list(), planId);
}

QList<Routine> AppState::planRoutines(const QString& planId) const
{
    return entriesOf(m_routines, planId);
}

bool AppState::isPlanTaskItem(const Item& item) const
{
    return item.planLink && item.planLink->taskKey != kProjectTaskKeyAppStatePlanLookups && _findPlan(item.planLink->planId);
}

bool AppState::isPlanRoutine(const Routine& routine) const
{
    return routine.planLink && _findPlan(routine.planLink->planId);
}

QList<Item> AppState::openPlanTaskItems() const
{
    // Each item's time is converted once: comparing local times converts them on every call.
    struct Keyed {
        qint64 time;
        qsizetype index;
    };
    QList<Keyed> keyed;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items.at(i);
        if (item.deletedAt || item.status == ItemStatus::done || !isPlanTaskItem(item) ||
            !_findPlan(item.planLink->planId)->isOpen())
            continue;
        const OptDateTime& when = item.scheduledAt ? item.scheduledAt : item.deadline;
        keyed.append(Keyed{when ? when->toMicrosSinceEpoch() : std::numeric_limits<qint64>::max(), i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.time < b.time; });
    QList<Item> out;
    out.reserve(keyed.size());
    for (const Keyed& entry : std::as_const(keyed))
        out.append(m_items.at(entry.index));
    return out;
}
