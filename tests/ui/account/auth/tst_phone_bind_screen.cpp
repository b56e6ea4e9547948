/*
 * Drives the phone-binding screen through a rig with its own auth harness and compares two things:
 * what the message bar shows and which requests the service received. Tests of submission first
 * sign up an account that still lacks a phone, then fill both fields and submit, by calling the
 * task or by pressing Return. Refusals made on the spot must leave the request list empty, while
 * refusals by the service must leave the account unbound.
 */
#include "account/auth_form_widgets.h"
#include "account/phone_bind_screen.h"
#include "screen_rig.h"
#include "test_registry.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

using RigPhoneBindScreen = ScreenRig<PhoneBindScreen>;

// An e-mail account, which must bind a phone before use.
void signUp(RigPhoneBindScreen& r)
{
    // The outcome is checked with qFatal because QVERIFY in a helper would only return from the
    // helper, and the test would go on without a usable account.
    const auto user =
        outcomeOf(r.h.auth.signUp(QStringLiteral("bind@example.com"), QStringLiteral("secret-1"), std::nullopt));
    if (!user.ok() || !user.value->needsPhoneBinding())
        qFatal("sign-up failed");
}

} // namespace

class PhoneBindScreenTest final : public QObject {
    Q_OBJECT

private slots:
    // Each row breaks one rule and keeps the other field valid: 12900001111 has eleven digits but
    // a second digit of 2, 1390000111 is one digit short, and 123 is too short for a code.
    void localChecksComeBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("warningText");
        QTest::addRow("second digit 2") << QStringLiteral("12900001111") << QStringLiteral("123456")
                                        << QStringLiteral("手机号看起来不太对，请输入 11 位手机号");
        QTest::addRow("ten digits") << QStringLiteral("1390000111") << QStringLiteral("123456")
                                    << QStringLiteral("手机号看起来不太对，请输入 11 位手机号");
        QTest::addRow("three-digit code")
            << QStringLiteral("13900001111") << QStringLiteral("123") << QStringLiteral("请先填写收到的短信验证码");
        QTest::addRow("blank code") << QStringLiteral("13900001111") << QString()
                                    << QStringLiteral("请先填写收到的短信验证码");
    }

    void localChecksComeBeforeAnyRequest()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, warningText);
        RigPhoneBindScreen r(PhoneBindScreen::Placement::underGate);
        signUp(r);
        typeInto(r.screen->phoneField()->edit(), phone);
        typeInto(r.screen->codeField()->edit(), code);
        // A local refusal is no error of the task: it ends normally and is told only through the
        // bar.
        QVERIFY(runTask(r.screen->submit()).ok());
        QCOMPARE(r.bar(), (BarSeen{BarIconKind::warning, warningText, {}}));
        QVERIFY(r.h.requests(QStringLiteral("/auth/phone/bind")).isEmpty());
    }

    // Four digits go to the service; its refusal is shown as it stands, without a retry.
    void fourDigitsAreSentAndTheRefusalShown()
    {
        RigPhoneBindScreen r(PhoneBindScreen::Placement::underGate);
        signUp(r);
        typeInto(r.screen->phoneField()->edit(), QStringLiteral("13900001111"));
        typeInto(r.screen->codeField()->edit(), QStringLiteral("1234"));
        QTest::keyClick(r.screen->codeField()->edit(), Qt::Key_Return);
        // The bar and the busy flag are waited for separately, so the copy below is taken once the
        // request is over.
        QTRY_VERIFY(r.bar().has_value());
        QTRY_VERIFY(!r.screen->busy());
        const BarSeen refused = *r.bar();
        QCOMPARE(refused.kind, BarIconKind::error);
        QVERIFY(refused.action.isEmpty());
        QCOMPARE(r.h.lastBody(QStringLiteral("/auth/phone/bind")).value(QStringLiteral("code")).toString(),
                 QStringLiteral("1234"));
        QVERIFY(r.h.auth.currentUser()->needsPhoneBinding());
        // The refused code stays in the field, so the user can correct it instead of typing it
        // again.
        QCOMPARE(r.screen->codeField()->edit()->text(), QStringLiteral("1234"));
    }

    // The code request cools down; the binding replaces the session with a user who needs no phone, and
    // a page asks to be closed.
    void codeThenBind()
    {
        RigPhoneBindScreen r(PhoneBindScreen::Placement::page);
        signUp(r);
        // The spy must be connected before submit(), or the signal would be missed.
        QSignalSpy closed(r.screen.get(), &PhoneBindScreen::boundAsPage);
        typeInto(r.screen->phoneField()->edit(), QStringLiteral("13900002222"));
        QVERIFY(runTask(r.screen->sendCode()).ok());
        QCOMPARE(r.bar(), (BarSeen{BarIconKind::success, QStringLiteral("验证码已发送，请注意查收短信"), {}}));
        QCOMPARE(r.screen->codeButton()->text(), QStringLiteral("60s"));
        // The second call also ends normally, so only the count of one send request shows that it
        // did nothing.
        QVERIFY(runTask(r.screen->sendCode()).ok()); // ignored during the cool-down
        QCOMPARE(r.h.requests(QStringLiteral("/auth/sms/send")).size(), 1);

        // The harness looks the code up by number, so this must be the number typed above.
        typeInto(r.screen->codeField()->edit(), r.h.smsCode(QStringLiteral("13900002222")));
        QVERIFY(runTask(r.screen->submit()).ok());
        QVERIFY(!r.h.auth.currentUser()->needsPhoneBinding());
        QCOMPARE(r.h.auth.currentUser()->phone, QStringLiteral("13900002222"));
        QCOMPARE(closed.count(), 1);
    }

    // Only ASCII digits stay in the phone field: full-width ones are dropped here, not converted.
    void phoneFieldKeepsAsciiDigitsOnly()
    {
        RigPhoneBindScreen r(PhoneBindScreen::Placement::underGate);
        QLineEdit* phone = r.screen->phoneField()->edit();
        // Of these characters only 9, 0 and 0 are ASCII digits; the full-width 1 and 3, the
        // letter, the blank and the hyphen go, which leaves 900.
        typeInto(phone, QStringLiteral("１３9a 0-0"));
        QCOMPARE(phone->text(), QStringLiteral("900"));
        // Thirteen digits are cut to the first eleven, so the trailing 22 is lost.
        typeInto(phone, QStringLiteral("1390000111122"));
        QCOMPARE(phone->text(), QStringLiteral("13900001111"));
    }

    void signOutLeavesTheAccount()
    {
        RigPhoneBindScreen r(PhoneBindScreen::Placement::underGate);
        signUp(r);
        r.screen->logoutButton()->click();
        // Signing out finishes some time after the click, so the test polls until no user is left.
        QTRY_VERIFY(!r.h.auth.currentUser());
    }
};

PLINDO_TEST(PhoneBindScreenTest)
#include "tst_phone_bind_screen.moc"
