/*
 * Installs the in-memory services as the process-wide instances, and leaves a session in the
 * secure store or signs in through a running program. The installed pointers lead to members of
 * the machine, so a program that uses them must be gone before the machine is. A stored session
 * has to be written before the start-up that should find it.
 */
#include "startup_machine.h"

#include "account/auth_gate.h"
#include "auth/api_auth_service.h"
#include "fakes/task_result.h"
#include "shell/home_shell.h"
#include "utils/logical_day.h"

#include <QSignalSpy>

StartupMachine::StartupMachine()
{
    LogicalDay::setDayStartMinute(0);
    service.setClock([this] { return clock.now().toQDateTime().toUTC(); });
    PrefsStore::setInstance(&prefs);
    SecureStore::setInstance(&secure);
    WindowService::setInstance(&window);
    DeepLinkService::setInstance(&links);
    HomeShell::tabRequest().set(-1);
}

StartupMachine::~StartupMachine()
{
    // This body runs before the members are destroyed, so no global pointer is left to a dead
    // object.
    DeepLinkService::setInstance(nullptr);
    WindowService::setInstance(nullptr);
    SecureStore::setInstance(nullptr);
    PrefsStore::setInstance(nullptr);
    LogicalDay::setDayStartMinute(0);
}

void StartupMachine::storeSession(const LocalServiceFixture::Account& account)
{
    QCoro::waitFor(secure.write(QStringLiteral("api_token_v1"), account.token));
    QCoro::waitFor(secure.write(QStringLiteral("api_refresh_v1"), account.refreshToken));
    QCoro::waitFor(secure.write(
        QStringLiteral("api_user_v1"),
        QStringLiteral(R"({"id":"%1","phone":"%2","status":"active"})").arg(account.userId, account.phone)));
}

AppStartup::Options StartupMachine::options() const
{
    AppStartup::Options o;
    o.serviceBaseUrl = service.baseUrl();
    return o;
}

bool StartupMachine::signIn(AppStartup& startup, const LocalServiceFixture::Account& account)
{
    ApiAuthService& auth = startup.auth();
    if (!runTask(auth.sendSmsCode(account.phone)).ok())
        return false;
    QSignalSpy ended(startup.gate().driver(), &AuthGateDriver::passEnded);
    const std::optional<QString> code = service.service().lastSmsCode(account.phone);
    // The chain stops at the first failure; the wait, 15 s at most, begins only after a successful
    // sign-in.
    return code && runTask(auth.signInWithSms(account.phone, *code)).ok() && ended.wait(15'000);
}
