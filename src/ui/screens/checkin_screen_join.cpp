// Joining a circle and creating goals on the check-in tab. Until those parts are built the tab leaves their
// places empty: no body for a tab without goals beyond a short line, no hint card and no floating button.
#include "checkin_screen.h"
#include "widgets/empty_state.h"

QWidget* CheckinScreen::makeEmptyBody(QWidget* parent)
{
    EmptyStateContent content;
    content.brandProgress = 0.2;
    content.title = QStringLiteral("还没有打卡目标");
    return new EmptyState(std::move(content), parent);
}

QWidget* CheckinScreen::makeJoinHintCard(QWidget*)
{
    return nullptr;
}

QWidget* CheckinScreen::makeCreateButton(QWidget*)
{
    return nullptr;
}

void CheckinScreen::_onPendingJoin() {}

QCoro::Task<void> CheckinScreen::_maybeCheckClipboardInvite()
{
    co_return;
}

QCoro::Task<void> CheckinScreen::_joinCircle()
{
    co_return;
}
