/*
 * Starts the real application objects against a local test service and a fake clock, then follows
 * an account's daily goals from sign-in to sign-out. Tests seed goals directly on the service, so
 * the program learns of them only through its own refresh. After start-up each test waits for a
 * gate pass or signs in, and then compares CheckinState with the recorded notifications, the
 * stored cache or the service's own list. The logical day start is process-wide state, so the
 * sign-out checks also expect it back at 0.
 */
#include "../moments/life/overlay_find.h"
#include "account/account_section.h"
#include "account/auth_gate.h"
#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "app/app_startup.h"
#include "app/my_app.h"
#include "auth/api_auth_service.h"
#include "fake_clock.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "fakes/task_result.h"
#include "kit/sheets/choice_dialog.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/window_service.h"
#include "services/storage/storage_service.h"
#include "settings/settings_groups.h"
#include "settings/settings_screen.h"
#include "shell/home_shell.h"
#include "startup_machine.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "state/focus_timer_state.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "utils/logical_day.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Runs the event loop for a fixed number of rounds instead of waiting for a condition. Handling
// one event or deleting one object can post further events, so a single round could leave work
// behind.
void settleCheckinStartup()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        // processEvents called outside a running event loop leaves deleteLater objects alive, so
        // their deletion events are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Posts straight to the service, bypassing CheckinState, and returns the new goal's id, or an
// empty string if the reply holds no goal. remindMinute counts from midnight: 21 * 60 = 1260 means
// 21:00.
QString createGoal(StartupMachine& m, const LocalServiceFixture::Account& account, const QString& title,
                   int remindMinute)
{
    // A default QJsonValue is null, so startMinute and endMinute are sent as explicit nulls and
    // not left out of the body.
    const auto reply = m.service.post(QStringLiteral("/checkin/create"),
                                      QJsonObject{{QStringLiteral("title"), title},
                                                  {QStringLiteral("icon"), QString()},
                                                  {QStringLiteral("colorValue"), 0},
                                                  {QStringLiteral("freqType"), QStringLiteral("daily")},
                                                  {QStringLiteral("weekdays"), QJsonArray()},
                                                  {QStringLiteral("startMinute"), QJsonValue()},
                                                  {QStringLiteral("endMinute"), QJsonValue()},
                                                  {QStringLiteral("remindMinute"), remindMinute},
                                                  {QStringLiteral("shared"), false}},
                                      account.token);
    return reply.json.value(QStringLiteral("goal")).toObject().value(QStringLiteral("id")).toString();
}

// The account's goals on the service, by title, with whether they are checked in today.
QMap<QString, bool> serviceGoals(StartupMachine& m, const LocalServiceFixture::Account& account)
{
    // Keyed by title, so two goals with the same title would merge into one entry. The tests here
    // create at most one goal per account.
    QMap<QString, bool> out;
    const auto reply = m.service.get(QStringLiteral("/checkin/list"), account.token);
    for (const QJsonValue& goal : reply.json.value(QStringLiteral("goals")).toArray())
        out.insert(goal[QStringLiteral("title")].toString(), goal[QStringLiteral("checkedToday")].toBool());
    return out;
}

// Looks up the goal's daily reminder under the key "ck:", the goal id, then ":d". The list is
// empty when no such reminder is scheduled.
QStringList reminderKeysOf(StartupMachine& m, const QString& goalId)
{
    QStringList out;
    if (m.notifications.reminderFor(QString(u"ck:" + goalId + u":d")))
        out << goalId;
    return out;
}

HomeShell* shellOfCheckinStartup(const AppStartup& startup)
{
    // The cast gives null while the gate shows any other screen, so callers check the pointer
    // before using it.
    return qobject_cast<HomeShell*>(startup.gate().currentScreen());
}

// Counts only passes that end after the spy is made. Call it right after start(), before events
// are processed, or an earlier pass goes unnoticed and the wait runs on for another.
bool waitForPass(AppStartup& startup)
{
    QSignalSpy ended(startup.gate().driver(), &AuthGateDriver::passEnded);
    return ended.wait(15'000);
}

QStringList titlesOf(const QList<CheckinGoal>& goals)
{
    QStringList out;
    for (const CheckinGoal& goal : goals)
        out << goal.title;
    return out;
}

} // namespace

// The check-ins inside the running program: created and bound with the account, refreshed by the gate's
// passes, detached at sign-out, feeding the shell's badge, and their reminders rebuilt with everyone else's.
class TstCheckinStartup : public QObject {
    Q_OBJECT
private slots:
    void init() { motion::setReduceMotion(true); }

    void checkinsFollowTheAccountAndTheShell()
    {
        // Declared before startup so that it is destroyed after it; the program's objects use the
        // machine's service and fakes until they are gone.
        StartupMachine m;
        const QString goal = createGoal(m, m.first, QStringLiteral("喝水"), 21 * 60);
        // Saved before start(), so the program finds a session and needs no sign-in step.
        m.storeSession(m.first);
        AppStartup startup(m.options());
        startup.start();
        QVERIFY(waitForPass(startup));
        CheckinState& checkins = startup.checkins();
        QCOMPARE(appObjects().checkinState, &checkins);
        QCOMPARE(checkins.ownerId(), m.first.userId);
        // The set-up pass ended with a quiet refresh.
        QVERIFY(checkins.lastRefreshedAt());
        QCOMPARE(titlesOf(checkins.goals()), QStringList{QStringLiteral("喝水")});
        QCOMPARE(m.notifications.reminderFor(QString(u"ck:" + goal + u":d"))->time, FakeClock::at(2025, 3, 10, 21, 0));

        // A full rebuild of the central state cancels everything; the check-in reminders and the focus
        // notification come back after it, in that order.
        startup.focusTimer().start();
        // Cleared after the focus timer has started, so the positions below come from the rebuild
        // alone and not from the timer's first scheduling.
        m.notifications.clearLog();
        QVERIFY(runTask(startup.appState().onLogicalDayChanged()).ok());
        const QStringList log = m.notifications.log();
        const int daily =
            int(log.indexOf(u"daily:" + QString::number(NotificationService::idFor(QString(u"ck:" + goal + u":d")))));
        const int focus = int(log.lastIndexOf(u"schedule:" + QString::number(NotificationService::kFocusFinishId)));
        QVERIFY(log.indexOf(QStringLiteral("cancelAll")) < daily);
        // indexOf and lastIndexOf give -1 for a missing entry. With daily at 0 or more, daily <
        // focus can hold only if the focus entry was found too.
        QVERIFY2(daily >= 0 && daily < focus, qPrintable(log.join(u' ')));

        // The day start the check-ins apply is the central state's change of day.
        QSignalSpy appChanged(&startup.appState(), &AppState::changed);
        m.notifications.clearLog();
        // 240 minutes after midnight moves the start of the day to 04:00.
        QVERIFY(runTask(checkins.setDayStart(240)).ok());
        QCOMPARE(LogicalDay::dayStartMinute(), 240);
        QTRY_VERIFY(m.notifications.log().contains(QStringLiteral("cancelAll")));
        QVERIFY(!appChanged.isEmpty());

        // The badge: unseen partner check-ins plus pending nudges; entering the tab marks them seen.
        HomeShell* shell = shellOfCheckinStartup(startup);
        QVERIFY(shell);
        // This canned reply has one pending nudge and no partner check-ins, so the badge should
        // show 0 + 1 = 1.
        const QJsonObject reply{
            {QStringLiteral("goals"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), goal}, {QStringLiteral("title"), QStringLiteral("喝水")}}}},
            {QStringLiteral("pendingNudges"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("fromName"), QStringLiteral("阿杰")}}}}};
        m.service.service().injectFaults(QStringLiteral("/checkin/list"), 2,
                                         InjectedFault::reply(200, QJsonDocument(reply).toJson()));
        QVERIFY(runTask(checkins.refresh(true)).ok());
        QCOMPARE(shell->checkinBadgeCount(), 1);
        shell->switchTab(HomeShell::checkinTab);
        QTRY_COMPARE(shell->checkinBadgeCount(), 0);
        // The badge drops at once; the seen mark reaches the service a moment later.
        QTRY_COMPARE(m.service.service().requests(QStringLiteral("/checkin/nudges/seen")).size(), 1);
        QVERIFY(!checkins.feedSeenAt().isEmpty());
        // Marking the nudge seen clears the badge but keeps the nudge on show while the tab is
        // open; switching to another tab is what hides it.
        QCOMPARE(checkins.visibleNudges().size(), 1);
        shell->switchTab(HomeShell::todayTab);
        QVERIFY(checkins.visibleNudges().isEmpty());

        // Signing out detaches them first: nothing of the account stays, and the day is the natural one.
        QVERIFY(runTask(startup.auth().signOut()).ok());
        // Polled, because the detach may complete after the sign-out task has returned.
        QTRY_COMPARE(checkins.ownerId(), CheckinState::kLocalOwner);
        QVERIFY(checkins.goals().isEmpty());
        QCOMPARE(LogicalDay::dayStartMinute(), 0);
        QVERIFY(!m.notifications.reminderFor(QString(u"ck:" + goal + u":d")));
    }

    // Sign in, check in while the service is down, bring it back: the queued check-in arrives with the next
    // pass. A second account signing in afterwards sees nothing of the first.
    void offlineCheckinArrivesAndStaysWithItsAccount()
    {
        StartupMachine m;
        const QString water = createGoal(m, m.first, QStringLiteral("喝水"), 21 * 60);
        AppStartup startup(m.options());
        startup.start();
        ApiAuthService& auth = startup.auth();
        QVERIFY(m.signIn(startup, m.first));
        CheckinState& checkins = startup.checkins();
        QCOMPARE(checkins.ownerId(), m.first.userId);
        QCOMPARE(titlesOf(checkins.goals()), QStringList{QStringLiteral("喝水")});

        // Stopped before the check-in, so it must succeed locally and wait in the queue. The clock
        // is set to a known minute because checkedAt is later compared as the exact text "09:30".
        m.service.stop();
        m.clock.set(FakeClock::at(2025, 3, 10, 9, 30));
        const auto checked = runTask(checkins.check(water, QStringLiteral("一大杯")));
        QVERIFY(checked.ok());
        QVERIFY(checked.value->checkedToday);
        QVERIFY(checkins.isPendingSync(water));

        QVERIFY(m.service.resume());
        // The service is back but has not received the check-in yet, which shows that the pass
        // below is what delivers it.
        QVERIFY(!serviceGoals(m, m.first).value(QStringLiteral("喝水")));
        QVERIFY(runTask(startup.gate().driver()->syncNow()).ok());

        QVERIFY(!checkins.isPendingSync(water));
        // Comparing the whole map also rules out extra goals created by replaying the queue.
        QCOMPARE(serviceGoals(m, m.first), (QMap<QString, bool>{{QStringLiteral("喝水"), true}}));
        QCOMPARE(checkins.goalById(water)->checkedAt, std::optional(QStringLiteral("09:30")));

        QVERIFY(runTask(auth.signOut()).ok());
        QTRY_COMPARE(checkins.ownerId(), CheckinState::kLocalOwner);
        QVERIFY(m.signIn(startup, m.second));
        QCOMPARE(checkins.ownerId(), m.second.userId);
        // A refresh time shows that the empty goal list is the service's answer and not a list
        // still waiting to load.
        QVERIFY(checkins.lastRefreshedAt());
        QVERIFY(checkins.goals().isEmpty());
        QVERIFY(checkins.pending().isEmpty());
        // A separate StorageService reads what was persisted, so leftovers of the first account
        // are caught on the storage side as well as in memory.
        StorageService storage;
        const CheckinCache cache = storage.loadCheckinCache();
        QCOMPARE(cache.ownerId, m.second.userId);
        QVERIFY(cache.goals.isEmpty());
        QVERIFY(storage.loadPendingCheckins().entries.isEmpty());
        QVERIFY(reminderKeysOf(m, water).isEmpty());
        // Lets pending deletions run while the machine and the startup objects still exist.
        settleCheckinStartup();
    }

    // Signing out from the settings page lets go of the check-ins: nothing of the account stays in memory,
    // its reminders go, the day is the natural one, and its stored goals wait for its return.
    void settingsSignOutLetsGoOfTheCheckins()
    {
        StartupMachine m;
        const QString goal = createGoal(m, m.first, QStringLiteral("喝水"), 21 * 60);
        m.storeSession(m.first);
        AppStartup startup(m.options());
        startup.start();
        QVERIFY(waitForPass(startup));
        CheckinState& checkins = startup.checkins();
        // 120 puts the day start at 02:00. Without a value other than 0 here, the later comparison
        // with 0 could not show a reset.
        QVERIFY(runTask(checkins.setDayStart(120)).ok());
        QVERIFY(m.notifications.reminderFor(QString(u"ck:" + goal + u":d")));

        AppNavigator* navigator = startup.root().navigator();
        navigator->push(AppPages::settings());
        settleCheckinStartup();
        auto* page = qobject_cast<SettingsScreen*>(navigator->top());
        QVERIFY(page);
        // The logout tile sits in this group, so the group is opened before the tile is clicked.
        page->accountActionsGroup()->setExpanded(true);
        page->accountActions()->logoutTile()->click();
        settleCheckinStartup();
        // The click only opens a confirmation; the account stays signed in until the dialog's own
        // button is pressed.
        ChoiceDialog* dialog = openOverlay<ChoiceDialog>(&startup.root());
        QVERIFY(dialog);
        dialog->button(QStringLiteral("退出"))->click();
        // Depth 1 means the settings page has been popped and only the root is left. The checks
        // below do not poll, so the check-ins must already be detached by the time the pages
        // close.
        QTRY_COMPARE(navigator->depth(), 1);
        QVERIFY(!startup.signedIn());

        QCOMPARE(checkins.ownerId(), CheckinState::kLocalOwner);
        QVERIFY(checkins.goals().isEmpty());
        QCOMPARE(LogicalDay::dayStartMinute(), 0);
        QVERIFY(!m.notifications.reminderFor(QString(u"ck:" + goal + u":d")));
        StorageService storage;
        // No other account has signed in since, so the cache must still carry the first account's
        // id and goal, although memory is already empty.
        const CheckinCache cache = storage.loadCheckinCache();
        QCOMPARE(cache.ownerId, m.first.userId);
        QCOMPARE(titlesOf(cache.goals), QStringList{QStringLiteral("喝水")});
        settleCheckinStartup();
    }
};

// Adds the class to the test registry. The moc include after it is needed because a Q_OBJECT class
// is defined in a .cpp and not in a header.
PLINDO_TEST(TstCheckinStartup)
#include "tst_checkin_startup.moc"
