/*
 * Offers the steps of a sign-in as free functions over objects the caller owns, with no state kept
 * between calls. A test either stores a session before start-up or signs in by SMS once the
 * program runs.
 */
#include "startup_sign_in.h"

#include "auth/api_auth_service.h"
#include "services/secure_store.h"
#include "fakes/task_result.h"
#include "screens/auth_gate.h"

#include <QSignalSpy>

namespace StartupSignIn {

void storeSession(SecureStore& secure, const LocalServiceFixture::Account& account)
{
    QCoro::waitFor(secure.write(QStringLiteral("api_token_v1"), account.token));
    QCoro::waitFor(secure.write(QStringLiteral("api_refresh_v1"), account.refreshToken));
    // Waiting for each write means all three entries are in the store on return. One arg() call
    // fills both placeholders, so the inserted id is not itself searched for "%2".
    QCoro::waitFor(secure.write(
        QStringLiteral("api_user_v1"),
        QStringLiteral(R"({"id":"%1","phone":"%2","status":"active"})").arg(account.userId, account.phone)));
}

AppStartup::Options optionsFor(const LocalServiceFixture& service)
{
    AppStartup::Options o;
    o.serviceBaseUrl = service.baseUrl();
    return o;
}

bool bySms(AppStartup& startup, LocalServiceFixture& service, const LocalServiceFixture::Account& account)
{
    ApiAuthService& auth = startup.auth();
    if (!runTask(auth.sendSmsCode(account.phone)).ok())
        return false;
    QSignalSpy ended(startup.gate().driver(), &AuthGateDriver::passEnded);
    const std::optional<QString> code = service.service().lastSmsCode(account.phone);
    return code && runTask(auth.signInWithSms(account.phone, *code)).ok() && ended.wait(15'000);
}

} // namespace StartupSignIn
