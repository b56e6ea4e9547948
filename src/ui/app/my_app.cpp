#include "my_app.h"

#include "app_navigator.h"
#include "app_pages.h"
#include "services/window_service.h"
#include "widgets/window_pin_handle.h"

namespace {

AppObjects& rootObjects()
{
    static AppObjects objects;
    return objects;
}

} // namespace

MyApp::MyApp(const AppObjects& objects, QWidget* firstScreen, QWidget* parent)
    : QWidget(parent), m_navigator(new AppNavigator(firstScreen, this)), m_pin(new WindowPinHandle(this))
{
    rootObjects() = objects;
    setWindowTitle(QStringLiteral("Plindo"));
    m_navigator->setObserver(&appRouteObserver());
    appNavigatorKey().attach(m_navigator);
    connect(WindowService::instance(), &WindowService::changed, this, &MyApp::onWindowChanged);
    onWindowChanged();
}

MyApp::~MyApp()
{
    rootObjects() = {};
}

const AppObjects& MyApp::objects()
{
    return rootObjects();
}

void MyApp::onWindowChanged()
{
    const bool mini = WindowService::instance()->isMini();
    if (mini && !m_mini) {
        m_mini = AppPages::focusMiniView();
        m_mini->setParent(this);
        m_mini->show();
    } else if (!mini && m_mini) {
        m_mini->deleteLater();
        m_mini = nullptr;
    }
    m_navigator->setVisible(!mini);
    m_pin->setVisible(!mini);
    layoutLayers();
}

void MyApp::layoutLayers()
{
    if (m_mini) {
        m_navigator->setGeometry(QRect(QPoint(0, 0), kHiddenLayoutSize));
        m_mini->setGeometry(rect());
        m_mini->raise();
        return;
    }
    m_navigator->setGeometry(rect());
    m_pin->move(width() - m_pin->width(), kPinHandleTop);
    m_pin->raise();
}

void MyApp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutLayers();
}
