/*
 * Hosts the tab screens and fits the frame around them to the window's width. Tab choices from the
 * rail, the bottom bar and outside requests end in switchTab, which tells the screens and hooks
 * about the change, stores the tab and calls refresh. refresh derives what is visible from the
 * stored tab, the width, the badge and the check-in setting, so it can be run again after a change
 * to one of them. The detail panel follows a separate observable, the selected item id, through
 * refreshPanel. A tab's number is also its index in the fade, so screens must be added in tab
 * order.
 */
#include "home_shell.h"

#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "checkins/tab/checkin_screen.h"
#include "home_shell_nav.h"
#include "items/item_detail_controller.h"
#include "kit/pages/feedback_host.h"
#include "moments/moments_screen.h"
#include "schedule/schedule_screen.h"
#include "services/platform/notification_service.h"
#include "state/app_state.h"
#include "tab_fade.h"
#include "today/today_screen.h"
#include "todo/capture_screen.h"
#include "todo/matrix_screen.h"
#include "utils/heap_trim.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

// Which tab the shell shows, for following the program from outside ("plindo.shell.debug=true").
Q_LOGGING_CATEGORY(lcShell, "plindo.shell", QtInfoMsg)

namespace {

// The navigator the shell stands in, else the root one.
AppNavigator* navigatorOfHomeShell(QWidget* widget)
{
    // Starts at the widget itself and takes the nearest navigator, so a shell inside a nested
    // navigator pushes its pages there. Callers check the result for null.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<AppNavigator*>(w))
            return navigator;
    }
    return appNavigatorKey().navigator();
}

} // namespace

// Without a state the check-in tab stays on and Ctrl+1..4 do nothing until a handler is set. The
// screen factories keep the raw state and focus timer pointers and run later, so both objects must
// still exist when a tab is first shown.
HomeShell::HomeShell(AppState* state, QWidget* parent, FocusTimerState* focusTimer) : QWidget(parent), m_state(state)
{
    m_stopwatch.start();
    setFocusPolicy(Qt::ClickFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_rail = new GroupedRail(this);
    m_railDivider = new ShellDivider(Qt::Vertical, this);
    row->addWidget(m_rail);
    row->addWidget(m_railDivider);

    auto* center = new QVBoxLayout;
    center->setContentsMargins(0, 0, 0, 0);
    center->setSpacing(0);
    m_fade = new TabFade(this);
    // Each tab is made on its first showing (or when a request needs it), not before the first frame.
    m_fade->addScreen([state](QWidget* parent) { return new CaptureScreen(state, parent); });
    m_fade->addScreen([state](QWidget* parent) { return new MatrixScreen(state, parent); });
    m_fade->addScreen([state](QWidget* parent) { return new ScheduleScreen(state, parent); });
    m_fade->addScreen(
        [state, focusTimer](QWidget* parent) { return new TodayScreen(state, focusTimer, nullptr, parent); });
    m_fade->addScreen([state](QWidget* parent) { return new MomentsScreen(state, nullptr, parent); });
    m_fade->addScreen([](QWidget* parent) { return new CheckinScreen(parent); });
    center->addWidget(m_fade, 1);
    // A switch builds the new tab's rows and drops the fade's pictures and the old rows it replaced: the pages
    // those freed go back to the system once requests have paused, not after every switch of a quick run.
    connect(m_fade, &TabFade::fadeEnded, this, [] { returnFreedHeapMemoryLater(); });
    m_bottomBar = new BottomNavBar(this);
    center->addWidget(m_bottomBar);
    row->addLayout(center, 1);

    m_panelDivider = new ShellDivider(Qt::Vertical, this);
    m_panelHost = new QWidget(this);
    auto* panelLayout = new QVBoxLayout(m_panelHost);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_panelDivider);
    row->addWidget(m_panelHost);

    connect(m_rail, &GroupedRail::tabChosen, this, &HomeShell::switchTab);
    connect(m_rail, &GroupedRail::inspirationChosen, this, &HomeShell::openInspiration);
    connect(m_rail, &GroupedRail::settingsChosen, this, &HomeShell::openSettings);
    connect(m_bottomBar, &BottomNavBar::tabChosen, this, &HomeShell::switchTab);
    connect(&tabRequest(), &ObservableBase::changed, this, &HomeShell::onTabRequest);
    connect(&ItemDetailController::selectedId(), &ObservableBase::changed, this, &HomeShell::refreshPanel);

    buildShortcuts();
    if (state) {
        connect(state, &AppState::changed, this, &HomeShell::readState);
        m_checkinEnabled = state->checkinTabEnabled();
        // The handler is stored in the shell and may be called after the state is gone, hence the
        // QPointer.
        m_quadrantHandler = [state = QPointer<AppState>(state)](const QString& id, Quadrant quadrant) {
            if (state)
                (void)state->setQuadrant(id, quadrant); // started, not awaited
        };
    }
    // The check-in badge and the check-in tab's refresh and seen marks come from the check-in state
    // (setCheckinBadgeCount, setCheckinTabHooks) once it exists.
    refresh();
}

void HomeShell::readState()
{
    if (m_state)
        setCheckinTabEnabled(m_state->checkinTabEnabled());
}

HomeShell::~HomeShell() = default;

bool HomeShell::isWide() const
{
    return width() >= kWideFrom;
}

int HomeShell::panelWidth() const
{
    if (!isWide())
        return 0;
    // A window of 1199 px gets a 320 px panel, one of 1200 px gets 360.
    return width() >= kWidePanelFrom ? kWidePanelWidth : kPanelWidth;
}

void HomeShell::setCheckinTabEnabled(bool enabled)
{
    // readState calls this for each change signal of the central state, so an equal value must not
    // cost a full refresh.
    if (enabled == m_checkinEnabled)
        return;
    m_checkinEnabled = enabled;
    refresh();
}

void HomeShell::setCheckinBadgeCount(int count)
{
    if (count == m_badge)
        return;
    m_badge = count;
    m_rail->setBadgeCount(count);
    m_bottomBar->setBadgeCount(count);
}

QList<QList<int>> HomeShell::railGroups() const
{
    return {{todoTab, quadrantsTab, scheduleTab},
            m_checkinEnabled ? QList<int>{todayTab, checkinTab} : QList<int>{todayTab},
            {momentsTab}};
}

QList<int> HomeShell::narrowDestinations() const
{
    if (m_checkinEnabled)
        return {todoTab, scheduleTab, todayTab, checkinTab, momentsTab};
    return {todoTab, scheduleTab, todayTab, momentsTab};
}

int HomeShell::narrowSelected() const
{
    // m_current itself keeps the quadrants tab, so a window made wide again goes back to it.
    if (m_current == quadrantsTab)
        return todoTab;
    return narrowDestinations().contains(m_current) ? m_current : todayTab;
}

QWidget* HomeShell::tabScreen(int tab)
{
    return m_fade->screen(tab);
}

QWidget* HomeShell::shownScreen()
{
    return m_fade->currentScreen();
}

// The order counts: the target screen is made first, then the open item and an armed back guard
// are cleared, then screens and hooks are notified, and after that the tab is stored and shown.
// Choosing the current tab again skips these effects and the signal and just refreshes.
void HomeShell::switchTab(int tab)
{
    if (tab < 0 || tab >= kTabCount)
        return;
    const int previous = m_current;
    // The requests below reach only a screen that exists.
    m_fade->screen(tab);
    if (tab != previous) {
        ItemDetailController::close();
        disarmBack();
    }
    if (tab == todayTab && tab != previous)
        TodayScreen::notifyEntered();
    if (tab == checkinTab && tab != previous) {
        // The hooks are empty until setCheckinTabHooks is called, and calling an empty
        // std::function throws.
        if (m_checkinHooks.entered)
            m_checkinHooks.entered();
        CheckinScreen::requestClipboardJoinCheck();
    } else if (previous == checkinTab && tab != checkinTab) {
        if (m_checkinHooks.left)
            m_checkinHooks.left();
    }
    m_current = tab;
    refresh();
    if (m_current != previous) {
        qCDebug(lcShell) << "tab" << m_current;
        emit currentTabChanged(m_current);
    }
}

void HomeShell::refresh()
{
    // The check-in tab was switched off while shown: today takes its place, without the effects of a switch.
    if (!m_checkinEnabled && m_current == checkinTab) {
        m_current = todayTab;
        emit currentTabChanged(m_current);
    }
    const bool wide = isWide();
    m_rail->setVisible(wide);
    m_railDivider->setVisible(wide);
    m_bottomBar->setVisible(!wide);
    m_rail->setGroups(railGroups());
    m_rail->setCurrentTab(m_current);
    m_rail->setBadgeCount(m_badge);
    m_bottomBar->setDestinations(narrowDestinations());
    m_bottomBar->setSelectedTab(narrowSelected());
    m_bottomBar->setBadgeCount(m_badge);
    m_fade->setCurrentIndex(wide ? m_current : narrowSelected());
    // The shortcuts belong to the wide layout; a narrow window leaves keys such as Ctrl+N and Esc
    // to other widgets.
    for (QShortcut* shortcut : m_shortcuts)
        shortcut->setEnabled(wide);
    refreshPanel();
}

// Runs on a new selection and on each refresh, resizes included. The panel is rebuilt if the item
// id differs from the one it shows; otherwise it keeps its contents and just gets the width for
// the window. A narrow window drops the panel but not the selection, so widening brings a new
// panel for the same item.
void HomeShell::refreshPanel()
{
    const std::optional<QString>& id = ItemDetailController::selectedId().value();
    const bool show = isWide() && id.has_value();
    if (!show || m_panelItem != id) {
        if (m_panel)
            m_panel->deleteLater();
        // deleteLater leaves the object alive until the event loop runs; without this reset the
        // check below would still find a panel and build none.
        m_panel = nullptr;
        m_panelItem.reset();
    }
    if (show && !m_panel) {
        m_panel = AppPages::itemDetailPanel(*id);
        m_panel->setParent(m_panelHost);
        m_panelHost->layout()->addWidget(m_panel);
        m_panelItem = id;
    }
    if (show)
        m_panelHost->setFixedWidth(panelWidth());
    m_panelHost->setVisible(show);
    m_panelDivider->setVisible(show);
}

void HomeShell::buildShortcuts()
{
    const auto add = [this](QKeySequence keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        // Fires only while the focus is in the shell or one of its children, so the shell has to
        // hold the focus for the keys to work.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, action);
        m_shortcuts.append(shortcut);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { focusQuickCapture(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_I), [this] { openInspiration(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_1), [this] { quadrantShortcut(Quadrant::importantUrgent); });
    add(QKeySequence(Qt::CTRL | Qt::Key_2), [this] { quadrantShortcut(Quadrant::importantNotUrgent); });
    add(QKeySequence(Qt::CTRL | Qt::Key_3), [this] { quadrantShortcut(Quadrant::notImportantUrgent); });
    add(QKeySequence(Qt::CTRL | Qt::Key_4), [this] { quadrantShortcut(Quadrant::notImportantNotUrgent); });
    add(QKeySequence(Qt::Key_Escape), [] {
        // The shortcut also matches while a popup of the shell (a row's menu) has the keyboard: Esc closes
        // that popup alone, and only the next one the panel behind it.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        ItemDetailController::close();
    });
}

void HomeShell::onTabRequest()
{
    const int tab = tabRequest().value();
    if (tab < 0 || tab >= kTabCount)
        return;
    switchTab(tab);
    // Marks the request as served. -1 is outside the valid range, so a further call caused by this
    // set ends at the check above.
    tabRequest().set(-1);
}

// Schedule and today have their own quick add; from any other tab the shell first switches to
// to-do, which also makes that screen before the focus request.
void HomeShell::focusQuickCapture()
{
    m_fade->screen(m_current);
    if (m_current == scheduleTab) {
        ScheduleScreen::requestQuickAdd();
    } else if (m_current == todayTab) {
        TodayScreen::requestQuickAdd();
    } else {
        switchTab(todoTab);
        CaptureScreen::requestQuickAddFocus();
    }
}

void HomeShell::openInspiration()
{
    if (AppNavigator* navigator = navigatorOfHomeShell(this))
        navigator->push(AppPages::inspirationList());
}

void HomeShell::openSettings()
{
    if (AppNavigator* navigator = navigatorOfHomeShell(this))
        navigator->push(AppPages::settings());
}

void HomeShell::quadrantShortcut(Quadrant quadrant)
{
    const std::optional<QString>& id = ItemDetailController::selectedId().value();
    if (!id || !m_quadrantHandler)
        return;
    m_quadrantHandler(*id, quadrant);
}

BackExitGuard& HomeShell::backGuard()
{
    // Made on first use; the guard reads its time from m_stopwatch, as milliseconds since the
    // shell was constructed.
    if (!m_backGuard)
        m_backGuard = std::make_unique<BackExitGuard>([this] { return m_stopwatch.elapsed(); });
    return *m_backGuard;
}

void HomeShell::disarmBack()
{
    // Nothing records a back press on the desktop, so this only matters where one does.
    if (!backGuard().armed())
        return;
    backGuard().disarm();
    FeedbackHost::of(this)->hideCurrent();
}

void HomeShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // This runs on each resize step; it stays cheap because the rail rebuilds its buttons and the
    // bar repaints only for changed values.
    refresh();
}

void HomeShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Takes the focus if no child of the shell has it, so that the shortcuts work from the start;
    // a child that already has it, such as an input field, keeps it.
    if (!focusWidget() || !isAncestorOf(focusWidget()))
        setFocus();
    // Bars float over the tab content: the rail's "设置" and the bottom bar stay within reach.
    FeedbackHost::of(this)->setBarArea(m_fade);
    if (m_permissionAsked)
        return;
    m_permissionAsked = true;
    // Deferred to the event loop so that the show is handled first. showEvent can come many times,
    // so the flag limits the request to one per shell; with this as context, a shell destroyed
    // before then makes no request.
    QTimer::singleShot(0, this, [] { NotificationService::instance()->requestPermissionsIfNeeded(); });
}
