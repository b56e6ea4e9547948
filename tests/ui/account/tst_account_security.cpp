/*
 * Exercises the account security page from its rows down to the requests they cause: avatar,
 * nickname, e-mail, phone and sign-out. SecurityRig signs in and opens the page; a test then
 * clicks a row's button, finds the sheet, dialog or page that appears, fills it in and compares
 * the bar, the row's subtitle and the request log. Many checks are about requests that must not
 * happen, so counts are read after the setup and compared later. The image picker is replaced
 * through a global setter and has to be put back when the rig goes.
 */
#include "../settings/settings_rig.h"
#include "account/account_info_row.h"
#include "account/account_security_screen.h"
#include "account/auth_form_widgets.h"
#include "account/avatar_picker_sheet.h"
#include "account/image_picker.h"
#include "account/phone_bind_screen.h"
#include "account/phone_change_screen.h"
#include "config/avatar_presets.h"
#include "kit/controls/user_avatar.h"
#include "kit/pages/page_bar.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/form_dialog.h"
#include "test_registry.h"
#include "utils/app_exception.h"

#include <QBuffer>
#include <QToolButton>
#include <QLineEdit>

namespace {

// The number the rig signs in with. The phone change test also types it as the new number to
// provoke the refusal of an unchanged phone.
const QString kPhone = QStringLiteral("13800138201");

// A test's answer in place of the file dialog.
class PickFailure final : public AppException {
public:
    using AppException::AppException;
    const char* kindName() const noexcept override { return "PickFailure"; }
};

// Builds a file of exactly the given size of which only the first four bytes imitate a JPEG; the
// rest is filler, so it suits size checks but not decoding. A size below 4 still gives four bytes.
QByteArray jpegOfSize(qsizetype size)
{
    QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}

struct SecurityRig : SettingsRig {
    // A guarded pointer, because signing out can make the navigator delete the page while a test
    // still holds the rig.
    QPointer<AccountSecurityScreen> page;

    // The base rig is complete before this body runs, so the sign-in comes first and the page is
    // created with a user present.
    SecurityRig()
    {
        signIn(kPhone);
        page = new AccountSecurityScreen(h.auth, &timers);
        root->navigator()->push(page);
        settle();
    }
    // The picker outlives the rig, so a test's lambda would otherwise answer in later tests. Doing
    // it in the destructor also covers a failed QVERIFY, which returns early from the test.
    ~SecurityRig() { setImagePicker(nullptr); }
    SecurityRig(const SecurityRig&) = delete;
    SecurityRig& operator=(const SecurityRig&) = delete;

    // Gives null when no sheet came up, so check the result before using it when the opening
    // itself is under test.
    AvatarPickerBody* openAvatarSheet()
    {
        page->avatarRow()->actionButton()->click();
        settle();
        return root->findChild<AvatarPickerBody*>();
    }
    FormDialog* dialog(const QString& name) const { return root->findChild<FormDialog*>(name); }
    // Counts all profile requests so far, including those made while preparing the account;
    // compare it with an earlier reading, not with a fixed number.
    int profileRequests() { return int(h.requests(QStringLiteral("/me/profile")).size()); }
};

void typeText(QLineEdit* edit, const QString& text)
{
    // setText replaces the old content at once and does not emit textEdited, unlike real key
    // presses.
    edit->setText(text);
}

} // namespace

class AccountSecurityTest final : public QObject {
    Q_OBJECT

private slots:
    void rowsFollowTheUserAndSignOut()
    {
        SecurityRig r;
        QCOMPARE(r.page->pageBar()->title(), QStringLiteral("账号与安全"));
        QCOMPARE(r.page->avatarRow()->subtitle(), QStringLiteral("默认（昵称首字）"));
        QCOMPARE(r.page->nicknameRow()->subtitle(), QStringLiteral("未设置"));
        QCOMPARE(r.page->phoneRow()->subtitle(), kPhone);
        QCOMPARE(r.page->phoneRow()->actionButton()->text(), QStringLiteral("换绑"));
        QCOMPARE(r.page->emailRow()->subtitle(), QStringLiteral("未绑定"));
        QCOMPARE(r.page->emailRow()->actionButton()->text(), QStringLiteral("加绑"));
        QCOMPARE(r.page->avatar()->radius(), 20.0);

        QVERIFY(outcomeOf(r.h.auth.signOut()).ok());
        settle();
        // The gate takes the stack back to its first page; the page itself shows the signed-out text first.
        QVERIFY(!r.page || r.page->signedOutLabel()->isVisibleTo(r.page));
    }

    void signedOutWhileOpenShowsOnlyTheNotice()
    {
        SettingsRig r;
        r.signIn(kPhone);
        // The page stands on its own here, outside the navigator, so signing out cannot remove it
        // and its notice can be examined.
        AccountSecurityScreen page(r.h.auth, &r.timers);
        // isVisible() is false for any child of a window that is not shown, so without this call
        // the first check would pass for the wrong reason and the later one would fail.
        page.show();
        QVERIFY(!page.signedOutLabel()->isVisible());
        QVERIFY(outcomeOf(r.h.auth.signOut()).ok());
        QVERIFY(page.signedOutLabel()->isVisible());
        QCOMPARE(page.signedOutLabel()->text(), QStringLiteral("未登录"));
        QVERIFY(!page.avatarRow()->isVisible());
    }

    // A preset, then back to the default; saving an untouched choice sends nothing.
    void presetAndDefaultAvatar()
    {
        SecurityRig r;
        AvatarPickerBody* sheet = r.openAvatarSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->tiles().size(), 24);
        // The title sits as far from the sheet's rounded top as the other editor sheets' titles do.
        auto* sheetFrame = r.root->findChild<AppSheet*>();
        auto* title = sheet->findChild<QLabel*>(QStringLiteral("avatarPickerTitle"));
        QVERIFY(sheetFrame && title);
        QCOMPARE(title->text(), QStringLiteral("选择头像"));
        QCOMPARE(title->mapTo(sheetFrame->panel(), QPoint(0, 0)).y(), 20);
        QCOMPARE(sheet->tiles().at(0)->label(), QStringLiteral("上传图片"));
        // Tile 0 uploads, tile 1 is the default and the presets follow from tile 2, so a new
        // account starts with tile 1 selected.
        QVERIFY(sheet->tiles().at(1)->selected());
        const int before = r.profileRequests();
        sheet->saveButton()->click();
        settle();
        // Saving the unchanged choice still closes the sheet, but the request count stays as it
        // was.
        QVERIFY(!r.root->findChild<AvatarPickerBody*>());
        QCOMPARE(r.profileRequests(), before);

        // Preset 4 is tile 6, because two tiles come before the presets.
        const AvatarPreset preset = AvatarPresets::all().at(4);
        sheet = r.openAvatarSheet();
        sheet->tiles().at(6)->click();
        QVERIFY(sheet->tiles().at(6)->selected());
        QVERIFY(!sheet->tiles().at(1)->selected());
        // A click on a preset only moves the selection; the request waits for the save button.
        QCOMPARE(r.profileRequests(), before);
        sheet->saveButton()->click();
        QTRY_VERIFY(!r.root->findChild<AvatarPickerBody*>());
        QCOMPARE(r.barText(), QStringLiteral("头像已更新"));
        QCOMPARE(r.h.lastBody(QStringLiteral("/me/profile")).value(QStringLiteral("avatar")).toString(), preset.id);
        QCOMPARE(r.page->avatarRow()->subtitle(), preset.label);
        QCOMPARE(r.page->avatar()->look().content, preset.emoji);

        sheet = r.openAvatarSheet();
        // The reopened sheet takes its selection from the saved avatar, so the preset's tile is
        // marked without a click.
        QVERIFY(sheet->tiles().at(6)->selected());
        sheet->tiles().at(1)->click();
        sheet->saveButton()->click();
        QTRY_VERIFY(!r.root->findChild<AvatarPickerBody*>());
        // The default has no id of its own: the avatar value reads as an empty string, and the row
        // goes back to its default text.
        QCOMPARE(r.h.lastBody(QStringLiteral("/me/profile")).value(QStringLiteral("avatar")).toString(), QString());
        QCOMPARE(r.page->avatarRow()->subtitle(), QStringLiteral("默认（昵称首字）"));
        QVERIFY(!r.page->avatar()->look().emoji);
    }

    // The limit is inclusive: 2 * 1024 * 1024 = 2097152 bytes are sent, 2097153 are refused.
    void uploadedPictureSizeLimit_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("sent");
        QTest::addRow("exactly 2 MiB") << qsizetype(2 * 1024 * 1024) << true;
        QTest::addRow("one byte more") << qsizetype(2 * 1024 * 1024 + 1) << false;
    }
    void uploadedPictureSizeLimit()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, sent);
        SecurityRig r;
        // The size is captured by value and the coroutine returns without suspending, so the click
        // gets its picture with no file dialog.
        setImagePicker([size](QWidget*) -> QCoro::Task<std::optional<PickedImage>> {
            co_return PickedImage{jpegOfSize(size), QStringLiteral("me.jpg")};
        });
        AvatarPickerBody* sheet = r.openAvatarSheet();
        // Picking a picture uploads it straight away; unlike the presets it needs no click on the
        // save button.
        sheet->tiles().at(0)->click();
        if (sent) {
            QTRY_VERIFY(!r.root->findChild<AvatarPickerBody*>());
            QCOMPARE(r.barText(), QStringLiteral("头像已更新"));
            QCOMPARE(r.page->avatarRow()->subtitle(), QStringLiteral("自定义图片"));
            QVERIFY(!r.page->avatar()->person().avatarUrl.value_or(QString()).isEmpty());
            // With a picture the first cell offers another one and shows the current avatar.
            sheet = r.openAvatarSheet();
            QCOMPARE(sheet->tiles().at(0)->label(), QStringLiteral("换一张"));
            QVERIFY(sheet->tiles().at(0)->selected());
        } else {
            settle();
            QCOMPARE(r.barText(), QStringLiteral("图片超过 2MB，请换一张小一点的"));
            // After a refusal the sheet stays open, so another picture can be chosen at once.
            QVERIFY(r.root->findChild<AvatarPickerBody*>());
            QCOMPARE(r.page->avatarRow()->subtitle(), QStringLiteral("默认（昵称首字）"));
        }
        // The size is checked before the upload, so the refused file must leave no trace in the
        // request log.
        QCOMPARE(r.h.requests(QStringLiteral("/me/avatar")).size(), sent ? 1 : 0);
    }

    void pickerFailureAndCancel()
    {
        SecurityRig r;
        // The co_return after the throw makes this lambda a coroutine. The exception is therefore
        // kept in the task and appears when the task is awaited, not when the picker is called.
        setImagePicker([](QWidget*) -> QCoro::Task<std::optional<PickedImage>> {
            throw PickFailure(QStringLiteral("这张图片打不开"));
            co_return std::nullopt;
        });
        AvatarPickerBody* sheet = r.openAvatarSheet();
        sheet->tiles().at(0)->click();
        settle();
        // The bar text is a fixed lead-in followed by the exception's own message.
        QCOMPARE(r.barText(), QStringLiteral("无法打开相册，这张图片打不开"));
        // The old message is cleared so that the empty bar below proves that cancelling is silent.
        r.clearBar();
        setImagePicker([](QWidget*) -> QCoro::Task<std::optional<PickedImage>> { co_return std::nullopt; });
        sheet->tiles().at(0)->click();
        settle();
        QCOMPARE(r.barText(), QString());
        QVERIFY(r.root->findChild<AvatarPickerBody*>());
        QVERIFY(r.h.requests(QStringLiteral("/me/avatar")).isEmpty());
    }

    // An unreadable file never reaches the service: the picker refuses it with its own message.
    void unreadablePictureIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(AppException, scaledJpeg(QByteArray("not a picture"), QSize(1024, 1024), 88));
        // The picture is twice as wide as high. Fitting 3000 x 1500 into 1024 x 1024 is limited by
        // the width, and keeping the proportions gives a height of 1500 * 1024 / 3000 = 512.
        QImage big(3000, 1500, QImage::Format_RGB32);
        big.fill(Qt::red);
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        big.save(&out, "PNG");
        // Reading the result back as JPEG checks that the PNG input was encoded anew and not just
        // passed through.
        const QImage scaled = QImage::fromData(scaledJpeg(png, QSize(1024, 1024), 88), "JPEG");
        QCOMPARE(scaled.size(), QSize(1024, 512));
    }

    void nickname()
    {
        SecurityRig r;
        QVERIFY(outcomeOf(r.h.auth.updateDisplayName(QStringLiteral("小林"))).ok());
        settle();
        QCOMPARE(r.page->nicknameRow()->subtitle(), QStringLiteral("小林"));
        // Read after the name was set above, so that this request is not counted against the
        // dialog.
        const int before = r.profileRequests();

        r.page->nicknameRow()->actionButton()->click();
        settle();
        FormDialog* dialog = r.dialog(QStringLiteral("nicknameDialog"));
        QVERIFY(dialog);
        auto* edit = dialog->panel()->findChild<QLineEdit*>();
        QCOMPARE(edit->text(), QStringLiteral("小林"));
        QCOMPARE(edit->maxLength(), 20);
        QPushButton* save = dialog->buttons().at(1);

        // Three blanks trim to nothing, so the name is refused and the dialog stays open for
        // another try.
        typeText(edit, QStringLiteral("   "));
        save->click();
        settle();
        QCOMPARE(r.barText(), QStringLiteral("昵称不能为空"));
        QVERIFY(r.dialog(QStringLiteral("nicknameDialog")));

        // Trimmed, this equals the current name, so the dialog closes as if saved but sends
        // nothing.
        typeText(edit, QStringLiteral("  小林 "));
        save->click();
        settle();
        QVERIFY(!r.dialog(QStringLiteral("nicknameDialog")));
        QCOMPARE(r.profileRequests(), before);

        r.page->nicknameRow()->actionButton()->click();
        settle();
        // The dialog is looked up again because the earlier edit and save pointers belong to the
        // one that has closed.
        dialog = r.dialog(QStringLiteral("nicknameDialog"));
        typeText(dialog->panel()->findChild<QLineEdit*>(), QStringLiteral(" 阿林 "));
        dialog->buttons().at(1)->click();
        QTRY_VERIFY(!r.dialog(QStringLiteral("nicknameDialog")));
        QCOMPARE(r.barText(), QStringLiteral("昵称已更新"));
        QCOMPARE(r.page->nicknameRow()->subtitle(), QStringLiteral("阿林"));
        // Of the three attempts, blank, unchanged and new, only the last one may reach the
        // service.
        QCOMPARE(r.profileRequests(), before + 1);
    }

    // The first row breaks both rules and expects the e-mail message, which fixes the order of the
    // checks. Five characters are one too few for a password. In the last row the address is
    // trimmed but the six blanks count as a password; its empty warning marks the case that must
    // succeed.
    void bindEmail_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("warning");
        QTest::addRow("no at sign, short password") << QStringLiteral("lin.example.com") << QStringLiteral("1")
                                                     << QStringLiteral("邮箱格式看起来不太对，请检查一下");
        QTest::addRow("blank e-mail") << QStringLiteral("  ") << QStringLiteral("secret-1")
                                      << QStringLiteral("邮箱格式看起来不太对，请检查一下");
        QTest::addRow("five characters") << QStringLiteral("lin@example.com") << QStringLiteral("12345")
                                         << QStringLiteral("密码需要至少 6 位，再补几位吧");
        QTest::addRow("six blanks are sent") << QStringLiteral(" lin@example.com ") << QStringLiteral("      ")
                                             << QString();
    }
    void bindEmail()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, warning);
        SecurityRig r;
        r.page->emailRow()->actionButton()->click();
        settle();
        FormDialog* dialog = r.dialog(QStringLiteral("bindEmailDialog"));
        QVERIFY(dialog);
        // The fields are told apart by their order in the widget tree, e-mail first and password
        // second. The count and the echo mode below guard that assumption when the dialog changes.
        const QList<QLineEdit*> edits = dialog->panel()->findChildren<QLineEdit*>();
        QCOMPARE(edits.size(), 2);
        typeText(edits.at(0), email);
        typeText(edits.at(1), password);
        QCOMPARE(edits.at(1)->echoMode(), QLineEdit::Password);
        dialog->buttons().at(1)->click();
        if (!warning.isEmpty()) {
            settle();
            QCOMPARE(r.barText(), warning);
            QVERIFY(r.dialog(QStringLiteral("bindEmailDialog")));
            // A warning from the local checks must come without a request, and the dialog stays
            // open with what was typed.
            QVERIFY(r.h.requests(QStringLiteral("/auth/identity/bind")).isEmpty());
            return;
        }
        QTRY_VERIFY(!r.dialog(QStringLiteral("bindEmailDialog")));
        QCOMPARE(r.barText(), QStringLiteral("邮箱已绑定，之后可用邮箱登录"));
        const QJsonObject sent = r.h.lastBody(QStringLiteral("/auth/identity/bind"));
        // The password must arrive exactly as typed, blanks included, while the row below shows
        // the address without its outer blanks.
        QCOMPARE(sent.value(QStringLiteral("password")).toString(), password);
        QCOMPARE(r.page->emailRow()->subtitle(), QStringLiteral("lin@example.com"));
        // A bound e-mail cannot be changed here.
        QVERIFY(r.page->emailRow()->actionButton()->isHidden());
    }

    // Both codes as the service sent them; the page closes with success and the security page says so.
    void changePhoneWithBothCodes()
    {
        SecurityRig r;
        const QString newPhone = QStringLiteral("13900139202");
        r.page->phoneRow()->actionButton()->click();
        settle();
        auto* change = qobject_cast<PhoneChangeScreen*>(r.root->navigator()->top());
        QVERIFY(change);
        QCOMPARE(change->pageBar()->title(), QStringLiteral("换绑手机号"));

        change->oldCodeButton()->click();
        // The two code buttons cool down separately: the first one is now locked at 60 seconds
        // while the other can still be used.
        QTRY_COMPARE(change->firstCooldown(), 60);
        QVERIFY(!change->oldCodeButton()->isEnabled());
        QCOMPARE(change->oldCodeButton()->text(), QStringLiteral("60s"));
        QVERIFY(change->newCodeButton()->isEnabled());
        QCOMPARE(r.barText(), QStringLiteral("验证码已发送，请注意查收短信"));

        // The current number as the new one is refused before a code is requested, which is why
        // the second cool-down is still 0.
        typeText(change->newPhoneField()->edit(), kPhone);
        change->newCodeButton()->click();
        settle();
        QCOMPARE(r.barText(), QStringLiteral("新手机号和当前绑定的相同，不需要换绑"));
        QCOMPARE(change->secondCooldown(), 0);
        typeText(change->newPhoneField()->edit(), newPhone);
        change->newCodeButton()->click();
        QTRY_COMPARE(change->secondCooldown(), 60);

        // The harness keeps codes by phone number, so each field gets the code sent to its own
        // number; mixing them up would test a refusal instead.
        typeText(change->oldCodeField()->edit(), r.h.smsCode(kPhone));
        typeText(change->newCodeField()->edit(), r.h.smsCode(newPhone));
        // The page is deleted once the change succeeds. The guard turns null at that moment, and
        // the raw pointer must not be used after the click.
        QPointer<PhoneChangeScreen> guard(change);
        change->confirmButton()->click();
        QTRY_VERIFY(!guard);
        settle();
        // The stack is back on the same security page, which has to show the new number without
        // being reopened.
        QCOMPARE(r.root->navigator()->top(), r.page.data());
        QCOMPARE(r.barText(), QStringLiteral("手机号已换绑，下次请用新号码登录"));
        QCOMPARE(r.page->phoneRow()->subtitle(), newPhone);
        QCOMPARE(r.h.auth.currentUser()->phone, newPhone);
    }

    // Without a phone the row offers the binding page, which binds and closes itself.
    void bindPhoneFromTheRow()
    {
        // The parts are put together by hand because SecurityRig signs in with a phone number, and
        // this test needs an account that has only an e-mail address.
        AuthHarness h;
        ManualTimerSource timers;
        h.fixture.registerAccount(QStringLiteral("mail@example.com"));
        QVERIFY(outcomeOf(h.auth.signIn(QStringLiteral("mail@example.com"), QStringLiteral("secret-1"))).ok());
        auto* page = new AccountSecurityScreen(h.auth, &timers);
        AppNavigator navigator(new QWidget);
        navigator.resize(800, 800);
        navigator.show();
        navigator.push(page);
        settle();
        QCOMPARE(page->phoneRow()->subtitle(), QStringLiteral("未绑定"));
        QCOMPARE(page->phoneRow()->actionButton()->text(), QStringLiteral("去绑定"));
        QCOMPARE(page->emailRow()->subtitle(), QStringLiteral("mail@example.com"));
        page->phoneRow()->actionButton()->click();
        settle();
        QWidget* bindPage = navigator.top();
        QCOMPARE(bindPage->objectName(), QStringLiteral("phone_bind"));
        // The binding screen sits inside the page that was pushed, so it has to be searched for
        // below the navigator's top widget.
        auto* screen = bindPage->findChild<PhoneBindScreen*>();
        const QString phone = QStringLiteral("13800138209");
        screen->phoneField()->edit()->setText(phone);
        screen->codeButton()->click();
        // The code can be on record before the screen has finished its request, so the busy flag
        // is waited for as well before the form is submitted.
        QTRY_VERIFY(!h.smsCode(phone).isEmpty());
        QTRY_VERIFY(!screen->busy());
        screen->codeField()->edit()->setText(h.smsCode(phone));
        screen->mainButton()->click();
        // Nothing in the test pops the binding page; finding the security page on top again shows
        // that it closed itself.
        QTRY_COMPARE(navigator.top(), page);
        QCOMPARE(page->phoneRow()->subtitle(), phone);
        QCOMPARE(page->phoneRow()->actionButton()->text(), QStringLiteral("换绑"));
    }
};

PLINDO_TEST(AccountSecurityTest)
#include "tst_account_security.moc"
