// Joining a circle and creating goals on the check-in tab: the screen's members hand over to the join and
// create flows, which live as its children.
#include "checkin_screen.h"
#include "checkins/create/checkin_create_button.h"
#include "checkins/create/checkin_create_empty_path.h"
#include "checkins/create/checkin_create_flow.h"
#include "checkins/create/checkin_join_flow.h"
#include "checkins/create/checkin_join_hint_card.h"
#include "state/checkin_state.h"

#include <QPointer>

// Returns the screen's one join flow, making it on first use. The flow is a child of the screen,
// so it is found again by type on later calls and destroyed with its parent; only direct children
// are searched, which keeps flows nested deeper out.
CheckinJoinFlow* CheckinScreen::joinFlow()
{
    auto* flow = findChild<CheckinJoinFlow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!flow)
        flow = new CheckinJoinFlow(this, nullptr);
    // The screen may take the root's check-in state only when it starts.
    flow->setCheckinState(m_deps.checkins.data());
    return flow;
}

// Works like joinFlow(): one flow per screen, made on demand, and given the current check-in state
// on every call.
CheckinCreateFlow* CheckinScreen::createFlow()
{
    auto* flow = findChild<CheckinCreateFlow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!flow)
        flow = new CheckinCreateFlow(this, nullptr);
    flow->setCheckinState(m_deps.checkins.data());
    return flow;
}

// Each way out of the empty tab starts its coroutine and drops the task; the guarded pointer
// covers a click that arrives after the screen is gone.
QWidget* CheckinScreen::makeEmptyBody(QWidget* parent)
{
    const QPointer<CheckinScreen> self(this);
    CheckinEmptyDualPath::Actions actions;
    actions.personal = [self] {
        if (self)
            (void)self->_createPersonal();
    };
    actions.circle = [self] {
        if (self)
            (void)self->_showCircleTemplateChooser();
    };
    actions.join = [self] {
        if (self)
            (void)self->_joinCircle();
    };
    return new CheckinEmptyDualPath(std::move(actions), parent);
}

// The order of the two callbacks counts: the first joins a circle, the second opens the templates
// for a new one.
QWidget* CheckinScreen::makeJoinHintCard(QWidget* parent)
{
    const QPointer<CheckinScreen> self(this);
    return new CheckinJoinHintCard(
        [self] {
            if (self)
                (void)self->_joinCircle();
        },
        [self] {
            if (self)
                (void)self->_showCircleTemplateChooser();
        },
        parent);
}

QWidget* CheckinScreen::makeCreateButton(QWidget* parent)
{
    auto* button = new CheckinCreateButton(parent);
    // With the screen as the connection's context, Qt drops the connection when the screen is
    // destroyed, so the lambda can use it without a guarded pointer.
    connect(button, &QPushButton::clicked, this, [this] { (void)_showCreateChooser(); });
    return button;
}

void CheckinScreen::_onPendingJoin()
{
    joinFlow()->_onPendingJoin();
}

// Not a coroutine itself: like the forwarders below, it returns the flow's own task, so awaiting
// it waits for the flow to finish.
QCoro::Task<void> CheckinScreen::_maybeCheckClipboardInvite()
{
    return joinFlow()->_maybeCheckClipboardInvite();
}

QCoro::Task<void> CheckinScreen::_joinCircle()
{
    return joinFlow()->_joinCircle();
}

QCoro::Task<void> CheckinScreen::_joinWithCode(QString code, bool confirmFirst, bool fromClipboard)
{
    return joinFlow()->_joinWithCode(std::move(code), confirmFirst, fromClipboard);
}

QCoro::Task<void> CheckinScreen::_showCreateChooser()
{
    return createFlow()->_showCreateChooser();
}

QCoro::Task<void> CheckinScreen::_showCircleTemplateChooser()
{
    return createFlow()->_showCircleTemplateChooser();
}

QCoro::Task<void> CheckinScreen::_createPersonal()
{
    return createFlow()->_createPersonal();
}
