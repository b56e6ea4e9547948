/*
 * Turns a link or a notification click into pops, tab requests and pushed pages. The usual path is
 * to pop to the first page, request a tab and push pages in a later turn of the event loop, so
 * that they land on the new tab. A link may carry a notification's argument; it then joins the
 * path of real clicks, with a flag telling whether its button is proven. A proven item action
 * changes the item at once and shows an undo bar, while an unproven one opens the item and waits
 * for a tap on an offer. The window is looked up through the navigator key at each use and not
 * kept as a member.
 */
#include "app_router.h"

#include "app_navigator.h"
#include "app_pages.h"
#include "checkins/tab/checkin_screen.h"
#include "kit/pages/app_feedback.h"
#include "my_app.h"
#include "schedule/schedule_screen.h"
#include "services/platform/notification_link.h"
#include "services/platform/notification_service.h"
#include "shared/shared_lists_screen.h"
#include "shell/home_shell.h"
#include "state/app_state.h"
#include "state/focus_timer_state.h"
#include "state/shared_list_state.h"
#include "utils/logical_day.h"

#include <QTimer>

namespace {

const QString kUndo = QStringLiteral("撤销");

// Converts to local time first, so the bars show the user's wall clock: 01:05 UTC reads 09:05 at
// UTC+8.
QString hhmm(const DateTime& time)
{
    return time.toLocal().toQDateTime().toString(QStringLiteral("HH:mm"));
}

} // namespace

AppRouter::AppRouter(AppState& state, SignedIn signedIn, QObject* parent)
    : QObject(parent), m_state(state), m_signedIn(std::move(signedIn))
{
}

void AppRouter::_handleAppLink(const QUrl& link)
{
    const LinkRoute route = LinkRoute::of(AppLink::parse(link));
    if (route.destination == LinkDestination::none)
        return;
    // Invite codes wait for their screens whether or not somebody is signed in.
    if (!m_signedIn()) {
        // While signed out only the join code is kept; the rest of the route is dropped and not
        // replayed after sign-in.
        storeJoinCode(route);
        return;
    }
    afterNextFrame([this, route] { routeLink(route); });
}

// Check-in codes and shared-list codes have separate slots, so the destination picks the slot. A
// code on any other destination is ignored.
void AppRouter::storeJoinCode(const LinkRoute& route)
{
    if (!route.joinCode)
        return;
    if (route.destination == LinkDestination::checkin)
        CheckinScreen::pendingJoinCode().set(*route.joinCode);
    else if (route.destination == LinkDestination::shared)
        SharedListsScreen::pendingJoinCode().set(*route.joinCode);
}

void AppRouter::routeLink(const LinkRoute& route)
{
    AppNavigator* navigator = appNavigatorKey().navigator();
    // The code goes out after the pop: a living screen asks about it at once, and the pop closes dialogs.
    if (navigator)
        navigator->popToFirst();
    storeJoinCode(route);
    // Without a window the code above is stored all the same; only the navigation is skipped.
    if (!navigator)
        return;
    switch (route.destination) {
    case LinkDestination::checkin:
        // With the tab on, the screen is part of the shell and a switch is enough; with it off,
        // the same screen is pushed as a page. routeNotification() makes the same choice.
        if (m_state.checkinTabEnabled())
            requestTab(HomeShell::checkinTab);
        else
            afterNextFrame([] { push(AppPages::checkin()); });
        break;
    case LinkDestination::shared:
        requestTab(HomeShell::todoTab);
        // The page of all lists goes below the single list, so going back from the list leads
        // there. The list is looked up when the step runs: if it is unknown by then, only the page
        // of all lists opens.
        afterNextFrame([listId = route.listId] {
            push(AppPages::sharedLists());
            const SharedListState* lists = appObjects().sharedListState;
            if (!listId.isEmpty() && lists && lists->listById(listId))
                push(AppPages::sharedList(listId));
        });
        break;
    case LinkDestination::focus:
        requestTab(HomeShell::todayTab);
        openFocusFromWidget(route);
        break;
    case LinkDestination::schedule:
        requestTab(HomeShell::scheduleTab);
        if (route.day)
            ScheduleScreen::requestDay(DateTime::local(*route.day));
        break;
    case LinkDestination::capture:
        requestTab(HomeShell::todoTab);
        break;
    case LinkDestination::moments:
        requestTab(HomeShell::momentsTab);
        // The id is checked before pushing, so a link to a day that no longer exists ends on the
        // tab and not on a page without content.
        if (!route.specialDayId.isEmpty() && m_state.specialDayById(route.specialDayId))
            afterNextFrame([id = route.specialDayId] { push(AppPages::specialDayDetail(id)); });
        break;
    case LinkDestination::inspiration:
        _openInspirationFromWidget(route);
        break;
    case LinkDestination::today:
        requestTab(HomeShell::todayTab);
        openTodayFromWidget(route);
        break;
    case LinkDestination::notification: {
        // Read as the facility reports a click: the argument stands for payload and action alike.
        const QString& argument = route.notificationArgument;
        const NotificationResponse response =
            NotificationService::normalizeResponse(argument, argument, std::nullopt, true);
        // Any page or program can open such a link: a button acts at once only when the link proves that
        // one of our notifications made it.
        const bool proven = NotificationLink::proves(argument, route.notificationProof, m_notificationLinkSecret);
        // This tests the sign-in and pops once more; by now no pushed page is left for the second
        // pop to take.
        routeNotification(response.payload, response.actionId, response.notificationId, proven);
        break;
    }
    case LinkDestination::none:
        break;
    }
}

void AppRouter::setFocusTimer(FocusTimerState* timer)
{
    m_focusTimer = timer;
}

void AppRouter::openFocusFromWidget(const LinkRoute& route)
{
    // A running timer is left alone, so following the same link twice does not start it again. The
    // timer is held in a QPointer and reads as null once it is deleted.
    if (route.action == u"start" && m_focusTimer && !m_focusTimer->running())
        m_focusTimer->start();
}

void AppRouter::openTodayFromWidget(const LinkRoute& route)
{
    // Quick add wins over the ids: with the action "add", a routine or item id in the same link is
    // ignored.
    if (route.action == u"add") {
        afterNextFrame([] {
            // Window, opener and day are read when the step runs, not when the link arrives, since
            // the first two can be gone by then.
            QWidget* context = appNavigatorKey().context();
            if (context && AppPages::quickAddSheet())
                AppPages::quickAddSheet()(context, LogicalDay::today(), QString::fromUtf8(kQuickAddTitle));
        });
        return;
    }
    if (!route.routineId.isEmpty()) {
        // A routine link leads nowhere yet; its "done", once routed, is offered like an item's, never applied.
        return;
    }
    if (route.itemId.isEmpty())
        return;
    const std::optional<Item> item = m_state.itemById(route.itemId);
    if (!item)
        return;
    // A link can come from any page or program, so it never completes the item itself: the item opens
    // and completing it is one tap on the offer.
    const bool offerDone = route.action == u"done" && item->status != ItemStatus::done;
    // The item opens first, so that the offer's bar lies over it. The step carries a copy because
    // the local item is gone when it runs; the offer uses that copy for its text and id and reads
    // the item afresh on the tap.
    afterNextFrame([this, found = *item, offerDone] {
        openItem(found);
        if (offerDone)
            offerItemDone(found);
    });
}

void AppRouter::_openInspirationFromWidget(const LinkRoute& route)
{
    AppNavigator* navigator = appNavigatorKey().navigator();
    if (!navigator)
        return;
    // No tab is requested, so the list lies over whichever tab is current. It is pushed directly
    // and the note in a later turn, which puts the note above the list. An unknown note id leaves
    // just the list open.
    navigator->push(AppPages::inspirationList());
    if (route.action == u"new")
        afterNextFrame([] { push(AppPages::inspirationNote(std::nullopt)); });
    else if (!route.noteId.isEmpty() && m_state.inspirationById(route.noteId))
        afterNextFrame([id = route.noteId] { push(AppPages::inspirationNote(id)); });
}

void AppRouter::_handleNotificationTap(const std::optional<QString>& payload, const std::optional<QString>& actionId,
                                       std::optional<int> notificationId)
{
    // Clicks reported by the notification service itself count as proven, so their buttons act at
    // once.
    routeNotification(payload, actionId, notificationId, true);
}

void AppRouter::routeNotification(const std::optional<QString>& payload, const std::optional<QString>& actionId,
                                  std::optional<int> notificationId, bool actionProven)
{
    const NotificationRoute route = NotificationRoute::of(payload);
    // Whatever can end the routing as a whole is tested before the pop, so a click that leads
    // nowhere leaves the open pages and sheets as they are.
    if (route.destination == NotificationDestination::none || !m_signedIn())
        return;
    AppNavigator* navigator = appNavigatorKey().navigator();
    if (!navigator)
        return;
    navigator->popToFirst();
    switch (route.destination) {
    case NotificationDestination::checkin:
        if (m_state.checkinTabEnabled())
            requestTab(HomeShell::checkinTab);
        else
            afterNextFrame([] { push(AppPages::checkin()); });
        break;
    case NotificationDestination::plan:
        requestTab(HomeShell::todayTab);
        if (m_state.wishPlanById(route.id))
            afterNextFrame([id = route.id] { push(AppPages::wishPlan(id)); });
        break;
    case NotificationDestination::specialDay:
        requestTab(HomeShell::momentsTab);
        if (m_state.specialDayById(route.id))
            afterNextFrame([id = route.id] { push(AppPages::specialDayDetail(id)); });
        break;
    case NotificationDestination::today: {
        requestTab(HomeShell::todayTab);
        if (route.id.isEmpty())
            break;
        const std::optional<Item> item = m_state.itemById(route.id);
        if (!item)
            break;
        // Three outcomes: "tomorrow" with proof moves the item without opening it, "tomorrow"
        // without proof opens the item and offers the move, and a click without an action only
        // opens the item.
        if (actionId && !actionId->isEmpty() && actionProven) {
            applyItemNotificationAction(*item, *actionId, notificationId);
        } else if (actionId && !actionId->isEmpty()) {
            afterNextFrame([this, found = *item, action = *actionId, notificationId] {
                openItem(found);
                offerItemNotificationAction(found, action, notificationId);
            });
        } else {
            afterNextFrame([this, found = *item] { openItem(found); });
        }
        break;
    }
    case NotificationDestination::none:
        break;
    }
}

void AppRouter::applyItemNotificationAction(const Item& item, const QString& action, std::optional<int> notificationId)
{
    if (action == u"done") {
        if (item.status != ItemStatus::done)
            markItemDone(item);
        return;
    }
    if (action != u"tomorrow")
        return;

    // Counted from the logical today, the same day that quick add uses, and not from the system
    // date.
    const QDate tomorrow = LogicalDay::today().addDays(1);
    const OptDateTime schedule = item.scheduledAt;
    const DateTime newSchedule = AppState::scheduleTimeOn(tomorrow, schedule);
    const QString id = item.id;
    AppState* state = &m_state;
    // A deadline reminder is recognised by its number, which must equal the one derived from "dl:"
    // and the item's id. Without a notification id or a deadline, only the schedule moves.
    const bool deadlineLead =
        notificationId && item.deadline && *notificationId == NotificationService::idFor(QString(u"dl:" + id));
    if (deadlineLead) {
        const DateTime oldDeadline = item.deadline->toLocal();
        // Keeps the local hour and minute and counts the date from today, not from the old
        // deadline: 3 May 18:30, postponed on 5 May, becomes 6 May 18:30. Seconds are dropped.
        const DateTime newDeadline = DateTime::local(tomorrow, QTime(oldDeadline.hour(), oldDeadline.minute()));
        // Both times go into one update, so a single undo with the earlier copy brings both back.
        ItemChanges changes;
        changes.deadline = newDeadline;
        changes.scheduledAt = newSchedule;
        (void)m_state.updateItem(item.copyWith(changes));
        // The copy taken before the action carries the old deadline and the old schedule (or none).
        showUndoBar(QStringLiteral("已把「") + item.title + QStringLiteral("」的截止推到明天 ") + hhmm(newDeadline),
                    [state, before = item] { (void)state->updateItem(before); });
        return;
    }
    (void)m_state.scheduleItem(id, newSchedule);
    showUndoBar(QStringLiteral("已把「") + item.title + QStringLiteral("」排到明天 ") + hhmm(newSchedule),
                [state, id, schedule] {
                    // An item that had no schedule before gets it cleared again. The closure holds
                    // the state by raw pointer and not the router, so the state must outlive the
                    // bar.
                    if (schedule)
                        (void)state->scheduleItem(id, schedule);
                    else
                        (void)state->clearSchedule(id);
                });
}

// Precondition: the item is not done yet. The toggle works both ways, which is also how the undo
// takes the completion back, so both callers test the status first.
void AppRouter::markItemDone(const Item& item)
{
    AppState* state = &m_state;
    const QString id = item.id;
    (void)m_state.toggleDone(id);
    showUndoBar(QStringLiteral("已完成「") + item.title + QStringLiteral("」"),
                [state, id] { (void)state->toggleDone(id); });
}

void AppRouter::offerItemDone(const Item& item)
{
    const QString question = QStringLiteral("要把「") + item.title + QStringLiteral("」标为完成吗？");
    offerItemAction(item, question, QStringLiteral("完成"), [](AppRouter& router, const Item& current) {
        // Tested again at the tap, because the item may have been completed in the opened editor
        // while the bar was showing.
        if (current.status != ItemStatus::done)
            router.markItemDone(current);
    });
}

void AppRouter::offerItemNotificationAction(const Item& item, const QString& action,
                                            std::optional<int> notificationId)
{
    if (action == u"done") {
        if (item.status != ItemStatus::done)
            offerItemDone(item);
    } else if (action == u"tomorrow") {
        // The tap goes through the same function as a proven click, with the notification id kept
        // for it, so a deadline reminder still moves the deadline and the change gets its undo
        // bar.
        offerItemAction(item, QStringLiteral("要把「") + item.title + QStringLiteral("」改到明天吗？"),
                        QStringLiteral("改到明天"), [notificationId](AppRouter& router, const Item& current) {
                            router.applyItemNotificationAction(current, QStringLiteral("tomorrow"), notificationId);
                        });
    }
}

void AppRouter::offerItemAction(const Item& item, const QString& question, const QString& label,
                                std::function<void(AppRouter&, const Item&)> apply)
{
    QWidget* context = appNavigatorKey().context();
    if (!context)
        return;
    InfoBarOptions options;
    options.durationMs = 8000;
    options.actionLabel = label;
    // The bar may outlast both the router and this copy of the item. The QPointer covers the
    // first; keeping only the id and looking the item up on the tap covers the second, and a
    // deleted item changes nothing.
    options.onAction = [router = QPointer<AppRouter>(this), id = item.id, apply = std::move(apply)] {
        if (!router)
            return;
        if (const std::optional<Item> current = router->m_state.itemById(id))
            apply(*router, *current);
    };
    showInfoBar(context, question, options);
}

void AppRouter::openItem(const Item& item)
{
    QWidget* context = appNavigatorKey().context();
    if (context && AppPages::itemEditor())
        AppPages::itemEditor()(context, item);
}

void AppRouter::showUndoBar(const QString& message, std::function<void()> undo)
{
    QWidget* context = appNavigatorKey().context();
    if (!context)
        return;
    InfoBarOptions options;
    options.actionLabel = kUndo;
    options.onAction = std::move(undo);
    showInfoBar(context, message, options);
}

void AppRouter::afterNextFrame(std::function<void()> step)
{
    // A zero timer runs the step on a later turn of the event loop, after the current handler has
    // returned. The router is the context object, so steps still waiting when it is destroyed are
    // dropped; that is why they may capture this.
    QTimer::singleShot(0, this, std::move(step));
}

void AppRouter::requestTab(int tab)
{
    // Only records the request for the shell, which does the switching; pushes that belong on the
    // new tab therefore go through afterNextFrame().
    HomeShell::tabRequest().set(tab);
}

// Takes ownership of the page in either case: it has no parent yet, so without a navigator it
// would leak if it were not deleted here.
void AppRouter::push(QWidget* page)
{
    if (AppNavigator* navigator = appNavigatorKey().navigator())
        navigator->push(page);
    else
        delete page;
}
