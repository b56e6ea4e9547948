#include "app_state.h"
#include "services/breakdown_service.h"

BreakdownService& AppState::breakdownService()
{
    if (!m_breakdownService)
        m_breakdownService = new BreakdownService(this);
    return *m_breakdownService;
}

QCoro::Task<BreakdownResult> AppState::aiBreakdown(Item item)
{
    // The settings are read when the request starts; a change while it runs applies to the next one.
    const AiConfig config = m_aiConfig;
    QCoro::Task<BreakdownResult> suggesting = breakdownService().suggest(item.title, config, item.deadline, item.note);
    co_return co_await std::move(suggesting);
}
