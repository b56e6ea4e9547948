#pragma once

#include "app/app_startup.h"
#include "fake_clock.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/window_service.h"

// One program's machine in memory for start-up tests: the local service, whose clock follows the test's, with
// two phone accounts, and the process's platform pieces (preferences, secure store, notifications, window
// service, link stream) installed for the machine's lifetime, the day starting at midnight.
struct StartupMachine final {
    FakeClock clock{FakeClock::at(2025, 3, 10, 9, 0)};
    LocalServiceFixture service;
    MemoryPrefsStore prefs;
    FakeSecureStore secure;
    FakeNotificationService notifications;
    WindowService window{prefs};
    DeepLinkService links;
    LocalServiceFixture::Account first = service.registerPhoneAccount();
    LocalServiceFixture::Account second = service.registerPhoneAccount();

    StartupMachine();
    ~StartupMachine();
    Q_DISABLE_COPY_MOVE(StartupMachine)

    // Leaves the account's session where the program finds it at start-up, as after an earlier sign-in.
    void storeSession(const LocalServiceFixture::Account& account);
    // Start-up options that talk to the machine's service.
    AppStartup::Options options() const;
    // Signs the account in by SMS code in the running program and waits for the gate's pass that follows.
    bool signIn(AppStartup& startup, const LocalServiceFixture::Account& account);
};
