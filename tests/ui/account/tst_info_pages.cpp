/*
 * Checks the help, about, feedback and share pages that are reached from settings. Three tests
 * sign in through a rig, open settings, click a tile by its title and then inspect whatever page
 * or sheet that produced. The other two build a widget directly, so they show what it holds
 * without a rig or a user. Clicks are followed by settle() or a QTRY wait before results that may
 * need the event loop are read.
 */
#include "../settings/settings_rig.h"
#include "kit/pages/page_bar.h"
#include "kit/sheets/app_sheet.h"
#include "settings/about_screen.h"
#include "settings/feedback_sheet.h"
#include "settings/help_screen.h"
#include "settings/help_topic_tile.h"
#include "settings/legal_document_screen.h"
#include "settings/share_app_sheet.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QLabel>

namespace {

// Returns null when settings does not open, when no tile has the title, or when the page on top is
// not a Page. Callers therefore have to check the pointer before using it.
template <typename Page> Page* openFromSettings(SettingsRig& r, const QString& tileTitle)
{
    SettingsScreen* settings = r.openSettings();
    if (!settings)
        return nullptr;
    SettingsTile* tile = settings->tile(tileTitle);
    if (!tile)
        return nullptr;
    tile->click();
    // The navigator is read only after pending work has run, so a page pushed by the click has had
    // time to arrive.
    settle();
    return qobject_cast<Page*>(r.root->navigator()->top());
}

} // namespace

class InfoPagesTest final : public QObject {
    Q_OBJECT

private slots:
    // Opens help through its tile, checks the closed state of every topic, toggles two topics
    // independently, and then builds a second page to show that the expanded state is not carried
    // over.
    void helpTopicsOpenOnTheirOwnAndStartClosed()
    {
        SettingsRig r;
        r.signIn(QStringLiteral("13800138101"));
        auto* help = openFromSettings<HelpScreen>(r, QStringLiteral("使用帮助"));
        QVERIFY(help);
        QCOMPARE(help->pageBar()->title(), QStringLiteral("使用帮助"));
        // Collecting the titles into a list lets one comparison pin both the set of topics and
        // their order. The fixed indexes used further down rely on that order.
        QStringList titles;
        for (HelpTopicTile* tile : help->tiles()) {
            titles << tile->title();
            QVERIFY(!tile->isExpanded());
            QVERIFY(tile->shownTexts().isEmpty());
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("今日"), QStringLiteral("待办"), QStringLiteral("四象限"),
                                      QStringLiteral("排期"), QStringLiteral("打卡"), QStringLiteral("时光"),
                                      QStringLiteral("灵感"), QStringLiteral("例行")}));
        QVERIFY(!help->findChildren<QLabel*>().isEmpty());
        // The flag stays true once one matching label is visible. The text alone is not enough,
        // because a hidden label could hold it too.
        bool closingShown = false;
        for (QLabel* l : help->findChildren<QLabel*>())
            closingShown = closingShown || (l->text() == HelpScreen::kClosingLine && l->isVisible());
        QVERIFY(closingShown);

        // Without an intro the points come first; with one it leads; several stay open at once.
        HelpTopicTile* today = help->tiles().at(0);
        // Index 2 is 四象限 and index 0 is 今日, as the title comparison above has established.
        HelpTopicTile* quadrants = help->tiles().at(2);
        today->header()->click();
        quadrants->header()->click();
        settle();
        QVERIFY(today->isExpanded() && quadrants->isExpanded());
        QCOMPARE(today->shownTexts().first(), QStringLiteral("顶部「完成 x/y」把今天的事、例行和要打的卡算在一起"));
        QCOMPARE(today->shownTexts().size(), 6);
        QCOMPARE(quadrants->shownTexts().first(), QStringLiteral("把事项拖进对应象限，分清轻重缓急："));
        QCOMPARE(quadrants->shownTexts().at(1), QStringLiteral("重要且紧急 → 马上做"));
        // There is no settle() here, so the expanded state has to change within the click itself.
        // The other topic must stay as it was.
        today->header()->click();
        QVERIFY(!today->isExpanded());
        QVERIFY(quadrants->isExpanded());

        QVERIFY(r.root->navigator()->pop());
        settle();
        // This page is made by the factory and pushed directly, not opened by the tile. Its topics
        // must be closed although one was left open on the page just popped.
        auto* again = qobject_cast<HelpScreen*>(AppPages::help());
        r.root->navigator()->push(again);
        settle();
        for (HelpTopicTile* tile : again->tiles())
            QVERIFY(!tile->isExpanded());
    }

    // Visits both legal documents from the about page, returning to it each time, and ends by
    // opening the feedback sheet.
    void aboutPageOpensItsDocumentsAndFeedback()
    {
        SettingsRig r;
        r.signIn(QStringLiteral("13800138102"));
        auto* about = openFromSettings<AboutScreen>(r, QStringLiteral("关于 Plindo"));
        QVERIFY(about);
        const QStringList texts = about->texts();
        QVERIFY(texts.contains(QStringLiteral("版本 1.18.0")));
        QVERIFY(texts.contains(QStringLiteral("人生只有 Once，每一刻都算数")));
        QVERIFY(texts.contains(AboutScreen::publisherLine()));
        // The expected line above comes from AboutScreen itself, so that check only shows that the
        // page displays it. This one pins how the line ends.
        QVERIFY(AboutScreen::publisherLine().endsWith(QStringLiteral("@example.com")));

        const QList<QPair<QPushButton*, QString>> links = {{about->termsButton(), QStringLiteral("用户服务协议")},
                                                           {about->privacyButton(), QStringLiteral("隐私保护指引")}};
        for (const auto& [button, title] : links) {
            button->click();
            settle();
            auto* document = qobject_cast<LegalDocumentScreen*>(r.root->navigator()->top());
            QVERIFY(document);
            QCOMPARE(document->title(), title);
            // Loading may finish after the push, hence the wait. A load that fails also ends as
            // loaded, so failed() needs its own check.
            QTRY_VERIFY(document->loaded());
            QVERIFY(!document->failed());
            document->pageBar()->backButton()->click();
            settle();
            // The very same page object must be back on top, since the next round and the feedback
            // step click buttons that belong to it.
            QCOMPARE(r.root->navigator()->top(), about);
        }

        about->feedbackButton()->click();
        settle();
        auto* feedback = r.root->findChild<FeedbackSheetBody*>();
        QVERIFY(feedback);
        QVERIFY(feedback->showsCode());
    }

    // Opens the feedback sheet, closes it and then opens the share sheet from the same settings
    // page.
    void settingsOpensBothSheets()
    {
        SettingsRig r;
        r.signIn(QStringLiteral("13800138103"));
        SettingsScreen* settings = r.openSettings();
        QVERIFY(settings);
        settings->tile(QStringLiteral("联系与反馈"))->click();
        settle();
        QVERIFY(r.root->findChild<FeedbackSheetBody*>());
        QVERIFY(r.overlay<AppSheet>());
        r.overlay<AppSheet>()->dismiss();
        // The body may outlive dismiss() for a few event loop turns. Waiting until it is gone
        // means that the share tile is clicked with the first sheet out of the way.
        QTRY_VERIFY(!r.root->findChild<FeedbackSheetBody*>());
        settings->tile(QStringLiteral("分享推荐"))->click();
        settle();
        QVERIFY(r.root->findChild<ShareAppSheetBody*>());
    }

    // Without a signed-in user, an account client or a network the page is complete.
    void aboutPageStandsAlone()
    {
        // The page is never shown, so its texts and title must already be in place when the
        // constructor returns.
        AboutScreen about;
        QVERIFY(about.texts().contains(QStringLiteral("五个入口，覆盖一件事从想到、做完到被记住：")));
        QCOMPARE(about.pageBar()->title(), QStringLiteral("关于"));
    }

    void missingContactCodeShowsTheStandIn()
    {
        // The path names no picture, so the body must fall back to its pending text while the code
        // view keeps its 240 by 280 size.
        FeedbackSheetBody body(QStringLiteral(":/assets/images/none.png"));
        QVERIFY(!body.showsCode());
        QCOMPARE(body.codeView()->text(), FeedbackSheetBody::kCodePending);
        QCOMPARE(body.codeView()->size(), QSize(240, 280));
    }
};

// The moc include has to follow the class: Q_OBJECT is used in a .cpp file here, and the generated
// code needs the full class definition.
PLINDO_TEST(InfoPagesTest)
#include "tst_info_pages.moc"
