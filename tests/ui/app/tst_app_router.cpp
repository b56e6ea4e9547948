/*
 * Sends app links and notification taps through AppRouter and checks where they lead: the tab of
 * the home shell, the page on top of the navigator, the sheets asked for, the feedback bar and the
 * item itself. RouterFixture joins the central state, a shown navigator and a router, and replaces
 * the editor and quick-add sheets by lists that record the calls. A tap or a link with a valid
 * proof acts at once, while an action in another link is merely offered in the bar. Several hooks
 * are process-wide, so the fixture resets them before each use.
 */
#include "../../core/state/app_state_fixture.h"
#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "app/app_router.h"
#include "checkins/tab/checkin_screen.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "kit/sheets/app_sheet.h"
#include "schedule/schedule_screen.h"
#include "services/platform/notification_service.h"
#include "services/platform/notification_link.h"
#include "services/platform/reminder_agent.h"
#include "shared/shared_lists_screen.h"
#include "shell/home_shell.h"
#include "shell/placeholder_page.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QPushButton>
#include <QTest>

namespace {

void settleAppRouter()
{
    // One handled event can post another, hence several rounds. Deferred deletions are sent
    // explicitly because processEvents() alone does not deliver them here, and checks on closed
    // pages and sheets need them done.
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What the editor hook was called with, copied so that checks do not depend on the Item still
// being around.
struct OpenedItem {
    QString id;
    QString title;
};

// The program as the routers see it: the central state, a shown root navigator whose first page is the
// home shell, and the two sheets recorded instead of opened.
struct RouterFixture : AppStateFixture {
    // Read by the router's callback at each question, so a test can sign out midway by changing
    // this field.
    bool signedIn = true;
    HomeShell* shell = nullptr;
    // Declared before the router so that the router, which works on the navigator, is destroyed
    // first.
    std::unique_ptr<AppNavigator> navigator;
    std::unique_ptr<AppRouter> router;
    QList<OpenedItem> editorOpened;
    QList<std::pair<QDate, QString>> quickAddOpened;
    // What start-up reads from the preferences; the agent's links prove themselves with it.
    QByteArray secret = QByteArray(32, 's');

    RouterFixture()
    {
        // The state is loaded before the shell is built on it and before the router gets a
        // reference to it.
        loadWithoutSamples(true);
        shell = new HomeShell(state.get());
        navigator = std::make_unique<AppNavigator>(shell);
        navigator->resize(1000, 700);
        navigator->show();
        // The router finds the navigator through this key; noNavigatorNoRouting() detaches it and
        // routing stops.
        appNavigatorKey().attach(navigator.get());
        router = std::make_unique<AppRouter>(*state, [this] { return signedIn; });
        router->setNotificationLinkSecret(secret);
        // Both hooks are process-wide and capture this fixture, so the destructor has to clear
        // them or a later call would reach a dead object.
        AppPages::itemEditor() = [this](QWidget*, const Item& item) { editorOpened.append({item.id, item.title}); };
        AppPages::quickAddSheet() = [this](QWidget*, QDate day, const QString& title) {
            quickAddOpened.append({day, title});
        };
        // A request left by an earlier test would be picked up by this shell or its pages, so tab,
        // join codes and day start out empty. For the tab, -1 stands for no request.
        HomeShell::tabRequest().set(-1);
        CheckinScreen::pendingJoinCode().set(std::nullopt);
        SharedListsScreen::pendingJoinCode().set(std::nullopt);
        ScheduleScreen::requestedDay().set(std::nullopt);
    }
    ~RouterFixture()
    {
        AppPages::itemEditor() = nullptr;
        AppPages::quickAddSheet() = nullptr;
    }

    void link(const QString& text)
    {
        // The handler is called directly, as if the system had delivered the link; settling then
        // lets queued navigation and deletions finish before the caller checks anything.
        router->_handleAppLink(QUrl(text));
        settleAppRouter();
    }
    // notificationId tells which of an item's reminders was clicked. Without it the action falls
    // back to its plain form, as the "unscheduled item at nine" row of tomorrow_data() shows.
    void tap(const QString& payload, const std::optional<QString>& action = std::nullopt,
             std::optional<int> notificationId = std::nullopt)
    {
        router->_handleNotificationTap(payload, action, notificationId);
        settleAppRouter();
    }
    QString topRoute() const { return navigator->top()->objectName(); }
    FeedbackBar* bar() const { return FeedbackHost::of(navigator.get())->currentBar(); }
    // A failed check in here returns from this helper alone, though the running test is still
    // marked as failed.
    void pressUndo()
    {
        QVERIFY(bar() && bar()->actionButton());
        QCOMPARE(bar()->actionButton()->text(), QStringLiteral("撤销"));
        bar()->actionButton()->click();
        settleAppRouter();
    }
};

} // namespace

class TstAppRouter : public QObject {
    Q_OBJECT
private slots:
    void init() { motion::setReduceMotion(true); }

    void linkHosts_data()
    {
        // In the tab column 0 is to-do, 1 quadrants, 2 schedule, 3 today, 4 moments and 5
        // check-in. Since linkHosts() starts on quadrants, a 1 means that the link left the tab
        // alone.
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("top"); // the route on top of the navigator, "" for the shell
        QTest::addRow("checkin") << "tavrel://checkin" << 5 << "";
        // An unknown list id does not stop the link: the overview of shared lists still opens,
        // over the to-do tab.
        QTest::addRow("shared with unknown list") << "tavrel://shared?list=L9" << 0 << "shared_lists";
        QTest::addRow("focus") << "tavrel://focus?action=start" << 3 << "";
        QTest::addRow("schedule") << "tavrel://schedule?day=2025-03-07T10:00" << 2 << "";
        QTest::addRow("capture") << "tavrel://capture" << 0 << "";
        QTest::addRow("moments unknown day") << "tavrel://moments?day=sd-1" << 4 << "";
        QTest::addRow("inspiration, no tab change") << "tavrel://inspiration?note=n1" << 1 << "inspiration";
        QTest::addRow("inspiration new") << "tavrel://inspiration?action=new" << 1 << "inspiration_note:new";
        // A host the router has no route for ends on the today tab instead of being ignored.
        QTest::addRow("other host") << "tavrel://widget" << 3 << "";
        QTest::addRow("routine without action") << "tavrel://today?routine=r1" << 3 << "";
        // QUrl lower-cases the host while parsing, so this reaches the router as "capture".
        QTest::addRow("upper-case host") << "tavrel://CAPTURE" << 0 << "";
    }
    void linkHosts()
    {
        QFETCH(QString, link);
        QFETCH(int, tab);
        QFETCH(QString, top);
        RouterFixture f;
        // Starts on a tab that no row moves to, so a link that did nothing cannot pass by
        // accident.
        f.shell->switchTab(HomeShell::quadrantsTab);
        f.link(link);
        QCOMPARE(f.shell->currentTab(), tab);
        // The shell has taken the request and put the hook back; a value left here would switch
        // the tab again later.
        QCOMPARE(HomeShell::tabRequest().value(), -1);
        if (top.isEmpty())
            QCOMPARE(f.navigator->depth(), 1);
        else
            QCOMPARE(f.topRoute(), top);
        QVERIFY(f.editorOpened.isEmpty());
        QVERIFY(f.quickAddOpened.isEmpty());
    }

    void linkDetails()
    {
        RouterFixture f;
        f.link(QStringLiteral("tavrel://schedule?day=2025-03-07T10:00"));
        auto* schedule = qobject_cast<ScheduleScreen*>(f.shell->tabScreen(HomeShell::scheduleTab));
        QVERIFY(schedule);
        // The living tab takes the day at once and empties the hook.
        QCOMPARE(schedule->selectedDay(), QDate(2025, 3, 7));
        QCOMPARE(ScheduleScreen::requestedDay().value(), std::nullopt);
        // A day that does not parse neither moves the schedule nor stays behind as a request.
        f.link(QStringLiteral("tavrel://schedule?day=someday"));
        QCOMPARE(schedule->selectedDay(), QDate(2025, 3, 7));
        QCOMPARE(ScheduleScreen::requestedDay().value(), std::nullopt);

        // The code is percent-decoded, trimmed and upper-cased: "%20wxyz2345%20" becomes
        // "WXYZ2345". It waits in the hook for the shared lists page.
        f.link(QStringLiteral("tavrel://shared?code=%20wxyz2345%20"));
        QCOMPARE(SharedListsScreen::pendingJoinCode().value(), std::optional<QString>(QStringLiteral("WXYZ2345")));
        QCOMPARE(f.navigator->depth(), 2); // the shared lists, on top of the to-do tab
        QCOMPARE(f.shell->currentTab(), int(HomeShell::todoTab));

        f.link(QStringLiteral("tavrel://today?action=add"));
        QCOMPARE(f.navigator->depth(), 1); // pages above the first go before the routing
        QCOMPARE(f.quickAddOpened.size(), 1);
        // The sheet gets the fixture's current day, 10 March 2025, not the 7th that the schedule
        // tab still has selected.
        QCOMPARE(f.quickAddOpened[0].first, QDate(2025, 3, 10));
        QCOMPARE(f.quickAddOpened[0].second, QStringLiteral("添加到今天"));

        // Neither an empty link nor one without a host leads away from the today tab reached by
        // the link before.
        f.link(QString());
        f.link(QStringLiteral("tavrel://?item=x"));
        QCOMPARE(f.shell->currentTab(), int(HomeShell::todayTab));
    }

    void checkinLinkWithTheTabOff()
    {
        RouterFixture f;
        // With its tab switched off, check-in has no place in the shell, so the router goes to the
        // today tab and pushes the check-in page on top. The join code is kept the same way as
        // with the tab on.
        f.state->setCheckinTabEnabled(false);
        f.link(QStringLiteral("tavrel://checkin?code=abcd2345"));
        QCOMPARE(f.shell->currentTab(), int(HomeShell::todayTab));
        QCOMPARE(f.topRoute(), QStringLiteral("checkin"));
        QVERIFY(qobject_cast<CheckinScreen*>(f.navigator->top()));
        QCOMPARE(CheckinScreen::pendingJoinCode().value(), std::optional<QString>(QStringLiteral("ABCD2345")));
    }

    void itemLinks()
    {
        RouterFixture f;
        const Item open = f.add(QStringLiteral("写周报"));
        // Without an action the link just opens the editor, and the status stays as it was.
        f.link(QStringLiteral("tavrel://today?item=") + open.id);
        QCOMPARE(f.editorOpened.size(), 1);
        QCOMPARE(f.editorOpened[0].id, open.id);
        QCOMPARE(f.item(open.id).status, ItemStatus::todo);

        // "done" from a link: the item opens with completing it offered; nothing changes until the tap.
        f.link(QStringLiteral("tavrel://today?action=done&item=") + open.id);
        QCOMPARE(f.item(open.id).status, ItemStatus::todo);
        QCOMPARE(f.editorOpened.size(), 2);
        QCOMPARE(f.editorOpened[1].id, open.id);
        QVERIFY(f.bar() && f.bar()->actionButton());
        QCOMPARE(f.bar()->messageText(), QStringLiteral("要把「写周报」标为完成吗？"));
        QCOMPARE(f.bar()->actionButton()->text(), QStringLiteral("完成"));
        // Taking up the offer completes the item and replaces the bar by one with an undo, which
        // pressUndo() uses next.
        f.bar()->actionButton()->click();
        settleAppRouter();
        QCOMPARE(f.item(open.id).status, ItemStatus::done);
        QVERIFY(f.bar());
        QCOMPARE(f.bar()->messageText(), QStringLiteral("已完成「写周报」"));
        f.pressUndo();
        QCOMPARE(f.item(open.id).status, ItemStatus::todo);

        // Already done: the editor opens, with nothing offered.
        await(f.state->toggleDone(open.id));
        f.link(QStringLiteral("tavrel://today?action=done&item=") + open.id);
        QCOMPARE(f.item(open.id).status, ItemStatus::done);
        QCOMPARE(f.editorOpened.size(), 3);

        // An unknown id opens no editor, so the count stays at the three openings above.
        f.link(QStringLiteral("tavrel://today?action=done&item=missing"));
        QCOMPARE(f.editorOpened.size(), 3);
    }

    // The offer stays an offer: completed elsewhere in the meantime, its tap does not undo that.
    void linkOfferAfterTheItemChanged()
    {
        RouterFixture f;
        const Item open = f.add(QStringLiteral("交水费"));
        f.link(QStringLiteral("tavrel://today?action=done&item=") + open.id);
        QVERIFY(f.bar() && f.bar()->actionButton());
        QPointer<FeedbackBar> offer = f.bar();
        await(f.state->toggleDone(open.id));
        offer->actionButton()->click();
        settleAppRouter();
        QCOMPARE(f.item(open.id).status, ItemStatus::done);
    }

    void linksWhileSignedOut()
    {
        RouterFixture f;
        f.signedIn = false;
        f.shell->switchTab(HomeShell::momentsTab);
        f.navigator->push(AppPages::settings());
        // The join code is kept even while signed out, so it can be used after signing in. The
        // page and the tab do not change.
        f.link(QStringLiteral("tavrel://checkin?code=%20abcd2345%20"));
        QCOMPARE(CheckinScreen::pendingJoinCode().value(), std::optional<QString>(QStringLiteral("ABCD2345")));
        // Being signed out affects the router's callback alone, so the state still accepts a new
        // item for the "done" link to aim at.
        const Item item = f.add(QStringLiteral("a"));
        const QStringList links{QStringLiteral("tavrel://capture"), QStringLiteral("tavrel://today?action=add"),
                                QStringLiteral("tavrel://today?action=done&item=") + item.id,
                                QStringLiteral("tavrel://inspiration?action=new")};
        for (const QString& link : links)
            f.link(link);
        // The settings page is still on top: signed out, the links do not even close open pages,
        // which they do when signed in.
        QCOMPARE(f.shell->currentTab(), int(HomeShell::momentsTab));
        QCOMPARE(f.topRoute(), QStringLiteral("settings"));
        QCOMPARE(f.item(item.id).status, ItemStatus::todo);
        QVERIFY(f.quickAddOpened.isEmpty());
        QVERIFY(!f.bar());
    }

    void routersCloseOpenPagesAndSheets()
    {
        RouterFixture f;
        f.navigator->push(AppPages::settings());
        QPointer<AppSheet> sheet = new AppSheet(f.navigator.get(), [](AppSheet&) { return new QWidget; });
        settleAppRouter();
        f.link(QStringLiteral("tavrel://capture"));
        QCOMPARE(f.navigator->depth(), 1);
        // The sheet may already be deleted or may be finished and awaiting deletion; both count as
        // closed.
        QVERIFY(!sheet || sheet->isFinished());

        // The notification router pops at once, before any frame.
        f.navigator->push(AppPages::settings());
        // Called without tap(), whose settling would hide a pop that came an event round late.
        f.router->_handleNotificationTap(QStringLiteral("today"), std::nullopt, std::nullopt);
        QCOMPARE(f.navigator->depth(), 1);
    }

    void notificationPayloads_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("tab");
        QTest::addRow("checkin") << "checkin" << 5;
        QTest::addRow("plan") << "plan:p1" << 3;
        QTest::addRow("special day") << "specialday:s1" << 4;
        QTest::addRow("today") << "today" << 3;
        QTest::addRow("focus") << "focus" << 3;
        // An item that no longer exists still leads to the today tab, and no editor opens.
        QTest::addRow("missing item") << "item:missing" << 3;
        QTest::addRow("anything else") << "whatever" << 3;
    }
    void notificationPayloads()
    {
        QFETCH(QString, payload);
        QFETCH(int, tab);
        RouterFixture f;
        f.shell->switchTab(HomeShell::quadrantsTab);
        f.tap(payload);
        QCOMPARE(f.shell->currentTab(), tab);
        QCOMPARE(f.navigator->depth(), 1);
        QVERIFY(f.editorOpened.isEmpty());

        // Signed out: nothing at all, not even the tab.
        f.shell->switchTab(HomeShell::todoTab);
        // The to-do tab differs from each tab in the data rows, so any routing of the second tap
        // would show.
        f.signedIn = false;
        f.tap(payload);
        QCOMPARE(f.shell->currentTab(), int(HomeShell::todoTab));
    }

    void checkinNotificationWithTheTabOff()
    {
        RouterFixture f;
        f.state->setCheckinTabEnabled(false);
        // As with the link, the page is pushed because the shell has no check-in tab to switch to.
        f.tap(QStringLiteral("checkin"));
        QCOMPARE(f.topRoute(), QStringLiteral("checkin"));
    }

    void itemNotification()
    {
        RouterFixture f;
        const Item item = f.add(QStringLiteral("买牛奶"));
        f.shell->switchTab(HomeShell::momentsTab);
        f.tap(QStringLiteral("item:") + item.id);
        QCOMPARE(f.shell->currentTab(), int(HomeShell::todayTab));
        QCOMPARE(f.editorOpened.size(), 1);
        QCOMPARE(f.editorOpened[0].title, QStringLiteral("买牛奶"));

        // A button on a notification acts directly, with no editor and no offer in between.
        f.tap(QStringLiteral("item:") + item.id, QStringLiteral("done"));
        QCOMPARE(f.item(item.id).status, ItemStatus::done);
        QCOMPARE(f.bar()->messageText(), QStringLiteral("已完成「买牛奶」"));
        // The second "done" must neither toggle the item back nor replace the bar, because the
        // undo pressed next belongs to the first one.
        f.tap(QStringLiteral("item:") + item.id, QStringLiteral("done")); // already done: nothing
        QCOMPARE(f.item(item.id).status, ItemStatus::done);
        f.pressUndo();
        QCOMPARE(f.item(item.id).status, ItemStatus::todo);

        // Snoozing leaves the item itself alone: status and schedule are unchanged and the editor
        // is not opened again.
        f.tap(QStringLiteral("item:") + item.id, QStringLiteral("snooze"));
        QCOMPARE(f.item(item.id).status, ItemStatus::todo);
        QCOMPARE(f.item(item.id).scheduledAt, std::nullopt);
        QCOMPARE(f.editorOpened.size(), 1);

        // The sign-in check comes before the action, so a button pressed after signing out changes
        // nothing.
        f.signedIn = false;
        f.tap(QStringLiteral("item:") + item.id, QStringLiteral("done"));
        QCOMPARE(f.item(item.id).status, ItemStatus::todo);
    }

    // A click on a reminder the agent showed while the program was closed reaches the program as a link.
    void notificationLinksActAsTheClickTheyCarry()
    {
        RouterFixture f;
        const Item item = f.add(QStringLiteral("交报告"));
        f.shell->switchTab(HomeShell::momentsTab);
        // Here the link carries a bare payload, the same text a click on the notification's body
        // passes to tap().
        f.link(NotificationLink::make(QStringLiteral("item:") + item.id, f.secret));
        settleAppRouter();
        QCOMPARE(f.shell->currentTab(), int(HomeShell::todayTab));
        QCOMPARE(f.editorOpened.size(), 1);
        QCOMPARE(f.editorOpened[0].id, item.id);

        const int id = NotificationService::idFor(QString(u"sc:" + item.id));
        // A button click is packed as "act:<action>|<notification id>|<payload>", for example
        // "act:done|42|item:abc". The proof is made over that whole text, and the action is
        // carried out without opening the editor.
        f.link(NotificationLink::make(u"act:done|" + QString::number(id) + u"|item:" + item.id, f.secret));
        settleAppRouter();
        QCOMPARE(f.item(item.id).status, ItemStatus::done);
        QCOMPARE(f.editorOpened.size(), 1);
    }

    // A notification link's button acts at once only with the proof the agent's links carry; from anywhere
    // else (a page, another program, a notification of an older version) the item opens and the action is
    // offered, as "today?...&action=done" links do.
    void notificationLinkActionsNeedTheirProof_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("form"); // how the link is made
        QTest::addColumn<bool>("acts");
        // Two actions in five forms give ten rows; in each group of five, the agent's own form is
        // the one that acts.
        for (const char* action : {"done", "tomorrow"}) {
            QTest::addRow("%s, the agent's link", action) << action << "agent" << true;
            QTest::addRow("%s, an outside link", action) << action << "plain" << false;
            QTest::addRow("%s, an outside link, encoded", action) << action << "encoded" << false;
            QTest::addRow("%s, the proof of the body's click", action) << action << "body proof" << false;
            QTest::addRow("%s, a proof made with another secret", action) << action << "other secret" << false;
        }
    }
    void notificationLinkActionsNeedTheirProof()
    {
        QFETCH(QString, action);
        QFETCH(QString, form);
        QFETCH(bool, acts);
        RouterFixture f;
        NewItemFields fields;
        // The deadline lies two days ahead, on 12 March at 17:00, so moving it to tomorrow, the
        // 11th, is a visible change.
        fields.deadline = AppStateFixture::at(3, 12, 17, 0);
        const Item before = f.add(QStringLiteral("报税"), fields);
        // The deadline lead's "tomorrow" also moves the deadline.
        const int id = NotificationService::idFor(QString(u"dl:" + before.id));
        const QString argument = u"act:" + action + u'|' + QString::number(id) + u"|item:" + before.id;
        QString link;
        // The forms differ in the proof: "body proof" carries one made with the right secret but
        // for "item:<id>" instead of the full argument, and the last form uses the right argument
        // with a different secret. Neither may act.
        if (form == u"agent")
            link = NotificationLink::make(argument, f.secret);
        else if (form == u"plain")
            link = u"tavrel://notification?arg=" + argument;
        else if (form == u"encoded")
            link = NotificationLink::make(argument, {});
        else if (form == u"body proof")
            link = NotificationLink::make(argument, {}) + u"&proof=" +
                   NotificationLink::proofFor(u"item:" + before.id, f.secret);
        else
            link = NotificationLink::make(argument, QByteArray(32, 'o'));
        f.shell->switchTab(HomeShell::momentsTab);
        f.link(link);
        // With or without a valid proof the link leads to the today tab; the proof decides about
        // the action alone.
        QCOMPARE(f.shell->currentTab(), int(HomeShell::todayTab));
        const QString doneText = QStringLiteral("已完成「报税」");
        const QString movedText = QStringLiteral("已把「报税」的截止推到明天 17:00");
        if (acts) {
            QCOMPARE(f.item(before.id).status, action == u"done" ? ItemStatus::done : ItemStatus::todo);
            // "done" has to leave the deadline alone and "tomorrow" has to change it, so one
            // comparison covers both actions.
            QCOMPARE(f.item(before.id).deadline != before.deadline, action == u"tomorrow");
            QCOMPARE(f.bar()->messageText(), action == u"done" ? doneText : movedText);
            QVERIFY(f.editorOpened.isEmpty());
            return;
        }
        // Without a valid proof nothing has changed yet: the editor shows the item and the bar
        // asks first.
        QCOMPARE(f.item(before.id).status, ItemStatus::todo);
        QCOMPARE(f.item(before.id).deadline, before.deadline);
        QCOMPARE(f.editorOpened.size(), 1);
        QCOMPARE(f.editorOpened[0].id, before.id);
        QVERIFY(f.bar() && f.bar()->actionButton());
        QCOMPARE(f.bar()->messageText(), action == u"done" ? QStringLiteral("要把「报税」标为完成吗？")
                                                          : QStringLiteral("要把「报税」改到明天吗？"));
        QCOMPARE(f.bar()->actionButton()->text(),
                 action == u"done" ? QStringLiteral("完成") : QStringLiteral("改到明天"));
        // Taken up, the offer does what the button would have done.
        f.bar()->actionButton()->click();
        // The results after the tap are the ones of the branch above, including the reminder's
        // meaning: the offer for "tomorrow" moves the deadline because the link's id belongs to
        // the deadline lead.
        settleAppRouter();
        QCOMPARE(f.item(before.id).status, action == u"done" ? ItemStatus::done : ItemStatus::todo);
        QCOMPARE(f.item(before.id).deadline != before.deadline, action == u"tomorrow");
        QCOMPARE(f.bar()->messageText(), action == u"done" ? doneText : movedText);
    }

    void tomorrow_data()
    {
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<bool>("withDeadline");
        // "own" stands for the id made from the bare item id; "sc" and "dl" are put in front of
        // it, as in "dl:<item id>".
        QTest::addColumn<QString>("clickedKey"); // which reminder was clicked; "" for none
        QTest::addColumn<QString>("newSchedule");
        QTest::addColumn<QString>("newDeadline");
        QTest::addColumn<QString>("message");
        QTest::addRow("scheduled item keeps its time") << true << false << "sc"
                                                       << "2025-03-11T18:30:00.000"
                                                       << ""
                                                       << "已把「报税」排到明天 18:30";
        // With no time of its own to keep, the item is placed at 09:00.
        QTest::addRow("unscheduled item at nine") << false << false << ""
                                                  << "2025-03-11T09:00:00.000"
                                                  << ""
                                                  << "已把「报税」排到明天 09:00";
        QTest::addRow("own reminder moves the schedule only") << true << true << "own"
                                                              << "2025-03-11T18:30:00.000"
                                                              << "2025-03-12T17:00:00.000"
                                                              << "已把「报税」排到明天 18:30";
        QTest::addRow("schedule reminder moves the schedule only") << true << true << "sc"
                                                                   << "2025-03-11T18:30:00.000"
                                                                   << "2025-03-12T17:00:00.000"
                                                                   << "已把「报税」排到明天 18:30";
        // Tomorrow is counted from today, 10 March, not from the deadline, so 12 March 17:00 moves
        // back to 11 March 17:00 with its time kept. The schedule moves too, but the message names
        // the deadline.
        QTest::addRow("deadline lead moves both") << true << true << "dl"
                                                  << "2025-03-11T18:30:00.000"
                                                  << "2025-03-11T17:00:00.000"
                                                  << "已把「报税」的截止推到明天 17:00";
        // The deadline moves and the item also gets a schedule, at 09:00 because it had none.
        QTest::addRow("deadline lead of an unscheduled item") << false << true << "dl"
                                                              << "2025-03-11T09:00:00.000"
                                                              << "2025-03-11T17:00:00.000"
                                                              << "已把「报税」的截止推到明天 17:00";
    }
    void tomorrow()
    {
        QFETCH(bool, scheduled);
        QFETCH(bool, withDeadline);
        QFETCH(QString, clickedKey);
        QFETCH(QString, newSchedule);
        QFETCH(QString, newDeadline);
        QFETCH(QString, message);
        RouterFixture f;
        NewItemFields fields;
        if (scheduled)
            fields.scheduledAt = AppStateFixture::at(3, 10, 18, 30);
        if (withDeadline)
            fields.deadline = AppStateFixture::at(3, 12, 17, 0);
        const Item before = f.add(QStringLiteral("报税"), fields);
        std::optional<int> clicked;
        if (clickedKey == u"own")
            clicked = NotificationService::idFor(before.id);
        else if (!clickedKey.isEmpty())
            clicked = NotificationService::idFor(QString(clickedKey + u':' + before.id));

        // The id is the sole hint at which reminder was clicked; payload and action are the same
        // in all rows.
        f.tap(QStringLiteral("item:") + before.id, QStringLiteral("tomorrow"), clicked);
        const Item moved = f.item(before.id);
        QCOMPARE(moved.scheduledAt->toIsoString(), newSchedule);
        QCOMPARE(moved.deadline ? moved.deadline->toIsoString() : QString(), newDeadline);
        QCOMPARE(f.bar()->messageText(), message);

        // One undo has to restore both fields, and for an unscheduled item that means having no
        // schedule again, not an earlier time.
        f.pressUndo();
        const Item undone = f.item(before.id);
        QCOMPARE(undone.scheduledAt, before.scheduledAt);
        QCOMPARE(undone.deadline, before.deadline);
    }

    void tomorrowFollowsTheLogicalDay()
    {
        RouterFixture f;
        f.clock.set(AppStateFixture::at(3, 11, 1, 30)); // 01:30 still belongs to the 10th
        // The day now starts at minute 120, which is 02:00. At 01:30, minute 90, it is still the
        // 10th, so "tomorrow" is the 11th, although the calendar already shows that date.
        LogicalDay::setDayStartMinute(120);
        const Item item = f.add(QStringLiteral("晨跑"));
        f.tap(QStringLiteral("item:") + item.id, QStringLiteral("tomorrow"));
        QCOMPARE(f.item(item.id).scheduledAt->toIsoString(), QStringLiteral("2025-03-11T09:00:00.000"));
    }

    void noNavigatorNoRouting()
    {
        RouterFixture f;
        const Item item = f.add(QStringLiteral("a"));
        appNavigatorKey().attach(nullptr);
        f.tap(QStringLiteral("item:") + item.id, QStringLiteral("done"));
        f.link(QStringLiteral("tavrel://today?action=done&item=") + item.id);
        QCOMPARE(f.item(item.id).status, ItemStatus::todo);
        QCOMPARE(f.shell->currentTab(), int(HomeShell::todayTab));
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file needs
// its meta-object code in the same unit.
PLINDO_TEST(TstAppRouter)
#include "tst_app_router.moc"
