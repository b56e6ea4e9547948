/*
 * Runs the complete program in a test, with stores, notifications and clock replaced by in-memory
 * fakes and a local service answering its requests. The constructor puts the fakes in place as the
 * process-wide instances, start() stores a session and launches the program, and the destructor
 * takes it all down again. Tests prepare data through the request helpers, which go to the service
 * directly, and look at the program through shell(), tab() and navigator(). Those three need
 * start() to have run first. As the instances are global, only one machine may exist at a time.
 */
#pragma once

#include "../../moments/life/overlay_find.h"
#include "account/auth_gate.h"
#include "app/app_navigator.h"
#include "app/app_startup.h"
#include "app/my_app.h"
#include "auth/api_auth_service.h"
#include "checkins/tab/checkin_screen.h"
#include "fake_clock.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/window_service.h"
#include "shell/home_shell.h"
#include "shell/home_shell_nav.h"
#include "state/checkin_state.h"
#include "utils/logical_day.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// One machine in memory running the whole program against the local service, whose clock follows the test's
// (Wednesday 12 March 2025, 20:00), signed in as `me`; `other` and `third` are partners.
struct AppMachine {
    // Declared before the service, which reads it through a callback; members die in reverse
    // order, so the clock outlives its reader.
    FakeClock clock{FakeClock::at(2025, 3, 12, 20, 0)};
    LocalServiceFixture service;
    MemoryPrefsStore prefs;
    FakeSecureStore secure;
    FakeNotificationService notifications;
    // Takes the preferences store declared above it, so the two must stay in this order.
    WindowService window{prefs};
    DeepLinkService links;
    // Registration needs the running service, so the accounts come after it. They are made before
    // the constructor body, and so before the clock and header are set there.
    LocalServiceFixture::Account me = service.registerPhoneAccount();
    LocalServiceFixture::Account other = service.registerPhoneAccount();
    LocalServiceFixture::Account third = service.registerPhoneAccount();
    QString baseUrl = service.baseUrl(); // kept while the service is down
    std::unique_ptr<AppStartup> startup;

    AppMachine()
    {
        LogicalDay::setDayStartMinute(0);
        // The callback reads the clock at each call, so at() takes effect without setting it
        // again. It captures this, which ties the service to this very object.
        service.setClock([this] { return clock.now().toQDateTime().toUTC(); });
        // The partners' own requests carry the machine's offset, as the program's do.
        service.setHeader(QByteArrayLiteral("X-TZ-Offset"), QByteArrayLiteral("480"));
        PrefsStore::setInstance(&prefs);
        SecureStore::setInstance(&secure);
        WindowService::setInstance(&window);
        DeepLinkService::setInstance(&links);
        // Both values are static and would otherwise carry a tab request or join code from one
        // test into the next.
        HomeShell::tabRequest().set(-1);
        CheckinScreen::pendingJoinCode().set(std::nullopt);
    }
    ~AppMachine()
    {
        // The program goes first, while the instances it may still use exist; clearing them
        // earlier would leave it with null pointers during shutdown.
        startup.reset();
        DeepLinkService::setInstance(nullptr);
        WindowService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        PrefsStore::setInstance(nullptr);
        LogicalDay::setDayStartMinute(0);
    }

    // Starts the program signed in as `me` and waits for its first background pass.
    bool start(QSize size = {1280, 760})
    {
        // The session must be in the store before the program starts and looks for it; waitFor()
        // runs each write to its end.
        QCoro::waitFor(secure.write(QStringLiteral("api_token_v1"), me.token));
        QCoro::waitFor(secure.write(QStringLiteral("api_refresh_v1"), me.refreshToken));
        QCoro::waitFor(secure.write(
            QStringLiteral("api_user_v1"),
            QStringLiteral(R"({"id":"%1","phone":"%2","status":"active"})").arg(me.userId, me.phone)));
        AppStartup::Options options;
        options.serviceBaseUrl = baseUrl;
        startup = std::make_unique<AppStartup>(options);
        startup->start();
        // Counts passes that end from here on. The wait runs the event loop for up to 15 seconds
        // and gives false if none ends; the window is shown either way, so callers should check
        // the result.
        QSignalSpy ended(startup->gate().driver(), &AuthGateDriver::passEnded);
        const bool passed = ended.wait(15'000);
        startup->root().resize(size);
        startup->root().show();
        return passed;
    }
    // Null while the gate shows another screen, such as before sign-in is settled. tab() and
    // openTabFromRail() use the result unchecked and need the shell to be up.
    HomeShell* shell() const { return qobject_cast<HomeShell*>(startup->gate().currentScreen()); }
    CheckinScreen* tab() const { return qobject_cast<CheckinScreen*>(shell()->tabScreen(HomeShell::checkinTab)); }
    AppNavigator* navigator() const { return startup->root().navigator(); }
    QString topRoute() const { return navigator()->top() ? navigator()->top()->objectName() : QString(); }
    // What a user does: the check-in entry of the side rail.
    void openTabFromRail() { shell()->rail()->buttonFor(HomeShell::checkinTab)->click(); }

    // Creates a goal as the given account and returns its id, or an empty string if the reply has
    // no goal. The frequency follows from the weekdays: an empty list means daily, {1, 4} means
    // weekly. Without a window both minutes are sent as null, not as 0.
    QString create(const LocalServiceFixture::Account& account, const QString& title, const QString& icon = {},
                   qint64 color = 0, std::optional<std::pair<int, int>> window = std::nullopt, QJsonArray weekdays = {},
                   bool shared = false)
    {
        const auto reply = service.post(
            QStringLiteral("/checkin/create"),
            QJsonObject{{QStringLiteral("title"), title},
                        {QStringLiteral("icon"), icon},
                        {QStringLiteral("colorValue"), color},
                        {QStringLiteral("freqType"), weekdays.isEmpty() ? QStringLiteral("daily") : QStringLiteral("weekly")},
                        {QStringLiteral("weekdays"), weekdays},
                        {QStringLiteral("startMinute"), window ? QJsonValue(window->first) : QJsonValue()},
                        {QStringLiteral("endMinute"), window ? QJsonValue(window->second) : QJsonValue()},
                        {QStringLiteral("shared"), shared}},
            account.token);
        return reply.json.value(QStringLiteral("goal")).toObject().value(QStringLiteral("id")).toString();
    }
    // The account must already have the goal in its list, so ask as the owner; otherwise the
    // result is empty.
    QString inviteCode(const LocalServiceFixture::Account& account, const QString& goalId)
    {
        const auto reply = service.get(QStringLiteral("/checkin/list"), account.token);
        for (const QJsonValue& goal : reply.json.value(QStringLiteral("goals")).toArray()) {
            if (goal[QStringLiteral("id")].toString() == goalId)
                return goal[QStringLiteral("inviteCode")].toString();
        }
        return {};
    }
    void join(const LocalServiceFixture::Account& account, const QString& code)
    {
        service.post(QStringLiteral("/checkin/join"), QJsonObject{{QStringLiteral("inviteCode"), code}}, account.token);
    }
    // The request names no day. An empty note is left out of the body altogether instead of being
    // sent as empty text.
    void check(const LocalServiceFixture::Account& account, const QString& goalId, const QString& note = {})
    {
        QJsonObject body{{QStringLiteral("goalId"), goalId}};
        if (!note.isEmpty())
            body.insert(QStringLiteral("note"), note);
        service.post(QStringLiteral("/checkin/check"), body, account.token);
    }
    // Moves the time within 12 March 2025 only; a test that crosses midnight has to set the clock
    // itself.
    void at(int hour, int minute) { clock.set(FakeClock::at(2025, 3, 12, hour, minute)); }
    // inviteCode() asks the same path, so compare the count before and after a step with no such
    // call in between.
    int listRequests() { return int(service.service().requests(QStringLiteral("/checkin/list")).size()); }
};
