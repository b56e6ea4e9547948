/*
 * Hands out the bridge in force: the installed one, or, while the pointer is null, a built-in one
 * that answers each call with the same error and leaves readData's text untouched.
 */
#include "home_widget_bridge.h"

namespace {

class NoHomeWidgetBridge final : public HomeWidgetBridge {
public:
    PlatformError saveData(const QString&, const QString&) override { return unavailable(); }
    PlatformError readData(const QString&, QString&) const override { return unavailable(); }
    PlatformError updateWidget(const QString&) override { return unavailable(); }

private:
    static PlatformError unavailable() { return QStringLiteral("桌面系统没有主屏小部件"); }
};

HomeWidgetBridge* g_installedHomeWidgetBridge = nullptr;

} // namespace

HomeWidgetBridge& HomeWidgetBridge::current()
{
    static NoHomeWidgetBridge desktop;
    return g_installedHomeWidgetBridge ? *g_installedHomeWidgetBridge : desktop;
}

void HomeWidgetBridge::install(HomeWidgetBridge* bridge)
{
    // Only the pointer is kept, so an installed bridge must stay alive until another one or
    // nullptr takes its place.
    g_installedHomeWidgetBridge = bridge;
}
