/*
 * Walks one signed-in session through the account and information pages, sheets and dialogs and
 * saves a picture at each stop, once per theme pack. Most stops are only saved for viewing; the
 * assertions mainly guard the navigation and the drawing of the emoji. The stops share one
 * navigator and one window, so each overlay is dismissed and each page popped before the next
 * unrelated stop, and a step added in between must restore the stack in the same way.
 */
#include "../settings/settings_rig.h"
#include "account/account_info_row.h"
#include "account/account_security_screen.h"
#include "account/avatar_picker_sheet.h"
#include "account/phone_change_screen.h"
#include "config/avatar_presets.h"
#include "kit/controls/user_avatar.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/form_dialog.h"
#include "render_shot.h"
#include "settings/about_screen.h"
#include "settings/feedback_sheet.h"
#include "settings/help_screen.h"
#include "settings/help_topic_tile.h"
#include "settings/legal_document_screen.h"
#include "settings/share_app_sheet.h"
#include "test_registry.h"
#include "theme/theme_pack.h"

#include <QImage>
#include <QScrollArea>
#include <QSet>

namespace {

// Grabs the scrolled content instead of the viewport, so the picture also holds what lies below
// the visible part. adjustSize() resizes the live widget, so take the window picture first if both
// are wanted.
QImage wholePage(ScrollPage* page)
{
    QWidget* list = page->scrollArea()->widget();
    list->adjustSize();
    return list->grab().toImage();
}

// How many distinct colours the picture holds: a drawn emoji has many, a missing glyph box a few.
int colourCount(const QImage& image)
{
    // The set drops repeated pixel values, so its size is the number of distinct colours. An empty
    // image never enters the loops and gives 0.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

// Every page and sheet of the account and information area, in two theme packs.
class AccountRenderTest final : public QObject {
    Q_OBJECT

private slots:
    // Takes the two ends of the pack list, which must not be empty. With a single pack both rows
    // would test the same one.
    void pagesInTwoPacks_data()
    {
        QTest::addColumn<QString>("packId");
        QTest::addRow("first") << ThemePack::all().first().id;
        QTest::addRow("last") << ThemePack::all().last().id;
    }
    void pagesInTwoPacks()
    {
        QFETCH(QString, packId);
        SettingsRig r;
        r.s.state->setThemePack(packId);
        // The name and the avatar are set before any page opens, so the pictures show a filled-in
        // profile instead of the defaults.
        r.signIn(QStringLiteral("13900005024"));
        QVERIFY(outcomeOf(r.h.auth.updateDisplayName(QStringLiteral("林小满"))).ok());
        QVERIFY(outcomeOf(r.h.auth.updateAvatar(AvatarPresets::all().at(2).id)).ok());
        settle();
        // Settles before grabbing so that pending layout and events are done, and takes the whole
        // root so that open overlays are in the picture. The pack id in the file name keeps the
        // second row from overwriting the first.
        const auto grabWindow = [&r](const QString& name) {
            settle();
            const QImage shot = r.root->grab().toImage();
            renderShot::save(shot, name + u'_' + r.s.state->themePackId());
            return shot;
        };

        SettingsScreen* settings = r.openSettings();
        QVERIFY(settings);
        grabWindow(QStringLiteral("account_settings_card"));

        auto* security = new AccountSecurityScreen(r.h.auth, &r.timers);
        r.root->navigator()->push(security);
        settle();
        grabWindow(QStringLiteral("account_security"));
        // The preset's emoji is drawn in colour.
        QVERIFY(colourCount(security->avatar()->grab().toImage()) > 20);

        security->avatarRow()->actionButton()->click();
        grabWindow(QStringLiteral("account_avatar_sheet"));
        // The sheet has to be gone before the next button opens a dialog, or both would be in the
        // next picture.
        r.overlay<AppSheet>()->dismiss();
        settle();
        security->nicknameRow()->actionButton()->click();
        grabWindow(QStringLiteral("account_nickname_dialog"));
        r.overlay<FormDialog>()->dismiss();
        settle();
        security->emailRow()->actionButton()->click();
        grabWindow(QStringLiteral("account_email_dialog"));
        r.overlay<FormDialog>()->dismiss();
        settle();
        security->phoneRow()->actionButton()->click();
        settle();
        QVERIFY(qobject_cast<PhoneChangeScreen*>(r.root->navigator()->top()));
        grabWindow(QStringLiteral("account_phone_change"));
        // Two pops: the phone page lies on top of the security page, and both must go before the
        // help page is pushed.
        r.root->navigator()->pop();
        r.root->navigator()->pop();
        settle();

        auto* help = qobject_cast<HelpScreen*>(AppPages::help());
        r.root->navigator()->push(help);
        // Opening the first and third tiles puts expanded and, between them, collapsed tiles in
        // one picture; the page needs at least three.
        help->tiles().at(0)->setExpanded(true);
        help->tiles().at(2)->setExpanded(true);
        grabWindow(QStringLiteral("info_help"));
        // This picture bypasses grabWindow, so the pack id is added by hand.
        renderShot::save(wholePage(help), QStringLiteral("info_help_whole_") + packId);
        r.root->navigator()->pop();

        auto* about = qobject_cast<AboutScreen*>(AppPages::about());
        r.root->navigator()->push(about);
        grabWindow(QStringLiteral("info_about"));
        renderShot::save(wholePage(about), QStringLiteral("info_about_whole_") + packId);
        about->privacyButton()->click();
        settle();
        auto* legal = qobject_cast<LegalDocumentScreen*>(r.root->navigator()->top());
        QVERIFY(legal);
        // The document text arrives after the page opens; without this wait the picture could show
        // an unfinished page.
        QTRY_VERIFY(legal->loaded());
        grabWindow(QStringLiteral("info_legal"));
        r.root->navigator()->pop();
        about->feedbackButton()->click();
        grabWindow(QStringLiteral("info_feedback_sheet"));
        r.overlay<AppSheet>()->dismiss();
        settle();
        (void)showShareAppSheet(about);
        const QImage share = grabWindow(QStringLiteral("info_share_sheet"));
        QVERIFY(!share.isNull());
        r.overlay<AppSheet>()->dismiss();
        settle();
    }
};

PLINDO_TEST(AccountRenderTest)
#include "tst_account_render.moc"
