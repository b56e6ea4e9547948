#pragma once

// The shell area: the home shell that hosts the tabs, its rail and bottom bar, the tab title bar and the
// window's pin handle. Other areas switch tabs through home_tabs.h.

#include "home_tabs.h"
#include "models/enums.h"
#include "utils/back_exit_guard.h"
#include "utils/observable.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class FocusTimerState;
class BottomNavBar;
class GroupedRail;
class QShortcut;
class ShellDivider;
class TabFade;

// The main screen of a signed-in user: six tab screens, all kept alive, one shown at a time. Wide
// windows (840 px and more) get a grouped side rail, the item detail panel beside the content and the
// keyboard shortcuts; narrow ones a bottom bar. It opens on today.
class HomeShell final : public QWidget, public HomeTabs {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeShell)
public:
    static constexpr int kWidePanelFrom = 1200;
    static constexpr int kPanelWidth = 320;
    static constexpr int kWidePanelWidth = 360;

    // What the shell asks of the check-in state when its tab is entered or left.
    struct CheckinTabHooks {
        std::function<void()> entered; // refresh silently when refreshed before, then mark the page seen
        std::function<void()> left;    // drop the nudges shown on the tab
    };
    using QuadrantHandler = std::function<void(const QString& itemId, Quadrant quadrant)>;

    // With the central state, the shell follows its check-in tab setting and moves items through it; the
    // today tab reads the focus timer when there is one.
    explicit HomeShell(AppState* state = nullptr, QWidget* parent = nullptr, FocusTimerState* focusTimer = nullptr);
    ~HomeShell() override;

    int currentTab() const { return m_current; }
    bool isWide() const;
    // The detail panel's width for the current window, 0 in the narrow layout.
    int panelWidth() const;

    // From the central state: whether the check-in tab is on.
    void setCheckinTabEnabled(bool enabled);
    bool checkinTabEnabled() const { return m_checkinEnabled; }
    // From the check-in state: unseen nudges plus unseen circle check-ins of today.
    void setCheckinBadgeCount(int count);
    int checkinBadgeCount() const { return m_badge; }
    void setCheckinTabHooks(CheckinTabHooks hooks) { m_checkinHooks = std::move(hooks); }
    // How Ctrl+1..4 move the open item (the central state's setQuadrant).
    void setQuadrantHandler(QuadrantHandler handler) { m_quadrantHandler = std::move(handler); }

    // The one way the current tab changes.
    void switchTab(int tab);

    // Both make the screen if it was not shown yet.
    QWidget* tabScreen(int tab);
    QWidget* shownScreen();
    GroupedRail* rail() const { return m_rail; }
    BottomNavBar* bottomBar() const { return m_bottomBar; }
    TabFade* tabFade() const { return m_fade; }
    // The open item's panel, or null.
    QWidget* detailPanel() const { return m_panel; }
    // The rail's groups and the bottom bar's tabs for the check-in setting.
    QList<QList<int>> railGroups() const;
    QList<int> narrowDestinations() const;
    // The bottom bar entry of the current tab (to-do for the quadrants, today for a tab without one).
    int narrowSelected() const;

signals:
    void currentTabChanged(int tab);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildShortcuts();
    void refresh();
    void readState();
    void refreshPanel();
    void onTabRequest();
    void focusQuickCapture();
    void openInspiration();
    void openSettings();
    void quadrantShortcut(Quadrant quadrant);
    void disarmBack();
    BackExitGuard& backGuard();

    QPointer<AppState> m_state;
    int m_current = todayTab;
    bool m_checkinEnabled = true;
    int m_badge = 0;
    bool m_permissionAsked = false;
    CheckinTabHooks m_checkinHooks;
    QuadrantHandler m_quadrantHandler;
    QElapsedTimer m_stopwatch;
    std::unique_ptr<BackExitGuard> m_backGuard;

    GroupedRail* m_rail = nullptr;
    ShellDivider* m_railDivider = nullptr;
    TabFade* m_fade = nullptr;
    BottomNavBar* m_bottomBar = nullptr;
    ShellDivider* m_panelDivider = nullptr;
    QWidget* m_panelHost = nullptr;
    QPointer<QWidget> m_panel;
    std::optional<QString> m_panelItem;
    QList<QShortcut*> m_shortcuts;
};
