/*
 * Reads, writes and clears pending plans by wish id directly in storage, with no copy held here.
 */
#include "app_state.h"
#include "services/storage/storage_service.h"
#include "utils/logical_day.h"

QCoro::Task<std::optional<PendingPlan>> AppState::pendingPlanFor(QString wishId)
{
    const std::optional<PendingPlan> stored = m_storage.loadPendingPlan(wishId);
    if (!stored)
        co_return std::nullopt;
    // Today's logical day is applied on each load; the stored plan is not rewritten.
    co_return stored->startingOn(LogicalDay::today());
}

QCoro::Task<void> AppState::savePendingPlan(PendingPlan plan)
{
    m_storage.savePendingPlan(plan);
    co_return;
}

QCoro::Task<void> AppState::clearPendingPlan(QString wishId)
{
    m_storage.clearPendingPlan(wishId);
    co_return;
}
