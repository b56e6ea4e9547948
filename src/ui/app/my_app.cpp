#include "my_app.h"

#include "app_navigator.h"
#include "app_pages.h"
#include "services/platform/window_service.h"
#include "settings/theme_pack_screen.h"
#include "shell/window_pin_handle.h"
#include "state/app_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QAbstractAnimation>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>

namespace {

void applyThemeOf(const AppState* state, bool systemDark)
{
    if (!state)
        return;
    ThemeController::instance().setThemePackId(state->themePackId());
    const ThemeMode mode = state->themeMode();
    ThemeController::instance().setDark(mode == ThemeMode::dark || (mode == ThemeMode::system && systemDark));
}

} // namespace

MyApp::MyApp(const AppObjects& objects, QWidget* firstScreen, bool systemDark, QWidget* parent)
    : QWidget(parent), m_navigator(new AppNavigator(firstScreen, this)), m_pin(new WindowPinHandle(this)),
      m_systemDark(systemDark)
{
    lendAppObjects(objects);
    setWindowTitle(QStringLiteral("Plindo"));
    m_navigator->setObserver(&appRouteObserver());
    appNavigatorKey().attach(m_navigator);
    connect(WindowService::instance(), &WindowService::changed, this, &MyApp::onWindowChanged);
    connect(m_navigator, &AppNavigator::stackChanged, this, &MyApp::layoutLayers);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
    onWindowChanged();
    // The system's fonts changed (a font installed, another default font): the theme's style resolves its
    // fonts again. Qt announces the font change to the application object only.
    if (qGuiApp) {
        qGuiApp->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [] { ThemeController::instance().reapply(); });
    }
    if (AppState* state = objects.appState) {
        connect(state, &AppState::changed, this, &MyApp::applyTheme);
        ThemePackScreen::setSelectHandler([state = QPointer<AppState>(state)](const QString& packId) {
            if (state)
                state->setThemePack(packId);
        });
        applyTheme();
    }
}

MyApp::~MyApp()
{
    if (appObjects().appState)
        ThemePackScreen::setSelectHandler(nullptr);
    lendAppObjects({});
}

void MyApp::applyTheme()
{
    applyThemeOf(appObjects().appState, m_systemDark);
}

void MyApp::lendObjects(const AppObjects& objects, bool systemDark)
{
    lendAppObjects(objects);
    applyThemeOf(objects.appState, systemDark);
}

void MyApp::onWindowChanged()
{
    const bool mini = WindowService::instance()->isMini();
    if (mini && !m_mini) {
        m_mini = AppPages::focusMiniView();
        m_mini->setParent(this);
        m_mini->show();
        pauseHiddenAnimations();
    } else if (!mini && m_mini) {
        m_mini->deleteLater();
        m_mini = nullptr;
        resumeHiddenAnimations();
    }
    m_navigator->setVisible(!mini);
    layoutLayers();
}

// Pages behind the mini view are out of sight: their running animations wait until the window is back.
void MyApp::pauseHiddenAnimations()
{
    for (QAbstractAnimation* animation : m_navigator->findChildren<QAbstractAnimation*>()) {
        if (animation->state() == QAbstractAnimation::Running && !animation->group()) {
            animation->pause();
            m_pausedAnimations.append(animation);
        }
    }
}

void MyApp::resumeHiddenAnimations()
{
    for (const QPointer<QAbstractAnimation>& animation : std::as_const(m_pausedAnimations)) {
        if (animation && animation->state() == QAbstractAnimation::Paused)
            animation->resume();
    }
    m_pausedAnimations.clear();
}

void MyApp::layoutLayers()
{
    if (m_mini) {
        m_pin->hide();
        m_navigator->setGeometry(QRect(QPoint(0, 0), kHiddenLayoutSize));
        m_mini->setGeometry(rect());
        m_mini->raise();
        return;
    }
    // An immersive page (the focus screen) has the whole window, without the handle.
    QWidget* top = m_navigator->top();
    const bool immersive = top && top->property(kImmersivePageProperty).toBool();
    if (immersive && top != m_immersiveTop) {
        m_immersiveTop = top;
        connect(top, &QObject::destroyed, this, &MyApp::layoutLayers, Qt::QueuedConnection);
    }
    m_pin->setVisible(!immersive);
    // Otherwise the handle keeps a strip of its own at the window's right edge and the pages are laid out
    // beside it: whatever a page puts at its right edge (a scroll bar, a side panel) stays uncovered,
    // without each page having to make room for it.
    m_navigator->setGeometry(immersive ? rect() : rect().adjusted(0, 0, -m_pin->width(), 0));
    m_pin->move(width() - m_pin->width(), kPinHandleTop);
    m_pin->raise();
    update();
}

void MyApp::paintEvent(QPaintEvent*)
{
    if (m_mini || !m_pin->isVisibleTo(this))
        return;
    QPainter p(this);
    const QRect strip(m_navigator->geometry().right() + 1, 0, width() - m_navigator->width(), height());
    p.fillRect(strip, currentTheme().pageBackground);
    p.fillRect(QRect(strip.left(), 0, 1, height()), withAlpha(currentTheme().scheme.outlineVariant, 0.5));
}

bool MyApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationFontChange)
        ThemeController::instance().reapply();
    return QWidget::eventFilter(watched, event);
}

void MyApp::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // exit() rather than quit(): quit() first asks every window to close, and an open dialog may refuse.
    if (m_quitWhenClosed && event->isAccepted())
        QCoreApplication::exit(0);
}

void MyApp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutLayers();
}
