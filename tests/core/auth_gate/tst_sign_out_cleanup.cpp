/*
 * Checks what signing out does to the data kept on the device. SignOutCleanup is built over an
 * account client and an app state; the tests never call it themselves, but sign out and watch its
 * finished signal. Two callbacks that write to a log stand in for the check-in and shared-list
 * areas, so their order can be compared, while the personal data is read from the app state.
 */
#include "../auth/auth_harness.h"
#include "../state/app_state_fixture.h"
#include "auth/sign_out_cleanup.h"
#include "test_registry.h"

#include <QTest>
#include <stdexcept>

class SignOutCleanupTest final : public QObject {
    Q_OBJECT

    static AuthUser signInBySms(AuthHarness& h, const QString& phone)
    {
        QCoro::waitFor(h.auth.sendSmsCode(phone));
        return outcomeOf(h.auth.signInWithSms(phone, h.smsCode(phone))).value.value();
    }

private slots:
    // Sign-out puts check-ins, then shared lists, then the personal data back to "local"; a failing area
    // does not keep the others from their clean-up. The account's data stays stored for its next sign-in.
    void signOutDetachesEveryAreaInOrder()
    {
        AuthHarness h;
        AppStateFixture s;
        s.loadWithoutSamples(false);
        SignOutCleanup cleanup(h.auth, *s.state);
        QStringList log;
        cleanup.setCheckinDetach([&log]() -> QCoro::Task<void> {
            log << QStringLiteral("checkins");
            throw std::runtime_error("check-in cache locked");
            // Never reached, but it makes the lambda a coroutine: the exception then travels in
            // the task instead of leaving the call itself.
            co_return;
        });
        cleanup.setSharedListDetach([&log]() -> QCoro::Task<void> {
            log << QStringLiteral("shared");
            co_return;
        });

        const AuthUser user = signInBySms(h, QStringLiteral("13900004444"));
        await(s.state->bindDataOwner(user.id));
        s.add(QStringLiteral("账号里的事"));
        QSignalSpy finished(&cleanup, &SignOutCleanup::finished);

        QVERIFY(outcomeOf(h.auth.updateDisplayName(QStringLiteral("阿青"))).ok());
        // A change to the account that is not a sign-out must not start the clean-up.
        QCOMPARE(finished.count(), 0);

        QVERIFY(runTask(h.auth.signOut()).ok());
        // The signal may have come while signOut() ran, and wait() sees only later ones, so the
        // count is looked at first.
        QVERIFY(finished.count() == 1 || finished.wait(5000));
        QCOMPARE(log, QStringList({QStringLiteral("checkins"), QStringLiteral("shared")}));
        QCOMPARE(s.state->dataOwner(), AppState::localOwner);
        QVERIFY(s.state->items().isEmpty());

        // Binding the same account again brings its item back, which shows that sign-out only set
        // it aside.
        await(s.state->bindDataOwner(user.id));
        QCOMPARE(titlesOf(s.state->items()), QStringList({QStringLiteral("账号里的事")}));
    }

    // Nobody was signed in: a "none" event cleans nothing.
    void noneAfterNoneDoesNothing()
    {
        AuthHarness h;
        AppStateFixture s;
        s.loadWithoutSamples(false);
        s.add(QStringLiteral("本机的事"));
        SignOutCleanup cleanup(h.auth, *s.state);
        QSignalSpy finished(&cleanup, &SignOutCleanup::finished);
        QVERIFY(runTask(h.auth.signOut()).ok());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(s.state->items().size(), 1);
    }
};

PLINDO_TEST(SignOutCleanupTest)
#include "tst_sign_out_cleanup.moc"
