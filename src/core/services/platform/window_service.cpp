#include "window_service.h"

#include "services/storage/storage_error.h"

#include <QDebug>

namespace {

// Not owned: whoever installs a service must clear it here before destroying it.
WindowService* g_installedWindowService = nullptr;

void logFailure(const char* prefix, const QString& error)
{
    qWarning().noquote() << QString::fromUtf8(prefix) + error;
}

// Stands in until start-up hands over the main window's control.
class NoWindowControl final : public WindowControl {
public:
    PlatformError initialize() override { return unavailable(); }
    PlatformError setAlwaysOnTop(bool) override { return unavailable(); }
    PlatformError readState(QSize&, QPoint&, bool&) const override { return unavailable(); }
    PlatformError setMaximized(bool) override { return unavailable(); }
    PlatformError setSize(const QSize&) override { return unavailable(); }
    PlatformError setPosition(const QPoint&) override { return unavailable(); }

private:
    // A PlatformError that holds a value means failure, so a call made too early is logged and
    // changes no state.
    static PlatformError unavailable() { return QStringLiteral("没有可控制的窗口"); }
};

} // namespace

WindowService* WindowService::instance()
{
    if (g_installedWindowService)
        return g_installedWindowService;
    // Built once, on the first call without an installed service, and not deleted here, so its
    // destructor does not run at exit.
    static auto* const service = new WindowService(PrefsStore::instance());
    return service;
}

void WindowService::setInstance(WindowService* service)
{
    g_installedWindowService = service;
}

WindowService::WindowService(PrefsStore& prefs, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_control(std::make_unique<NoWindowControl>())
{
}

WindowService::~WindowService() = default;

void WindowService::setControl(std::unique_ptr<WindowControl> control)
{
    m_control = control ? std::move(control) : std::make_unique<NoWindowControl>();
}

void WindowService::init()
{
    if (const PlatformError error = m_control->initialize()) {
        logFailure("窗口服务初始化失败：", *error);
        return;
    }
    m_alwaysOnTop = m_prefs.boolean(QString::fromLatin1(kPinKey)).value_or(false);
    if (m_alwaysOnTop) {
        if (const PlatformError error = m_control->setAlwaysOnTop(true))
            logFailure("窗口服务初始化失败：", *error);
    }
    // Listeners hear the pin that was read even when the window refused it.
    emit changed();
}

// The window is asked first: if it refuses, the member, the stored preference and the listeners
// all stay as they were.
void WindowService::setAlwaysOnTop(bool value)
{
    if (value == m_alwaysOnTop)
        return;
    if (const PlatformError error = m_control->setAlwaysOnTop(value)) {
        logFailure("设置窗口置顶失败：", *error);
        return;
    }
    m_alwaysOnTop = value;
    try {
        m_prefs.setBool(QString::fromLatin1(kPinKey), value);
    } catch (const StorageError& error) {
        logFailure("设置窗口置顶失败：", error.message());
    }
    // The window did change: the pin handle must show it even if the choice could not be stored.
    emit changed();
}

void WindowService::enterMini()
{
    if (m_isMini)
        return;
    QSize size;
    QPoint position;
    bool maximized = false;
    // Read before anything is changed, so a failure here leaves both the window and the saved
    // values untouched.
    if (const PlatformError error = m_control->readState(size, position, maximized)) {
        logFailure("进入小窗失败：", *error);
        return;
    }
    m_savedSize = size;
    m_savedPosition = position;
    m_savedPin = m_alwaysOnTop;
    m_savedMaximized = maximized;

    // Each step runs only if the one before succeeded. Maximizing is undone first so that the mini
    // size applies to a normal window. m_alwaysOnTop and the stored preference are left alone,
    // since this pin belongs to mini mode.
    PlatformError error;
    if (maximized)
        error = m_control->setMaximized(false);
    if (!error)
        error = m_control->setSize(kMiniSize);
    if (!error)
        error = m_control->setAlwaysOnTop(true);
    if (error) {
        logFailure("进入小窗失败：", *error);
        return;
    }
    m_isMini = true;
    emit changed();
}

void WindowService::exitMini()
{
    if (!m_isMini)
        return;
    // The full interface comes back at once; the window follows.
    m_isMini = false;
    emit changed();

    PlatformError error = m_control->setAlwaysOnTop(m_savedPin);
    if (!error && m_savedSize)
        error = m_control->setSize(*m_savedSize);
    if (!error && m_savedPosition)
        error = m_control->setPosition(*m_savedPosition);
    // Maximizing comes last, after size and position have been set on the normal window.
    if (!error && m_savedMaximized)
        error = m_control->setMaximized(true);
    if (error)
        logFailure("退出小窗失败：", *error);
}
