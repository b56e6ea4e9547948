#include "gate_rig.h"
#include "test_registry.h"

#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(GateView)

class AuthGateDriverTest final : public QObject {
    Q_OBJECT

private slots:
    // Signed out, then an e-mail account that must bind a phone, then bound, then a later profile change,
    // then signed out: the screens, the once-per-sign-in set-up and what it starts.
    void viewAndSetUpFollowTheSession()
    {
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        QCOMPARE(d.view(), GateView::signIn);
        QSignalSpy views(&d, &AuthGateDriver::viewChanged);
        QSignalSpy started(&d, &AuthGateDriver::passStarted);

        r.signUpByEmail();
        QCOMPARE(d.view(), GateView::phoneBinding);
        QVERIFY(!d.setupDone());
        QCOMPARE(r.timers.pendingCount(), 0);
        QCOMPARE(r.s.state->dataOwner(), AppState::localOwner);

        const AuthUser bound = r.bindPhone();
        QCOMPARE(d.view(), GateView::home);
        QVERIFY2(!d.setupDone(), "the set-up waits for the home shell's first frame");
        QVERIFY(runTask(d.signInSetup()).ok());
        QCOMPARE(r.s.state->dataOwner(), bound.id);
        QCOMPARE(r.log,
                 QStringList({u"bind checkins:" + bound.id, u"bind shared:" + bound.id, QStringLiteral("status:wish"),
                              QStringLiteral("records"), QStringLiteral("checkins"), QStringLiteral("shared")}));
        QVERIFY(d.listeningToLocalChanges());
        QCOMPARE(r.timers.pendingCount(), 1); // the periodic timer
        QCOMPARE(started.count(), 1);

        QVERIFY(outcomeOf(r.h.auth.updateDisplayName(QStringLiteral("小林"))).ok());
        QVERIFY(runTask(d.signInSetup()).ok());
        QCOMPARE(started.count(), 1);
        QCOMPARE(r.timers.pendingCount(), 1);

        QVERIFY(runTask(r.h.auth.signOut()).ok());
        QCOMPARE(d.view(), GateView::signIn);
        QVERIFY(!d.setupDone());
        QVERIFY(!d.listeningToLocalChanges());
        QCOMPARE(r.timers.pendingCount(), 0);
        QCOMPARE(views.count(), 3);
        QCOMPARE(views.at(0).at(0).value<GateView>(), GateView::phoneBinding);
        QCOMPARE(views.at(1).at(0).value<GateView>(), GateView::home);
        QCOMPARE(views.at(2).at(0).value<GateView>(), GateView::signIn);
    }

    // Until the central state holds the signed-in user's data, no trigger starts a pass: it would push
    // what the app held before (the anonymous data) into the account.
    void noPassWhileTheDataIsNotTheUsers()
    {
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        QSignalSpy started(&d, &AuthGateDriver::passStarted);
        r.s.add(QStringLiteral("匿名时记下的事"));

        r.signUpByEmail();
        QCOMPARE(d.view(), GateView::phoneBinding);
        d.onResumed();
        d.onConnectivityReport(false);
        d.onConnectivityReport(true);
        r.timers.advance(5s);
        QVERIFY(runTask(d.syncNow()).ok());
        QCOMPARE(started.count(), 0);

        // Home shown, set-up not yet run: still the anonymous data.
        r.bindPhone();
        d.onResumed();
        QCOMPARE(started.count(), 0);

        QVERIFY(runTask(d.signInSetup()).ok());
        QCOMPARE(started.count(), 1);
        d.onResumed();
        QCOMPARE(started.count(), 2);
        QVERIFY(r.waitPassEnd());
    }

    // While the set-up is under way (the samples not yet cleared), triggers start nothing: the set-up's own
    // pass is the first.
    void noPassDuringTheSetUp()
    {
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        QSignalSpy started(&d, &AuthGateDriver::passStarted);
        r.duringCheckinBind = [&d]() -> QCoro::Task<void> {
            d.onResumed();
            co_return;
        };
        r.signInBySms();
        QVERIFY(runTask(d.signInSetup()).ok());
        QCOMPARE(started.count(), 1);
    }

    // The set-up stops where a sign-out overtook it: no timer, no listening, no pass.
    void setUpOvertakenBySignOutStops()
    {
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        r.duringCheckinBind = [&r]() -> QCoro::Task<void> { co_await r.h.auth.signOut(); };
        QSignalSpy started(&d, &AuthGateDriver::passStarted);
        const AuthUser user = r.signInBySms();
        QVERIFY(runTask(d.signInSetup()).ok());
        QCOMPARE(r.log, QStringList({u"bind checkins:" + user.id}));
        QCOMPARE(d.view(), GateView::signIn);
        QVERIFY(!d.listeningToLocalChanges());
        QCOMPARE(r.timers.pendingCount(), 0);
        QCOMPARE(started.count(), 0);
    }

    void periodicPasses()
    {
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        r.signedInAndSetUp();
        QSignalSpy started(&d, &AuthGateDriver::passStarted);
        r.timers.advance(179'999ms);
        QCOMPARE(started.count(), 0);
        r.timers.advance(1ms);
        QCOMPARE(started.count(), 1);
        QVERIFY(r.waitPassEnd());
        r.timers.advance(180s);
        QCOMPARE(started.count(), 2);
        QVERIFY(r.waitPassEnd());
    }

    // Ten edits within 20 s give one pass, 30 s after the tenth.
    void burstOfEditsGivesOnePassAfterTheLast()
    {
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        r.signedInAndSetUp();
        QSignalSpy started(&d, &AuthGateDriver::passStarted);
        for (int i = 0; i < 10; ++i) {
            r.s.add(QStringLiteral("第 %1 件").arg(i + 1));
            r.timers.advance(2s);
        }
        QCOMPARE(started.count(), 0);
        r.timers.advance(30s - 2s - 1ms);
        QCOMPARE(started.count(), 0);
        r.timers.advance(1ms);
        QCOMPARE(started.count(), 1);
        QVERIFY(r.waitPassEnd());
        r.timers.advance(100s); // nothing more until the periodic pass at 180 s
        QCOMPARE(started.count(), 1);
    }

    void reconnectStartsAPassTwoSecondsLater_data()
    {
        QTest::addColumn<QList<bool>>("reports");
        QTest::addColumn<int>("passes");
        QTest::addRow("first report online") << QList<bool>{true} << 0;
        QTest::addRow("first report offline") << QList<bool>{false} << 0;
        QTest::addRow("offline then online") << QList<bool>{false, true} << 1;
        QTest::addRow("online twice") << QList<bool>{true, true} << 0;
        QTest::addRow("online, offline, online") << QList<bool>{true, false, true} << 1;
        QTest::addRow("two returns close together") << QList<bool>{false, true, false, true} << 1;
    }

    void reconnectStartsAPassTwoSecondsLater()
    {
        QFETCH(QList<bool>, reports);
        QFETCH(int, passes);
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        r.signedInAndSetUp();
        QSignalSpy started(&d, &AuthGateDriver::passStarted);
        for (bool online : reports)
            d.onConnectivityReport(online);
        r.timers.advance(1999ms);
        QCOMPARE(started.count(), 0);
        r.timers.advance(1ms);
        QCOMPARE(started.count(), passes);
        if (passes > 0)
            QVERIFY(r.waitPassEnd());
    }

    void resumeStartsAPassAtOnce()
    {
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        r.signedInAndSetUp();
        QSignalSpy started(&d, &AuthGateDriver::passStarted);
        d.onResumed();
        QCOMPARE(started.count(), 1);
        QVERIFY(r.waitPassEnd());
        QCOMPARE(r.log, QStringList({QStringLiteral("status:wish"), QStringLiteral("records"),
                                     QStringLiteral("checkins"), QStringLiteral("shared")}));
    }

    // A failing step ends the pass quietly; no status (a failed fetch) skips only the status step.
    void passStepsAndFailures()
    {
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        r.signedInAndSetUp();

        r.failStatusStep = true;
        QVERIFY(runTask(d.syncNow()).ok());
        QCOMPARE(r.log, QStringList({QStringLiteral("status:wish")}));

        r.failStatusStep = false;
        r.log.clear();
        r.h.inject(QStringLiteral("/me/status"), 1, InjectedFault::reply(500, QByteArrayLiteral("{}")));
        QVERIFY(runTask(d.syncNow()).ok());
        QCOMPARE(r.log, QStringList({QStringLiteral("records"), QStringLiteral("checkins"), QStringLiteral("shared")}));
    }

    // The service asks for a phone during a pass: the window switches to phone binding, the timers stop,
    // and the rest of that pass still runs. The data is the user's, so a resume still syncs.
    void phoneRequiredDuringAPass()
    {
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        r.signedInAndSetUp();
        r.h.inject(
            QStringLiteral("/me/status"), 1,
            InjectedFault::reply(403, QByteArrayLiteral(R"({"error":"请先绑定手机号","code":"phone_required"})")));
        QVERIFY(runTask(d.syncNow()).ok());
        QCOMPARE(d.view(), GateView::phoneBinding);
        QCOMPARE(r.log, QStringList({QStringLiteral("records"), QStringLiteral("checkins"), QStringLiteral("shared")}));
        QCOMPARE(r.timers.pendingCount(), 0);
        QVERIFY(!d.listeningToLocalChanges());

        QSignalSpy started(&d, &AuthGateDriver::passStarted);
        d.onResumed();
        QCOMPARE(started.count(), 1);
        QVERIFY(r.waitPassEnd());
    }

    // Signing out leaves the reconnect timer; the pass it starts finds no user and does nothing.
    void reconnectAfterSignOutFindsNoUser()
    {
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        r.signedInAndSetUp();
        QSignalSpy started(&d, &AuthGateDriver::passStarted);
        d.onConnectivityReport(false);
        d.onConnectivityReport(true);
        QVERIFY(runTask(r.h.auth.signOut()).ok());
        QCOMPARE(r.timers.pendingCount(), 1);
        r.timers.advance(2s);
        QCOMPARE(started.count(), 0);
    }

    // A removed gate leaves no timer behind.
    void destroyedDriverCancelsItsTimers()
    {
        GateRig r;
        AuthGateDriver& d = r.makeDriver();
        r.signedInAndSetUp();
        d.onConnectivityReport(false);
        d.onConnectivityReport(true);
        r.s.add(QStringLiteral("改动"));
        QCOMPARE(r.timers.pendingCount(), 3);
        r.driver.reset();
        QCOMPARE(r.timers.pendingCount(), 0);
        r.s.add(QStringLiteral("又一个改动"));
        QCOMPARE(r.timers.pendingCount(), 0);
    }
};

PLINDO_TEST(AuthGateDriverTest)
#include "tst_auth_gate_driver.moc"
