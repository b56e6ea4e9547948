#pragma once

#include "../../core/auth/auth_harness.h"
#include "../../core/state/app_state_fixture.h"
#include "../moments/life/overlay_find.h"
#include "account/account_section.h"
#include "account/auth_gate.h"
#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "app/my_app.h"
#include "auth/gate_sync_steps.h"
#include "auth/sign_out_cleanup.h"
#include "fakes/fake_secure_store.h"
#include "fakes/manual_timer_source.h"
#include "fakes/memory_prefs_store.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "services/checkin_api.h"
#include "services/shared_list_api.h"
#include "settings/settings_groups.h"
#include "settings/settings_screen.h"
#include "state/checkin_state.h"
#include "state/shared_list_state.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "theme/motion.h"
#include "utils/error_text.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

inline void settle()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The program as the settings page sees it: the account client and the sync client over the in-process
// service, the central state (fake clock at Monday 10 March 2025, 09:00), the sign-out clean-up and the
// gate as the root's first page, whose home is a stand-in label.
struct SettingsRig {
    AuthHarness h;
    AppStateFixture s;
    ApiRemoteDataSource remote{h.auth.refreshCallback(), h.auth.tokenGetter(), h.fixture.baseUrl()};
    SyncEngine engine{remote};
    SignOutCleanup cleanup{h.auth, *s.state};
    ManualTimerSource timers;
    // The check-ins of the signed-in account, over the same service and session.
    MemoryPrefsStore checkinPrefs;
    FakeSecureStore checkinSecure;
    StorageService checkinStorage{checkinPrefs, checkinSecure};
    CheckinApi checkinApi{h.fixture.baseUrl(), h.auth.tokenGetter(), h.auth.refreshCallback()};
    CheckinState checkins{checkinApi, checkinStorage};
    // The shared lists of the signed-in account; queued ticks wait for the hand-moved timers.
    SharedListApi sharedApi{h.auth.refreshCallback(), h.auth.tokenGetter(), h.fixture.baseUrl()};
    SharedListState sharedLists{sharedApi, checkinStorage, &timers};
    std::unique_ptr<MyApp> root;
    QPointer<AuthGate> gate;

    SettingsRig()
    {
        motion::setReduceMotion(true);
        setErrorTextProvider([](const std::exception_ptr& error) { return friendlyError(error); });
        s.loadWithoutSamples(false);
        AuthGateDeps deps;
        deps.auth = &h.auth;
        deps.state = s.state.get();
        deps.steps = makeGateSyncSteps(*s.state, remote, engine);
        deps.makeHome = [] { return new QLabel(QStringLiteral("首页")); };
        deps.timers = &timers;
        gate = new AuthGate(std::move(deps));
        AppObjects objects;
        objects.appState = s.state.get();
        objects.authService = &h.auth;
        objects.remoteDataSource = &remote;
        objects.syncEngine = &engine;
        objects.checkinState = &checkins;
        objects.sharedListState = &sharedLists;
        root = std::make_unique<MyApp>(objects, gate);
        QObject::connect(gate->driver(), &AuthGateDriver::viewChanged, root.get(), [r = root.get()](GateView view) {
            if (view != GateView::home)
                r->navigator()->popToFirst();
        });
        root->resize(1000, 900);
        root->show();
        settle();
    }
    ~SettingsRig()
    {
        root.reset();
        settle();
        setErrorTextProvider({});
    }
    SettingsRig(const SettingsRig&) = delete;
    SettingsRig& operator=(const SettingsRig&) = delete;

    // Signs in by SMS (a phone account may sync) and waits until the gate's set-up and its pass are done.
    void signIn(const QString& phone)
    {
        QSignalSpy passEnded(gate->driver(), &AuthGateDriver::passEnded);
        QCoro::waitFor(h.auth.sendSmsCode(phone));
        QVERIFY(outcomeOf(h.auth.signInWithSms(phone, h.smsCode(phone))).ok());
        QTRY_VERIFY(gate->driver()->setupDone());
        // The pass goes on after the record sync (account status, refreshes): a test acts after all of it.
        QTRY_VERIFY_WITH_TIMEOUT(!passEnded.isEmpty(), 10000);
        QTRY_VERIFY(!s.state->syncing());
        QTRY_COMPARE(s.state->dataOwner(), h.auth.currentUser()->id);
        QCoro::waitFor(checkins.bindOwner(h.auth.currentUser()->id));
        QCoro::waitFor(sharedLists.bindOwner(h.auth.currentUser()->id));
        settle();
    }

    SettingsScreen* openSettings()
    {
        root->navigator()->push(AppPages::settings());
        settle();
        return qobject_cast<SettingsScreen*>(root->navigator()->top());
    }
    bool showsSignIn() const { return gate && !qobject_cast<QLabel*>(gate->currentScreen()); }

    FeedbackBar* bar() const
    {
        FeedbackBar* bar = FeedbackHost::of(root.get())->currentBar();
        return bar && !bar->isClosed() ? bar : nullptr;
    }
    QString barText() const { return bar() ? bar()->messageText() : QString(); }
    QString barAction() const { return bar() && bar()->actionButton() ? bar()->actionButton()->text() : QString(); }
    void clearBar() const { FeedbackHost::of(root.get())->hideCurrent(); }

    template <typename Overlay> Overlay* overlay() const { return openOverlay<Overlay>(root.get()); }
    QList<Item> items() const { return s.state->items(); }
};
