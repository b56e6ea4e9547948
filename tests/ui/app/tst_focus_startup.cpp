#include "account/auth_gate.h"
#include "app/app_startup.h"
#include "app/my_app.h"
#include "auth/api_auth_service.h"
#include "fake_clock.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "fakes/task_result.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/window_service.h"
#include "services/storage/storage_service.h"
#include "shell/home_shell.h"
#include "state/app_state.h"
#include "state/focus_timer_state.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The platform pieces of one machine in memory, kept across restarts of the program, and the local service.
struct FocusMachine {
    FakeClock clock{FakeClock::at(2025, 3, 10, 9, 0)};
    LocalServiceFixture service;
    MemoryPrefsStore prefs;
    FakeSecureStore secure;
    FakeNotificationService notifications;
    WindowService window{prefs};
    DeepLinkService links;
    LocalServiceFixture::Account account;

    FocusMachine()
    {
        PrefsStore::setInstance(&prefs);
        SecureStore::setInstance(&secure);
        WindowService::setInstance(&window);
        DeepLinkService::setInstance(&links);
        HomeShell::tabRequest().set(-1);
        account = service.registerPhoneAccount();
        QCoro::waitFor(secure.write(QStringLiteral("api_token_v1"), account.token));
        QCoro::waitFor(secure.write(QStringLiteral("api_refresh_v1"), account.refreshToken));
        QCoro::waitFor(secure.write(
            QStringLiteral("api_user_v1"),
            QStringLiteral(R"({"id":"%1","phone":"%2","status":"active"})").arg(account.userId, account.phone)));
    }
    ~FocusMachine()
    {
        DeepLinkService::setInstance(nullptr);
        WindowService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        PrefsStore::setInstance(nullptr);
    }

    AppStartup::Options options() const
    {
        AppStartup::Options o;
        o.serviceBaseUrl = service.baseUrl();
        o.gateDelays.afterLocalChange = 200ms;
        return o;
    }

    // Starts the program signed in and waits for the set-up's pass.
    std::unique_ptr<AppStartup> launch()
    {
        auto startup = std::make_unique<AppStartup>(options());
        startup->start();
        QSignalSpy ended(startup->gate().driver(), &AuthGateDriver::passEnded);
        if (!ended.wait(10'000))
            qWarning("the set-up pass did not end");
        return startup;
    }

    // The focus sessions the account holds on the service, by id, with their minutes.
    QHash<QString, int> serviceFocusMinutes()
    {
        const auto reply = service.post(QStringLiteral("/sync/pull"),
                                        QJsonObject{{QStringLiteral("since"), QJsonValue()}}, account.token);
        QHash<QString, int> sessions;
        for (const QJsonValue& value : reply.json.value(QStringLiteral("records")).toArray()) {
            const QJsonObject record = value.toObject();
            if (record.value(QStringLiteral("entity")).toString() != u"focusSession" ||
                record.value(QStringLiteral("deleted")).toBool())
                continue;
            const QJsonObject data = record.value(QStringLiteral("data")).toObject();
            sessions.insert(record.value(QStringLiteral("id")).toString(),
                            data.value(QStringLiteral("minutes")).toInt());
        }
        return sessions;
    }
};

} // namespace

class TstFocusStartup : public QObject {
    Q_OBJECT
private slots:
    void init() { motion::setReduceMotion(true); }

    // A countdown that runs out becomes a session of the central state, which the next pass takes to the
    // service.
    void countdownReachesTheService()
    {
        FocusMachine m;
        auto startup = m.launch();
        FocusTimerState& timer = startup->focusTimer();
        QCOMPARE(appObjects().focusTimer, &timer);
        QCOMPARE(timer.ownerId(), m.account.userId);
        QVERIFY(timer.setMode(FocusMode::countdown));
        // A real item: the Today tab drops an item target that names none.
        const auto added = runTask(startup->appState().addItem(QStringLiteral("写周报")));
        QVERIFY(added.ok());
        timer.setFocusItem(added.value->id, QStringLiteral("写周报"));
        // The widget's start link starts it; a second one finds it running and changes nothing.
        m.links.deliver(QUrl(QStringLiteral("tavrel://focus?action=start")));
        QTRY_VERIFY(timer.running());
        m.clock.advanceMinutes(1);
        m.links.deliver(QUrl(QStringLiteral("tavrel://focus?action=start")));
        QCoreApplication::processEvents();
        QCOMPARE(*timer.endAt(), FakeClock::at(2025, 3, 10, 9, 30));
        m.clock.set(FakeClock::at(2025, 3, 10, 9, 0));
        QCOMPARE(m.notifications.reminderWithId(NotificationService::kFocusFinishId)->title,
                 QStringLiteral("「写周报」倒计时结束"));

        m.clock.set(FakeClock::at(2025, 3, 10, 9, 30));
        QTRY_COMPARE_WITH_TIMEOUT(startup->appState().focusSessions().size(), 1, 3000); // the next tick
        const FocusSession session = startup->appState().focusSessions().first();
        QCOMPARE(session.minutes, 30);
        QCOMPARE(session.mode, FocusMode::countdown);
        QCOMPARE(session.startedAt, FakeClock::at(2025, 3, 10, 9, 0));
        QCOMPARE(session.completedAt, FakeClock::at(2025, 3, 10, 9, 30));
        QCOMPARE(session.target->title, QStringLiteral("写周报"));
        QVERIFY(timer.atStart());

        // A pass that started before the session (the new item's) may end first: wait for the one that takes it.
        QTRY_COMPARE_WITH_TIMEOUT(m.serviceFocusMinutes(), (QHash<QString, int>{{session.id, 30}}), 10'000);
        QTRY_VERIFY(!startup->appState().focusSessions().first().dirty);
    }

    // A running focus saved by one run of the program goes on in the next, with its notification re-planned
    // after the start-up's reminder rebuild.
    void runIsRestoredAfterARestart()
    {
        FocusMachine m;
        DateTime endAt;
        {
            auto startup = m.launch();
            startup->focusTimer().setFocusItem(QStringLiteral("i-2"), QStringLiteral("读书"));
            startup->focusTimer().start();
            endAt = *startup->focusTimer().endAt();
        }
        m.clock.advanceMinutes(5);
        auto startup = m.launch();
        FocusTimerState& timer = startup->focusTimer();
        QVERIFY(timer.running());
        QCOMPARE(*timer.endAt(), endAt);
        QCOMPARE(timer.elapsed(), 5min);
        QCOMPARE(timer.target()->title, QStringLiteral("读书"));
        const auto finish = m.notifications.reminderWithId(NotificationService::kFocusFinishId);
        QVERIFY(finish);
        QCOMPARE(finish->time, endAt);
        QCOMPARE(finish->title, QStringLiteral("「读书」专注结束"));
        QVERIFY(startup->appState().focusSessions().isEmpty());
        // A full rebuild cancels everything; the timer's notifications come back after it.
        QVERIFY(runTask(startup->appState().onLogicalDayChanged()).ok());
        QVERIFY(m.notifications.reminderWithId(NotificationService::kFocusFinishId));
        QCOMPARE(m.notifications.lastLiveCall()->countDownTo, std::optional(endAt));

        // Signing out hands the timer to the device; the account's run stays saved for its return.
        QVERIFY(runTask(startup->auth().signOut()).ok());
        QTRY_COMPARE(timer.ownerId(), QStringLiteral("local"));
        QVERIFY(!timer.running());
        StorageService storage;
        QVERIFY(storage.loadFocusRun(m.account.userId)->running);
    }
};

PLINDO_TEST(TstFocusStartup)
#include "tst_focus_startup.moc"
