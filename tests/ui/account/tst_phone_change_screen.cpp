/*
 * Tests the page that moves an account to a new phone number, using a signed-in test service and
 * timers advanced by hand. The rig signs in, builds the page over that session and reads messages
 * from its feedback bar. The tests cover the two resend cooldowns, a failed send, and the checks
 * made before a change request goes out. The error text provider is global, so the rig installs it
 * on creation and clears it on destruction.
 */
#include "../../core/auth/auth_harness.h"
#include "account/auth_form_widgets.h"
#include "account/phone_change_screen.h"
#include "fakes/manual_timer_source.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "utils/error_text.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Used both to sign in and as the number the account must still have after a refused change.
const QString kPhonePhoneChangeScreen = QStringLiteral("13800138301");

// Members are destroyed in reverse order, so the screen goes before the timers and the auth
// harness it was given. Keep the screen declared last.
struct ChangeRig {
    AuthHarness h;
    ManualTimerSource timers;
    std::unique_ptr<PhoneChangeScreen> screen;

    ChangeRig()
    {
        motion::setReduceMotion(true);
        setErrorTextProvider([](const std::exception_ptr& error) { return friendlyError(error); });
        // The code has to be sent before it can be read back from the harness for the sign-in on
        // the next line.
        QCoro::waitFor(h.auth.sendSmsCode(kPhonePhoneChangeScreen));
        outcomeOf(h.auth.signInWithSms(kPhonePhoneChangeScreen, h.smsCode(kPhonePhoneChangeScreen)));
        // The page receives the manual timer source, so its cooldowns move only when a test
        // advances the time.
        screen = std::make_unique<PhoneChangeScreen>(h.auth, kPhonePhoneChangeScreen, &timers);
        screen->resize(700, 800);
        screen->show();
    }
    ~ChangeRig() { setErrorTextProvider({}); }
    ChangeRig(const ChangeRig&) = delete;
    ChangeRig& operator=(const ChangeRig&) = delete;

    // Gives an empty string both when there is no bar and when the last one has closed, so an
    // empty result means that no message is showing.
    QString barText() const
    {
        FeedbackBar* bar = FeedbackHost::of(screen.get())->currentBar();
        return bar && !bar->isClosed() ? bar->messageText() : QString();
    }
    void clearBar() const { FeedbackHost::of(screen.get())->hideCurrent(); }
};

void set(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
}

} // namespace

class PhoneChangeScreenTest final : public QObject {
    Q_OBJECT

private slots:
    // Starts the two cooldowns 30 seconds apart. The first goes 60, 30, 0 while the second,
    // started at the halfway point, goes 60, 30, so one button is free again while the other is
    // still blocked.
    void cooldownsRunApartAndEnd()
    {
        ChangeRig r;
        QCOMPARE(r.screen->oldCodeButton()->text(), QStringLiteral("获取验证码"));
        r.screen->oldCodeButton()->click();
        // The cooldown starts only after the send has succeeded, which takes some event loop
        // turns.
        QTRY_COMPARE(r.screen->firstCooldown(), 60);
        QVERIFY(r.screen->newCodeButton()->isEnabled());
        r.timers.advance(30s);
        QCOMPARE(r.screen->oldCodeButton()->text(), QStringLiteral("30s"));
        set(r.screen->newPhoneField()->edit(), QStringLiteral("13900139302"));
        // The new number is filled in first, because this code is meant for that number.
        r.screen->newCodeButton()->click();
        QTRY_COMPARE(r.screen->secondCooldown(), 60);
        r.timers.advance(30s);
        QCOMPARE(r.screen->firstCooldown(), 0);
        QCOMPARE(r.screen->oldCodeButton()->text(), QStringLiteral("获取验证码"));
        QVERIFY(r.screen->oldCodeButton()->isEnabled());
        QCOMPARE(r.screen->secondCooldown(), 30);
        QVERIFY(!r.screen->newCodeButton()->isEnabled());

        // Leaving the page stops its timer.
        QVERIFY(r.timers.pendingCount() > 0);
        // The second cooldown still has 30 seconds to run here, so a timer really is pending when
        // the page is destroyed.
        r.screen.reset();
        QCOMPARE(r.timers.pendingCount(), 0);
    }

    // The service answers the send with 503. The page must show a message and leave the button
    // usable at once, with no timer started.
    void failedSendStartsNoCooldown()
    {
        ChangeRig r;
        r.h.inject(QStringLiteral("/auth/sms/send"), 1, InjectedFault::reply(503));
        r.screen->oldCodeButton()->click();
        QTRY_VERIFY(!r.screen->busy());
        QTRY_VERIFY(!r.barText().isEmpty());
        QCOMPARE(r.screen->firstCooldown(), 0);
        QVERIFY(r.screen->oldCodeButton()->isEnabled());
        QCOMPARE(r.timers.pendingCount(), 0);
    }

    // Each of the first three rows breaks one field and keeps the other two valid, so the warning
    // can only come from that field. An empty warning marks the row that must get past the local
    // checks.
    void localChecks_data()
    {
        QTest::addColumn<QString>("oldCode");
        QTest::addColumn<QString>("newPhone");
        QTest::addColumn<QString>("newCode");
        QTest::addColumn<QString>("warning");
        QTest::addRow("old code of three") << QStringLiteral("123") << QStringLiteral("13900139303")
                                           << QStringLiteral("1234") << QStringLiteral("请先填写旧手机号收到的验证码");
        // Seven digits, where the message asks for eleven.
        QTest::addRow("bad new phone") << QStringLiteral("1234") << QStringLiteral("1390013")
                                       << QStringLiteral("1234")
                                       << QStringLiteral("新手机号看起来不太对，请输入 11 位手机号");
        QTest::addRow("new code of three") << QStringLiteral("1234") << QStringLiteral("13900139303")
                                           << QStringLiteral("123") << QStringLiteral("请先填写新手机号收到的验证码");
        // Four characters pass locally; the service refuses the wrong codes.
        QTest::addRow("four characters reach the service")
            << QStringLiteral("1234") << QStringLiteral("13900139303") << QStringLiteral("1234") << QString();
    }
    void localChecks()
    {
        QFETCH(QString, oldCode);
        QFETCH(QString, newPhone);
        QFETCH(QString, newCode);
        QFETCH(QString, warning);
        ChangeRig r;
        set(r.screen->oldCodeField()->edit(), oldCode);
        set(r.screen->newPhoneField()->edit(), newPhone);
        set(r.screen->newCodeField()->edit(), newCode);
        // The spy is attached before the click so that a signal sent during the click would be
        // counted too.
        QSignalSpy changed(r.screen.get(), &PhoneChangeScreen::phoneChanged);
        r.screen->confirmButton()->click();
        QTRY_VERIFY(!r.screen->busy());
        // With no local warning, the bar text comes from the service's refusal, so it is awaited
        // before the single request is counted. Otherwise the exact warning must show and no
        // request may have left.
        if (warning.isEmpty()) {
            QTRY_VERIFY(!r.barText().isEmpty());
            QCOMPARE(r.h.requests(QStringLiteral("/auth/phone/change")).size(), 1);
        } else {
            QCOMPARE(r.barText(), warning);
            QVERIFY(r.h.requests(QStringLiteral("/auth/phone/change")).isEmpty());
        }
        // Whichever side refused, the outcome is the same: no change signal, the typed number
        // still in its field and the account on its old number.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(r.screen->newPhoneField()->edit()->text(), newPhone);
        QCOMPARE(r.h.auth.currentUser()->phone, kPhonePhoneChangeScreen);
    }
};

PLINDO_TEST(PhoneChangeScreenTest)
#include "tst_phone_change_screen.moc"
