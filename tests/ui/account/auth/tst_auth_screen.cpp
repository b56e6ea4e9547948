/*
 * Drives the sign-in screen as a user would and checks its fields, its feedback bar and the
 * requests that reach the in-process service. Small helpers fill the form and build the expected
 * bar; the rig supplies the client, the service and timers that move only by hand. Tests call
 * submit() or sendCode() directly when they must wait for the end of the work, and click buttons
 * when the control itself is under test. Consent has to be given before anything is expected to be
 * sent.
 */
#include "account/auth_form_widgets.h"
#include "account/auth_screen.h"
#include "app/app_navigator.h"
#include "screen_rig.h"
#include "settings/legal_document_screen.h"
#include "test_registry.h"

#include <QMouseEvent>

using namespace std::chrono_literals;

namespace {

const QString kConsentWarning = QStringLiteral("请先阅读并勾选同意《用户服务协议》和《隐私保护指引》");
const QString kBadPhone = QStringLiteral("手机号看起来不太对，请输入 11 位手机号");

using Rig = ScreenRig<AuthScreen>;

// Comparing with this also demands a bar without an action button, because BarSeen's equality
// covers the action text.
BarSeen warning(const QString& text)
{
    return {BarIconKind::warning, text, {}};
}

BarSeen error(const QString& text, const QString& action = {})
{
    return {BarIconKind::error, text, action};
}

// The screen starts without consent, so tests about later steps call this first; otherwise they
// would meet only the consent warning.
void consent(Rig& r)
{
    r.screen->consent()->setAccepted(true);
}

// The mode is switched first because the confirmation and nickname fields belong to registration.
// typeInto() clears a field before typing, so the default nickname leaves that field empty.
void fillRegistration(Rig& r, const QString& email, const QString& password, const QString& confirmation,
                      const QString& nickname = {})
{
    r.screen->switchIntent(AuthScreen::Intent::registration);
    typeInto(r.screen->emailField()->edit(), email);
    typeInto(r.screen->passwordField()->edit(), password);
    typeInto(r.screen->confirmationField()->edit(), confirmation);
    typeInto(r.screen->nicknameField()->edit(), nickname);
}

// Returns the labels in the fixed order of the list below, which the expected lists must follow.
// isVisibleTo() asks about visibility relative to the screen, so the answer does not depend on the
// window itself being shown.
QStringList visibleFields(const AuthScreen& s)
{
    QStringList out;
    for (LabeledField* field :
         {s.emailField(), s.passwordField(), s.confirmationField(), s.nicknameField(), s.phoneField(), s.codeField()}) {
        if (field->isVisibleTo(const_cast<AuthScreen*>(&s)))
            out << field->labelText();
    }
    return out;
}

} // namespace

// Each test run builds its own rig, so request lists and pending timers start empty and exact
// counts can be compared.
class AuthScreenTest final : public QObject {
    Q_OBJECT

private slots:
    void modesShowTheirFieldsAndTexts_data()
    {
        QTest::addColumn<int>("intent");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("mainLabel");
        QTest::addColumn<QString>("switchLabel");
        QTest::addRow("password login") << 0 << 0 << QStringLiteral("登录你的账号")
                                        << QStringList{QStringLiteral("邮箱"), QStringLiteral("密码")}
                                        << QStringLiteral("登录") << QStringLiteral("没有账号？去注册");
        QTest::addRow("sms login") << 0 << 1 << QStringLiteral("手机号 + 验证码，未注册将自动创建账号")
                                   << QStringList{QStringLiteral("手机号"), QStringLiteral("验证码")}
                                   << QStringLiteral("登录") << QStringLiteral("没有账号？去注册");
        QTest::addRow("register") << 1 << 0 << QStringLiteral("创建一个新账号，开始安排你的每一天")
                                  << QStringList{QStringLiteral("邮箱"), QStringLiteral("设置密码"),
                                                 QStringLiteral("确认密码"), QStringLiteral("昵称（可选）")}
                                  << QStringLiteral("注册并登录") << QStringLiteral("已有账号？去登录");
    }

    void modesShowTheirFieldsAndTexts()
    {
        QFETCH(int, intent);
        QFETCH(int, method);
        Rig r;
        r.screen->setMethod(AuthScreen::LoginMethod(method));
        r.screen->switchIntent(AuthScreen::Intent(intent));
        // QTEST compares with the data column of that name, which is why the text columns are not
        // fetched above.
        QTEST(r.screen->subtitleText(), "subtitle");
        QTEST(visibleFields(*r.screen), "fields");
        QTEST(r.screen->mainButton()->text(), "mainLabel");
        QTEST(r.screen->switchButton()->text(), "switchLabel");
        // Password or SMS is a choice for login only; registration hides it.
        QCOMPARE(r.screen->methodChoice()->isVisibleTo(r.screen.get()), intent == 0);
    }

    // Registering from the SMS method and coming back shows the e-mail and password fields; what was typed
    // survives every switch; the confirmation keeps its own show/hide choice.
    void switchingKeepsFieldsAndComesBackToPassword()
    {
        Rig r;
        typeInto(r.screen->emailField()->edit(), QStringLiteral("a@b.cn"));
        r.screen->setMethod(AuthScreen::LoginMethod::sms);
        typeInto(r.screen->phoneField()->edit(), QStringLiteral("13900001234"));
        r.screen->switchButton()->click();
        QCOMPARE(r.screen->intent(), AuthScreen::Intent::registration);
        // Only the password is revealed, so a confirmation that is still hidden shows that the two
        // fields do not share one state.
        r.screen->passwordField()->revealAction()->trigger();
        QVERIFY(!r.screen->passwordField()->secretHidden());
        QVERIFY(r.screen->confirmationField()->secretHidden());
        r.screen->intentChoice()->button(0)->click();
        QCOMPARE(r.screen->intent(), AuthScreen::Intent::login);
        // SMS was the method before registration, so this shows that coming back resets the method
        // and does not restore the old one.
        QCOMPARE(r.screen->method(), AuthScreen::LoginMethod::password);
        QCOMPARE(visibleFields(*r.screen), QStringList({QStringLiteral("邮箱"), QStringLiteral("密码")}));
        QVERIFY(!r.screen->passwordField()->secretHidden());
        QCOMPARE(r.screen->emailField()->edit()->text(), QStringLiteral("a@b.cn"));
        QCOMPARE(r.screen->phoneField()->edit()->text(), QStringLiteral("13900001234"));
    }

    // Nothing reaches the service without the consent; the row turns red until it is accepted.
    void consentComesFirst()
    {
        Rig r;
        typeInto(r.screen->emailField()->edit(), QStringLiteral("a@b.cn"));
        typeInto(r.screen->passwordField()->edit(), QStringLiteral("secret-1"));
        r.screen->mainButton()->click();
        QCOMPARE(r.bar(), warning(kConsentWarning));
        QVERIFY(r.screen->consent()->highlighted());

        // The code button is the second way to the service and needs the same refusal.
        r.screen->setMethod(AuthScreen::LoginMethod::sms);
        typeInto(r.screen->phoneField()->edit(), QStringLiteral("13900001234"));
        r.screen->codeButton()->click();
        QCOMPARE(r.bar(), warning(kConsentWarning));
        // The same warning was already expected before the second click, so these empty lists are
        // the proof that neither button sent anything.
        QVERIFY(r.h.requests(QStringLiteral("/auth/login")).isEmpty());
        QVERIFY(r.h.requests(QStringLiteral("/auth/sms/send")).isEmpty());

        // The box itself is clicked, so the red mark has to clear through the user's path and not
        // only through setAccepted().
        r.screen->consent()->checkBox()->click();
        QVERIFY(r.screen->consent()->accepted());
        QVERIFY(!r.screen->consent()->highlighted());
    }

    // A tap on the row toggles the box; a link opens its document and leaves the box as it was.
    void consentRowAndLinks()
    {
        Rig r;
        LegalConsent* row = r.screen->consent();
        // The click goes to the row, two pixels inside its right edge and at half its height: a
        // row 400 px wide is hit at x = 398. The second click at the same point must undo the
        // first.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 2, row->height() / 2));
        QVERIFY(row->accepted());
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 2, row->height() / 2));
        QVERIFY(!row->accepted());

        // The sign-in page stands for the gate here: the documents open on the root navigator.
        AppNavigator navigator(new QWidget);
        // The navigator has to be attached before a link is clicked, since the link reaches it
        // through this key.
        appNavigatorKey().attach(&navigator);
        row->privacyLink()->click();
        auto* page = qobject_cast<LegalDocumentScreen*>(navigator.top());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("隐私保护指引"));
        navigator.show();
        // The text need not be there as soon as the page opens, so this polls until more than 100
        // characters have arrived.
        QTRY_VERIFY(page->documentText().size() > 100);
        QVERIFY(!row->accepted());
        // The first document is removed before the next link is clicked, so top() cannot return it
        // again in the second half.
        QVERIFY(navigator.pop());
        settle();

        row->termsLink()->click();
        page = qobject_cast<LegalDocumentScreen*>(navigator.top());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("用户服务协议"));
        QVERIFY(!row->accepted());
    }

    void registrationChecksThePasswordLocally_data()
    {
        // An empty warning text marks a row that must be accepted. In "12 345" the blank counts as
        // a character, which makes six, the smallest length allowed.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("warningText");
        QTest::addRow("five characters") << QStringLiteral("12345") << QStringLiteral("12345")
                                         << QStringLiteral("密码需要至少 6 位，再补几位吧");
        QTest::addRow("confirmation differs") << QStringLiteral("secret-1") << QStringLiteral("secret-2")
                                              << QStringLiteral("两次输入的密码不一致，请再核对一下");
        QTest::addRow("six with a blank") << QStringLiteral("12 345") << QStringLiteral("12 345") << QString();
    }

    void registrationChecksThePasswordLocally()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, warningText);
        Rig r;
        consent(r);
        fillRegistration(r, QStringLiteral("new@example.com"), password, confirmation, QStringLiteral("  "));
        // submit() also ends normally when the screen refuses the input, so ok() does not tell the
        // outcome; the bar and the request list do.
        QVERIFY(runTask(r.screen->submit()).ok());
        if (!warningText.isEmpty()) {
            QCOMPARE(r.bar(), warning(warningText));
            QVERIFY(r.h.requests(QStringLiteral("/auth/register")).isEmpty());
            return;
        }
        QVERIFY(r.h.auth.currentUser());
        // An account registered by e-mail has no phone yet, so it must ask for one.
        QVERIFY(r.h.auth.currentUser()->needsPhoneBinding());
        // The nickname was two blanks, which count as no nickname: the field is left out of the
        // request and not sent empty.
        QVERIFY(!r.h.lastBody(QStringLiteral("/auth/register")).contains(QStringLiteral("displayName")));
    }

    // The nickname field takes 20 characters like the nickname dialog, and the service stores what was
    // sent: a long paste is cut, it never becomes a refused registration.
    void nicknameTakesTwentyCharacters()
    {
        Rig r;
        consent(r);
        fillRegistration(r, QStringLiteral("nick@example.com"), QStringLiteral("secret-1"), QStringLiteral("secret-1"));
        r.screen->nicknameField()->edit()->setFocus();
        // insert() puts the text in at once, as a paste does. The field was empty, so exactly the
        // first 20 of the 10,000 characters fit.
        r.screen->nicknameField()->edit()->insert(QString(10'000, u'长'));
        QCOMPARE(r.screen->nicknameField()->edit()->text(), QString(AuthScreen::kMaxNicknameLength, u'长'));
        QVERIFY(runTask(r.screen->submit()).ok());
        QVERIFY(r.h.auth.currentUser());
        // The literal 20 pins the limit itself: changing kMaxNicknameLength alone would pass the
        // check above but fail here.
        QCOMPARE(r.h.auth.currentUser()->displayName.value_or(QString()), QString(20, u'长'));
        QCOMPARE(r.h.lastBody(QStringLiteral("/auth/register")).value(QStringLiteral("displayName")).toString(),
                 QString(20, u'长'));
    }

    // Full-width digits become ASCII before the request; the button then counts down from 60 s to 1 s and
    // reads "获取验证码" again. A ten-digit number warns and starts nothing.
    void codeRequestAndCooldown()
    {
        Rig r;
        consent(r);
        r.screen->setMethod(AuthScreen::LoginMethod::sms);
        QLineEdit* phone = r.screen->phoneField()->edit();
        // setText() sends no key events and no textEdited signal, unlike typeInto(). These ten
        // full-width digits become 1390000123, one short of eleven, so there is a warning and no
        // cooldown.
        phone->setText(QStringLiteral("１３９００００１２３"));
        QVERIFY(runTask(r.screen->sendCode()).ok());
        QCOMPARE(r.bar(), warning(kBadPhone));
        QCOMPARE(phone->text(), QStringLiteral("1390000123"));
        QCOMPARE(r.screen->cooldownSeconds(), 0);

        // The blank and the hyphen are dropped, and 3 + 4 + 4 digits give the eleven that are
        // needed.
        phone->setText(QStringLiteral("１３９ ００００-１２３４"));
        QVERIFY(runTask(r.screen->sendCode()).ok());
        QCOMPARE(phone->text(), QStringLiteral("13900001234"));
        QCOMPARE(r.bar(), (BarSeen{BarIconKind::success, QStringLiteral("验证码已发送，请注意查收短信"), {}}));
        QVERIFY(r.h.smsCode(QStringLiteral("13900001234")).size() == 6);
        QCOMPARE(r.screen->codeButton()->text(), QStringLiteral("60s"));
        QVERIFY(!r.screen->codeButton()->isEnabled());
        // The cooldown follows the manual timers, so a minute passes without real waiting: 60 - 59
        // leaves "1s", and one more second frees the button and leaves no timer pending.
        r.timers.advance(59s);
        QCOMPARE(r.screen->codeButton()->text(), QStringLiteral("1s"));
        r.timers.advance(1s);
        QCOMPARE(r.screen->codeButton()->text(), QStringLiteral("获取验证码"));
        QVERIFY(r.screen->codeButton()->isEnabled());
        QCOMPARE(r.timers.pendingCount(), 0);
        // sendCode() ran twice, but the ten-digit number was stopped on the screen, so one request
        // is right.
        QCOMPARE(r.h.requests(QStringLiteral("/auth/sms/send")).size(), 1);
    }

    // Typed or pasted numbers are normalised as they arrive and cut to eleven digits.
    void phoneFieldNormalizesWhileTyping()
    {
        Rig r;
        r.screen->setMethod(AuthScreen::LoginMethod::sms);
        QLineEdit* phone = r.screen->phoneField()->edit();
        // The plus sign, blank and hyphen go and the full-width digits are converted: 86, 139 and
        // 0000 give 861390000. The country code is kept as ordinary digits.
        typeInto(phone, QStringLiteral("+86 １３９-0000"));
        QCOMPARE(phone->text(), QStringLiteral("861390000"));
        // Of these fifteen digits the first eleven stay; later ones are dropped and do not push
        // out earlier ones.
        typeInto(phone, QStringLiteral("139000012345678"));
        QCOMPARE(phone->text(), QStringLiteral("13900001234"));
        QLineEdit* code = r.screen->codeField()->edit();
        // The letter is dropped first, and the seven digits left are cut to six.
        typeInto(code, QStringLiteral("12a34567"));
        QCOMPARE(code->text(), QStringLiteral("123456"));
    }

    // Service refusals and time-outs show the client's message as it stands, without a retry; any other
    // failure shows the screen's own text with the friendly one and "重试". The fields keep their text.
    void failuresReachTheUser()
    {
        Rig r;
        // The short limit lets the delayed reply of 2 s below run into a time-out after 0.3 s.
        r.h.auth.setRequestTimeout(300ms);
        consent(r);
        r.screen->setMethod(AuthScreen::LoginMethod::sms);
        typeInto(r.screen->phoneField()->edit(), QStringLiteral("13900005555"));
        // No code was requested for this number, so the service refuses the login.
        typeInto(r.screen->codeField()->edit(), QStringLiteral("000000"));
        QVERIFY(runTask(r.screen->submit()).ok());
        const std::optional<BarSeen> refused = r.bar();
        QVERIFY(refused && refused->kind == BarIconKind::error && refused->action.isEmpty());
        // The client's message must stand alone, without the screen's own opening words.
        QVERIFY(!refused->text.contains(QStringLiteral("登录没有成功")));

        r.h.inject(QStringLiteral("/auth/sms/login"), 1, InjectedFault::delayed(2s));
        QVERIFY(runTask(r.screen->submit()).ok());
        QCOMPARE(r.bar(), error(QStringLiteral("网络连接失败，请检查网络后重试")));

        // The status says success, but the body gives no usable user. That is neither a refusal
        // nor a time-out, so it takes the path with the screen's own text and the retry.
        r.h.inject(QStringLiteral("/auth/sms/login"), 2,
                   InjectedFault::reply(200, QByteArrayLiteral(R"({"token":"t","user":{"id":7}})")));
        QVERIFY(runTask(r.screen->submit()).ok());
        const std::optional<BarSeen> generic = r.bar();
        QVERIFY(generic);
        QVERIFY2(generic->text.startsWith(QStringLiteral("登录没有成功，")), qPrintable(generic->text));
        QCOMPARE(generic->action, QStringLiteral("重试"));
        // The count is taken before the click, so exactly one further request proves that the
        // action repeats the login.
        const int attempts = int(r.h.requests(QStringLiteral("/auth/sms/login")).size());
        FeedbackHost::of(r.screen.get())->currentBar()->actionButton()->click();
        QTRY_COMPARE(r.h.requests(QStringLiteral("/auth/sms/login")).size(), attempts + 1);
        // The retry must be over before the form is used again, because switchIntent(), called by
        // fillRegistration(), is ignored while the screen is busy.
        QTRY_VERIFY(!r.screen->busy());
        QCOMPARE(r.screen->phoneField()->edit()->text(), QStringLiteral("13900005555"));
        QCOMPARE(r.screen->codeField()->edit()->text(), QStringLiteral("000000"));
        QVERIFY(!r.h.auth.currentUser());

        fillRegistration(r, QStringLiteral("x@example.com"), QStringLiteral("secret-1"), QStringLiteral("secret-1"));
        // The same unusable reply during registration must be reported in registration's own
        // words.
        r.h.inject(QStringLiteral("/auth/register"), 1,
                   InjectedFault::reply(200, QByteArrayLiteral(R"({"token":"t","user":{"id":7}})")));
        QVERIFY(runTask(r.screen->submit()).ok());
        QVERIFY(r.bar() && r.bar()->text.startsWith(QStringLiteral("注册没有成功，")));
    }

    // While a request is out every control is disabled and the main button spins; then all comes back.
    void busyWhileARequestIsOut()
    {
        Rig r;
        consent(r);
        r.h.fixture.registerAccount(QStringLiteral("busy@example.com"));
        typeInto(r.screen->emailField()->edit(), QStringLiteral("busy@example.com"));
        typeInto(r.screen->passwordField()->edit(), QStringLiteral("secret-1"));
        // The delay keeps the request out while the checks below run, including the second
        // submit().
        r.h.inject(QStringLiteral("/auth/login"), 1, InjectedFault::delayed(300ms));
        r.screen->mainButton()->click();
        // No events are processed between the click and these checks, so the screen has to become
        // busy before click() returns. A later change would leave a gap for a second click.
        QVERIFY(r.screen->busy());
        QVERIFY(r.screen->mainButton()->spinner()->isVisible());
        QVERIFY(r.screen->mainButton()->text().isEmpty());
        // The casts give the list one element type, as the controls are of different classes.
        for (QWidget* control :
             {static_cast<QWidget*>(r.screen->intentChoice()), static_cast<QWidget*>(r.screen->emailField()),
              static_cast<QWidget*>(r.screen->passwordField()), static_cast<QWidget*>(r.screen->consent()),
              static_cast<QWidget*>(r.screen->mainButton()), static_cast<QWidget*>(r.screen->switchButton())})
            QVERIFY(!control->isEnabled());
        // A mode change from code must be ignored too, not only one from the disabled buttons;
        // otherwise the form could change under a running request.
        r.screen->switchIntent(AuthScreen::Intent::registration);
        QCOMPARE(r.screen->intent(), AuthScreen::Intent::login);
        QVERIFY(runTask(r.screen->submit()).ok()); // ignored while busy
        QTRY_VERIFY(!r.screen->busy());
        // Two submissions led to one request, so the second was dropped and not queued.
        QCOMPARE(r.h.requests(QStringLiteral("/auth/login")).size(), 1);
        QVERIFY(r.h.auth.currentUser());
        QVERIFY(r.screen->mainButton()->isEnabled());
        QCOMPARE(r.screen->mainButton()->text(), QStringLiteral("登录"));
    }

    // Enter in the last field of the mode submits.
    void enterSubmitsFromTheLastField()
    {
        Rig r;
        consent(r);
        r.h.fixture.registerAccount(QStringLiteral("enter@example.com"));
        typeInto(r.screen->emailField()->edit(), QStringLiteral("enter@example.com"));
        typeInto(r.screen->passwordField()->edit(), QStringLiteral("secret-1"));
        // In password login the password field is the last one. No button is clicked, so a
        // signed-in user can only come from the key, and the check polls because the login
        // finishes later.
        QTest::keyClick(r.screen->passwordField()->edit(), Qt::Key_Return);
        QTRY_VERIFY(r.h.auth.currentUser());
    }
};

PLINDO_TEST(AuthScreenTest)
#include "tst_auth_screen.moc"
