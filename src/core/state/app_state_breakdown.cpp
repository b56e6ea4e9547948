#include "app_state.h"
#include "services/breakdown_service.h"

#include <QPointer>

BreakdownService& AppState::breakdownService()
{
    if (!m_breakdownService)
        m_breakdownService = new BreakdownService(this);
    return *m_breakdownService;
}

QCoro::Task<BreakdownResult> AppState::aiBreakdown(Item item)
{
    // The settings are read when the request starts (once the start-up has read the stored ones); a change
    // while it runs applies to the next one.
    QPointer<AppState> self(this);
    const AiConfig config = co_await loadedAiConfig();
    if (!self)
        co_return BreakdownResult{BreakdownService::localSuggestions(item.title), false};
    QCoro::Task<BreakdownResult> suggesting = breakdownService().suggest(item.title, config, item.deadline, item.note);
    co_return co_await std::move(suggesting);
}
