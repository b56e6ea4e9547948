#pragma once

#include "../auth/auth_harness.h"
#include "../state/app_state_fixture.h"
#include "auth/auth_gate_driver.h"
#include "fakes/manual_timer_source.h"

#include <QSignalSpy>
#include <memory>
#include <stdexcept>

// A gate driver over the real account client (in-process service) and a loaded central state, on timers
// that move only by hand. The other areas' pass steps and owner binders only write what they were asked
// into `log`.
struct GateRig {
    AuthHarness h;
    AppStateFixture s;
    ManualTimerSource timers;
    QStringList log;
    bool failStatusStep = false;
    std::function<QCoro::Task<void>()> duringCheckinBind; // runs inside the check-in binder
    std::unique_ptr<AuthGateDriver> driver;

    GateRig() { s.loadWithoutSamples(false); }

    GateSyncSteps steps()
    {
        GateSyncSteps st;
        st.applyAccountStatus = [this](AccountStatus status) -> QCoro::Task<void> {
            log << QStringLiteral("status:%1").arg(status.wishPlanEnabled ? u"wish" : u"-");
            if (failStatusStep)
                throw std::runtime_error("status step failed");
            co_return;
        };
        st.syncRecords = [this]() -> QCoro::Task<void> {
            log << QStringLiteral("records");
            co_return;
        };
        st.refreshCheckins = [this]() -> QCoro::Task<void> {
            log << QStringLiteral("checkins");
            co_return;
        };
        st.refreshSharedLists = [this]() -> QCoro::Task<void> {
            log << QStringLiteral("shared");
            co_return;
        };
        return st;
    }

    AuthGateDriver& makeDriver()
    {
        driver = std::make_unique<AuthGateDriver>(h.auth, *s.state, steps(), &timers);
        driver->setCheckinBinder([this](QString id) -> QCoro::Task<void> {
            log << u"bind checkins:" + id;
            if (duringCheckinBind)
                co_await duringCheckinBind();
        });
        driver->setSharedListBinder([this](QString id) -> QCoro::Task<void> {
            log << u"bind shared:" + id;
            co_return;
        });
        return *driver;
    }

    // E-mail accounts start without a phone.
    AuthUser signUpByEmail(const QString& email = QStringLiteral("gate@example.com"))
    {
        return outcomeOf(h.auth.signUp(email, QStringLiteral("secret-1"), std::nullopt)).value.value();
    }
    AuthUser signInBySms(const QString& phone = QStringLiteral("13900002222"))
    {
        QCoro::waitFor(h.auth.sendSmsCode(phone));
        return outcomeOf(h.auth.signInWithSms(phone, h.smsCode(phone))).value.value();
    }
    AuthUser bindPhone(const QString& phone = QStringLiteral("13900003333"))
    {
        QCoro::waitFor(h.auth.sendSmsCode(phone));
        return outcomeOf(h.auth.bindPhone(phone, h.smsCode(phone))).value.value();
    }
    // Signs in by SMS and runs the set-up to its end; the log starts empty afterwards.
    AuthUser signedInAndSetUp()
    {
        const AuthUser user = signInBySms();
        const auto done = runTask(driver->signInSetup());
        if (!done.ok())
            qFatal("set-up failed: %s", qPrintable(*done.error));
        log.clear();
        return user;
    }
    // Waits for the pass that a timer or trigger started.
    bool waitPassEnd()
    {
        QSignalSpy ended(driver.get(), &AuthGateDriver::passEnded);
        return ended.wait(10'000);
    }
};
