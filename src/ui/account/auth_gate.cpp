/*
 * Shows one screen at a time according to the view the AuthGateDriver reports, and feeds the
 * driver with network reports and returns to the foreground. Each change of view builds a fresh
 * screen, puts it on the stack and discards the old one, so no screen keeps state across views.
 * The driver decides and this widget only displays, apart from starting the home set-up once the
 * shell is up.
 */
#include "auth_gate.h"

#include "auth/network_reachability.h"
#include "auth_screen.h"
#include "kit/controls/empty_state.h"
#include "phone_bind_screen.h"
#include "utils/error_text.h"

#include <QGuiApplication>
#include <QStackedLayout>
#include <QTimer>

namespace {

std::function<void(QWidget*)>& gateCreatedHook()
{
    // Built on first use, so the hook can be set before any gate exists.
    static std::function<void(QWidget*)> hook;
    return hook;
}

} // namespace

AuthGate::AuthGate(AuthGateDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)),
      m_driver(new AuthGateDriver(*m_deps.auth, *m_deps.state, m_deps.steps, m_deps.timers, m_deps.delays, this)),
      m_reachability(new NetworkReachability(this)), m_stack(new QStackedLayout(this))
{
    m_driver->setCheckinBinder(m_deps.bindCheckins);
    m_driver->setSharedListBinder(m_deps.bindSharedLists);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(m_driver, &AuthGateDriver::viewChanged, this, &AuthGate::showView);
    // The driver's present view is shown by hand, as the signal tells only of later changes.
    showView(m_driver->view());

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AuthGate::onApplicationState);
    connect(m_reachability, &NetworkReachability::reported, m_driver, &AuthGateDriver::onConnectivityReport);
    m_reachability->start();
    // Runs last, so the hook receives a gate that already has a screen.
    if (const auto& hook = gateCreatedHook())
        hook(this);
}

AuthGate::~AuthGate() = default;

void AuthGate::setCreatedHook(std::function<void(QWidget*)> hook)
{
    gateCreatedHook() = std::move(hook);
}

void AuthGate::showView(GateView view)
{
    QWidget* next = nullptr;
    switch (view) {
    case GateView::signIn:
        next = new AuthScreen(*m_deps.auth, m_deps.timers);
        break;
    case GateView::phoneBinding:
        next = new PhoneBindScreen(*m_deps.auth, PhoneBindScreen::Placement::underGate, m_deps.timers);
        break;
    case GateView::home:
        next = m_deps.makeHome ? m_deps.makeHome() : new QWidget;
        break;
    case GateView::dataUnavailable: {
        EmptyStateContent content;
        content.brandProgress = 0.0;
        content.title = QStringLiteral("没能载入账号数据");
        content.subtitle = storeFailureReason(m_driver->setupFailure()) +
                           QStringLiteral("。为免改动丢失，账号的数据暂不打开；腾出空间后点“重试”。");
        content.actionLabel = QStringLiteral("重试");
        // The page is deleted later than the view changes, so its button guards against a driver
        // that is gone.
        content.onAction = [driver = QPointer<AuthGateDriver>(m_driver)] {
            if (driver)
                (void)driver->retrySetup();
        };
        next = new EmptyState(std::move(content));
        break;
    }
    }
    m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
    // The old screen may be the one whose operation led here: it goes once its handlers have returned.
    if (m_current) {
        m_stack->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = next;
    if (view == GateView::home) {
        // The set-up runs after the shell's first frame.
        QTimer::singleShot(0, m_driver, [driver = m_driver, shell = QPointer<QWidget>(next)] {
            if (shell && driver->view() == GateView::home)
                driver->onHomeShown();
        });
    }
}

void AuthGate::onApplicationState(Qt::ApplicationState state)
{
    // Only a return counts: the first activation at start-up is no resume.
    if (state != Qt::ApplicationActive) {
        m_leftForeground = true;
        return;
    }
    // Active, inactive, active calls onResumed once; repeated inactive states count as one
    // absence.
    if (m_leftForeground) {
        m_leftForeground = false;
        m_driver->onResumed();
    }
}
