/*
 * Builds the widgets that the shell and the routers open, reading the lent objects afresh at each
 * call. Most functions choose between two results: the real screen when the state it needs is
 * lent, otherwise a titled placeholder whose object name carries the route. The widgets are made
 * without a parent, so the caller has to take ownership, for example by pushing them on the
 * navigator. The two openers at the end work the other way round: they are empty slots that
 * start-up fills and later clears, so callers test them before calling.
 */
#include "app_pages.h"

#include "account/account_security_screen.h"
#include "auth/auth_service.h"
#include "checkins/detail/checkin_detail_screen.h"
#include "checkins/tab/checkin_archived_screen.h"
#include "checkins/tab/checkin_screen.h"
#include "checkins/tab/checkin_stats_screen.h"
#include "focus/focus_mini_view.h"
#include "focus/focus_stats_screen.h"
#include "items/item_detail_panel.h"
#include "lookback/day_timeline_screen.h"
#include "lookback/review_screen.h"
#include "moments/inspiration_note_screen.h"
#include "moments/inspiration_screen.h"
#include "moments/special_day_detail_screen.h"
#include "my_app.h"
#include "plans/routines_screen.h"
#include "plans/wish_plan_screen.h"
#include "schedule/trash_screen.h"
#include "settings/about_screen.h"
#include "settings/help_screen.h"
#include "settings/settings_screen.h"
#include "shared/shared_list_screen.h"
#include "shared/shared_lists_screen.h"
#include "shell/placeholder_page.h"
#include "state/checkin_state.h"

namespace {

// Fallback for a screen whose state is not lent. The route goes into the object name, with the id
// after a colon where there is one: goal "42" gives "checkin_detail:42". The flavor defaults to
// today, so pages of other areas have to name theirs.
PlaceholderPage* page(const QString& title, const QString& route, PageFlavor flavor = PageFlavor::today)
{
    auto* p = new PlaceholderPage(title, flavor);
    p->setObjectName(route);
    p->setShowsBack(true);
    return p;
}

} // namespace

QWidget* AppPages::settings()
{
    const AppObjects& objects = appObjects();
    // Only the central state decides between screen and placeholder; the other pointers are passed
    // on as they are, null included.
    if (!objects.appState)
        return page(QStringLiteral("设置"), QStringLiteral("settings"));
    SettingsDeps deps;
    deps.state = objects.appState;
    deps.auth = objects.authService;
    deps.remote = objects.remoteDataSource;
    deps.engine = objects.syncEngine;
    deps.focusTimer = objects.focusTimer;
    deps.checkins = objects.checkinState;
    deps.sharedLists = objects.sharedListState;
    // Sign-out and deletion let go of the account's check-ins before the personal data.
    if (CheckinState* checkins = objects.checkinState)
        deps.detachCheckins = [checkins] { return checkins->detach(); };
    // The detach closure holds a raw pointer, so the check-in state must outlive this screen.
    // Without a check-in state the closure stays empty.
    return new SettingsScreen(std::move(deps));
}

QWidget* AppPages::help()
{
    return new HelpScreen();
}

QWidget* AppPages::about()
{
    return new AboutScreen();
}

QWidget* AppPages::accountSecurity()
{
    // Tests the account service and not the central state, because the service is what this screen
    // takes by reference.
    if (AuthService* auth = appObjects().authService)
        return new AccountSecurityScreen(*auth);
    return page(QStringLiteral("账号与安全"), QStringLiteral("account_security"));
}

QWidget* AppPages::inspirationList()
{
    if (AppState* state = appObjects().appState)
        return new InspirationScreen(*state);
    return page(QStringLiteral("灵感"), QStringLiteral("inspiration"), PageFlavor::moments);
}

QWidget* AppPages::inspirationNote(const std::optional<QString>& noteId)
{
    if (AppState* state = appObjects().appState)
        return new InspirationNoteScreen(*state, noteId);
    // A missing id gives the route "inspiration_note:new"; the id "7" gives "inspiration_note:7".
    return page(QStringLiteral("灵感"), QStringLiteral("inspiration_note:") + noteId.value_or(QStringLiteral("new")),
                PageFlavor::moments);
}

QWidget* AppPages::checkin()
{
    // No lent object is tested or passed here, so this gives the real screen even before start-up
    // has lent anything. Route name and back control are set from outside.
    auto* screen = new CheckinScreen;
    screen->setObjectName(QStringLiteral("checkin"));
    screen->setShowsBack(true);
    return screen;
}

QWidget* AppPages::checkinStats()
{
    if (CheckinState* checkins = appObjects().checkinState)
        return new CheckinStatsScreen(*checkins);
    return page(QStringLiteral("成就统计"), QStringLiteral("checkin_stats"), PageFlavor::checkin);
}

QWidget* AppPages::checkinArchived()
{
    if (CheckinState* checkins = appObjects().checkinState)
        return new CheckinArchivedScreen(*checkins);
    return page(QStringLiteral("已归档目标"), QStringLiteral("checkin_archived"), PageFlavor::checkin);
}

QWidget* AppPages::checkinDetail(const QString& goalId)
{
    // The state is only tested, not passed: rootDeps() supplies what the screen works with.
    if (appObjects().checkinState)
        return new CheckinDetailScreen(goalId, CheckinDetailScreen::rootDeps());
    return page(QStringLiteral("打卡详情"), QStringLiteral("checkin_detail:") + goalId, PageFlavor::checkin);
}

QWidget* AppPages::sharedLists()
{
    if (SharedListState* lists = appObjects().sharedListState)
        return new SharedListsScreen(lists);
    return page(QStringLiteral("共享清单"), QStringLiteral("shared_lists"), PageFlavor::capture);
}

QWidget* AppPages::sharedList(const QString& listId)
{
    if (SharedListState* lists = appObjects().sharedListState)
        return new SharedListScreen(listId, lists);
    return page(QStringLiteral("共享清单"), QStringLiteral("shared_list:") + listId, PageFlavor::capture);
}

QWidget* AppPages::specialDayDetail(const QString& specialDayId)
{
    if (AppState* state = appObjects().appState)
        return new SpecialDayDetailScreen(*state, specialDayId);
    return page(QStringLiteral("纪念日"), QStringLiteral("special_day:") + specialDayId, PageFlavor::moments);
}

QWidget* AppPages::wishPlan(const QString& planId)
{
    if (AppState* state = appObjects().appState)
        return new WishPlanScreen(*state, planId);
    return page(QStringLiteral("心愿计划"), QStringLiteral("wish_plan:") + planId, PageFlavor::moments);
}

QWidget* AppPages::trash()
{
    if (AppState* state = appObjects().appState)
        return new TrashScreen(*state);
    return page(QStringLiteral("回收站"), QStringLiteral("trash"), PageFlavor::capture);
}

QWidget* AppPages::routines()
{
    if (AppState* state = appObjects().appState)
        return new RoutinesScreen(*state);
    return page(QStringLiteral("例行"), QStringLiteral("routines"), PageFlavor::moments);
}

QWidget* AppPages::dayTimeline()
{
    const AppObjects& objects = appObjects();
    // The check-in state is optional here and in review(): it is handed over as a pointer that may
    // be null, and only a missing central state leads to the placeholder.
    if (objects.appState)
        return new DayTimelineScreen(*objects.appState, objects.checkinState);
    return page(QStringLiteral("今天的Plindo"), QStringLiteral("day_timeline"));
}

QWidget* AppPages::review()
{
    const AppObjects& objects = appObjects();
    if (objects.appState)
        return new ReviewScreen(*objects.appState, objects.checkinState);
    return page(QStringLiteral("回顾"), QStringLiteral("review"));
}

QWidget* AppPages::focusStats()
{
    if (AppState* state = appObjects().appState)
        return new FocusStatsScreen(*state);
    return page(QStringLiteral("专注统计"), QStringLiteral("focus_stats"));
}

QWidget* AppPages::itemDetailPanel(const QString& itemId)
{
    if (AppState* state = appObjects().appState)
        return new ItemDetailPanel(*state, itemId);
    // Made directly and not through page(), which would also turn on the back control meant for
    // pushed pages.
    auto* panel = new PlaceholderPage(QStringLiteral("事项详情"), PageFlavor::capture);
    panel->setObjectName(QStringLiteral("item_detail:") + itemId);
    return panel;
}

QWidget* AppPages::focusMiniView()
{
    return new FocusMiniView;
}

// Returned by reference so that start-up can assign the opener and its destructor can reset it.
// The installed function holds a raw pointer to the central state, so the slot must be cleared
// before that state goes.
AppPages::ItemEditorOpener& AppPages::itemEditor()
{
    static ItemEditorOpener opener;
    return opener;
}

AppPages::QuickAddOpener& AppPages::quickAddSheet()
{
    // Calling the slot while it is empty would throw std::bad_function_call, so callers test it
    // first, as AppRouter::openTodayFromWidget does.
    static QuickAddOpener opener;
    return opener;
}
