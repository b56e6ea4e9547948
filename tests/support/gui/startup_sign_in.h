#pragma once

#include "app/app_startup.h"
#include "fakes/local_service_fixture.h"

class SecureStore;

// Signing the whole program in for a test, against the in-process local service.
namespace StartupSignIn {

// Leaves the account's session where the program finds it at start-up, as after an earlier sign-in.
void storeSession(SecureStore& secure, const LocalServiceFixture::Account& account);
// Start-up options that talk to `service`.
AppStartup::Options optionsFor(const LocalServiceFixture& service);
// Signs the account in by SMS code in the running program and waits for the gate's pass that follows.
bool bySms(AppStartup& startup, LocalServiceFixture& service, const LocalServiceFixture::Account& account);

} // namespace StartupSignIn
