#include "../../../core/state/app_state_fixture.h"
#include "account/auth_form_widgets.h"
#include "account/auth_gate.h"
#include "account/auth_screen.h"
#include "account/phone_bind_screen.h"
#include "kit/controls/empty_state.h"
#include "screen_rig.h"
#include "test_registry.h"

#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>

// The gate over the real account client and central state; the home shell is a stand-in label.
struct GateWidgetRig {
    AuthHarness h;
    AppStateFixture s;
    ManualTimerSource timers;
    std::unique_ptr<AuthGate> gate;

    GateWidgetRig()
    {
        motion::setReduceMotion(true);
        s.loadWithoutSamples(false);
        AuthGateDeps deps;
        deps.auth = &h.auth;
        deps.state = s.state.get();
        deps.makeHome = [] { return new QLabel(QStringLiteral("首页")); };
        deps.timers = &timers;
        gate = std::make_unique<AuthGate>(std::move(deps));
        gate->resize(900, 860);
        gate->show();
    }

    template <typename Screen> Screen* screen() const { return qobject_cast<Screen*>(gate->currentScreen()); }
    bool showsHome() const { return qobject_cast<QLabel*>(gate->currentScreen()) != nullptr; }
};

class AuthGateTest final : public QObject {
    Q_OBJECT

private slots:
    // A new user registers on the sign-in screen, binds a phone, reaches the home shell with the data
    // bound to the account, and signs out again.
    void screensFollowTheSession()
    {
        GateWidgetRig r;
        QPointer<AuthScreen> signIn = r.screen<AuthScreen>();
        QVERIFY(signIn);
        signIn->consent()->setAccepted(true);
        signIn->switchIntent(AuthScreen::Intent::registration);
        typeInto(signIn->emailField()->edit(), QStringLiteral("new@example.com"));
        typeInto(signIn->passwordField()->edit(), QStringLiteral("secret-1"));
        typeInto(signIn->confirmationField()->edit(), QStringLiteral("secret-1"));
        signIn->mainButton()->click();
        QTRY_VERIFY(r.screen<PhoneBindScreen>());
        settle();
        QVERIFY2(!signIn, "the replaced screen is gone");
        QCOMPARE(r.s.state->dataOwner(), AppState::localOwner);

        PhoneBindScreen* bind = r.screen<PhoneBindScreen>();
        typeInto(bind->phoneField()->edit(), QStringLiteral("13900006666"));
        bind->codeButton()->click();
        QTRY_VERIFY(!r.h.smsCode(QStringLiteral("13900006666")).isEmpty());
        QTRY_VERIFY(!bind->busy());
        typeInto(bind->codeField()->edit(), r.h.smsCode(QStringLiteral("13900006666")));
        bind->mainButton()->click();
        QTRY_VERIFY(r.showsHome());
        QTRY_VERIFY(r.gate->driver()->setupDone());
        QTRY_COMPARE(r.s.state->dataOwner(), r.h.auth.currentUser()->id);

        QVERIFY(runTask(r.h.auth.signOut()).ok());
        QVERIFY(r.screen<AuthScreen>());
        QCOMPARE(r.screen<AuthScreen>()->consent()->accepted(), false);
    }

    // Signing out while a code cools down leads to a sign-in screen whose code button is ready.
    void signOutDuringCooldownStartsFresh()
    {
        GateWidgetRig r;
        QVERIFY(outcomeOf(r.h.auth.signUp(QStringLiteral("cool@example.com"), QStringLiteral("secret-1"), std::nullopt))
                    .ok());
        PhoneBindScreen* bind = r.screen<PhoneBindScreen>();
        QVERIFY(bind);
        typeInto(bind->phoneField()->edit(), QStringLiteral("13900007777"));
        QVERIFY(runTask(bind->sendCode()).ok());
        QCOMPARE(bind->cooldownSeconds(), 60);
        bind->logoutButton()->click();
        QTRY_VERIFY(r.screen<AuthScreen>());
        QCOMPARE(r.screen<AuthScreen>()->cooldownSeconds(), 0);
        QCOMPARE(r.screen<AuthScreen>()->codeButton()->text(), QStringLiteral("获取验证码"));
        settle();
        QCOMPARE(r.timers.pendingCount(), 0);
    }

    // A sign-in whose data cannot be bound (the disk is full when the account takes over the local data): no
    // home shell shows, neither over the local data nor over half of the account's; the gate says so and offers
    // to try again, which shows the account once the store takes writes again.
    void aSignInWhoseDataCannotBeBoundShowsNoAccount()
    {
        GateWidgetRig r;
        r.s.failing.writesBeforeFailure = 0;
        QCoro::waitFor(r.h.auth.sendSmsCode(QStringLiteral("13900009999")));
        QVERIFY(
            outcomeOf(r.h.auth.signInWithSms(QStringLiteral("13900009999"), r.h.smsCode(QStringLiteral("13900009999"))))
                .ok());
        QTRY_COMPARE(r.gate->driver()->view(), GateView::dataUnavailable);
        settle();
        QVERIFY(!r.showsHome());
        auto* unavailable = r.screen<EmptyState>();
        QVERIFY(unavailable);
        QCOMPARE(unavailable->titleLabel()->text(), QStringLiteral("没能载入账号数据"));
        QVERIFY2(unavailable->subtitleLabel()->text().startsWith(QStringLiteral("磁盘空间已满。")),
                 qPrintable(unavailable->subtitleLabel()->text()));
        QVERIFY(r.s.state->dataOwner() == AppState::localOwner || !r.s.state->loaded());
        // Trying again on the full disk says so again.
        QSignalSpy views(r.gate->driver(), &AuthGateDriver::viewChanged);
        unavailable->actionButton()->click();
        QTRY_COMPARE(views.count(), 1);
        QCOMPARE(r.gate->driver()->view(), GateView::dataUnavailable);
        settle();
        QVERIFY(!r.showsHome());

        r.s.failing.writesBeforeFailure = -1;
        r.screen<EmptyState>()->actionButton()->click();
        QTRY_VERIFY(r.showsHome());
        QTRY_VERIFY(r.gate->driver()->setupDone());
        QCOMPARE(r.s.state->dataOwner(), r.h.auth.currentUser()->id);
        QVERIFY(r.s.state->loaded());
    }

    // Only a return to the foreground starts a pass, not the first activation.
    void returnToTheForegroundSyncs()
    {
        GateWidgetRig r;
        QCoro::waitFor(r.h.auth.sendSmsCode(QStringLiteral("13900008888")));
        QVERIFY(
            outcomeOf(r.h.auth.signInWithSms(QStringLiteral("13900008888"), r.h.smsCode(QStringLiteral("13900008888"))))
                .ok());
        QTRY_VERIFY(r.gate->driver()->setupDone());
        QSignalSpy ended(r.gate->driver(), &AuthGateDriver::passEnded);
        QTRY_COMPARE(ended.count(), 1); // the set-up's pass
        QSignalSpy started(r.gate->driver(), &AuthGateDriver::passStarted);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(started.count(), 0);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(started.count(), 1);
        QTRY_COMPARE(ended.count(), 2);
    }
};

PLINDO_TEST(AuthGateTest)
#include "tst_auth_gate.moc"
