/*
 * Saves four pictures of the settings page per theme pack: closed groups, the whole open list, the
 * open page as the window shows it, and the AI dialog. Before that it puts an item in the trash
 * and syncs with a wrong clock, so that the page has something to show. The pictures are saved but
 * not compared.
 */
#include "render_shot.h"
#include "settings/ai_config_dialog.h"
#include "settings_rig.h"
#include "test_registry.h"
#include "theme/theme_pack.h"

#include <QImage>
#include <QLineEdit>
#include <QScrollArea>

namespace {

// The whole scrolling list of the page, taller than the window.
QImage wholePage(SettingsScreen* page)
{
    QWidget* list = page->scrollArea()->widget();
    // The list grows to its full content size first, so the picture includes what lies outside the
    // window.
    list->adjustSize();
    return list->grab().toImage();
}

} // namespace

// The settings page in two theme packs: all groups closed with the clock warning on the account card,
// all groups open, and the AI dialog over the page.
class SettingsRenderTest final : public QObject {
    Q_OBJECT

private slots:
    void pageInTwoPacks_data()
    {
        QTest::addColumn<QString>("packId");
        QTest::addRow("first") << ThemePack::all().first().id;
        QTest::addRow("last") << ThemePack::all().last().id;
    }
    void pageInTwoPacks()
    {
        QFETCH(QString, packId);
        SettingsRig r;
        r.s.state->setThemePack(packId);
        // Puts the client 23 × 60 = 1380 seconds behind the real time, which the sync tile must
        // later report as about 23 minutes.
        r.s.clock.set(DateTime(QDateTime::currentDateTime()).addSecs(-23 * 60));
        r.signIn(QStringLiteral("13900005001"));
        await(r.s.state->addItem(QStringLiteral("要删的")));
        await(r.s.state->deleteItem(r.items().first().id));
        SettingsScreen* page = r.openSettings();
        page->accountSummary()->syncButton()->click();
        QTRY_COMPARE(r.barText(), QStringLiteral("已同步，云端数据是最新的"));
        // Removes the sync message so that it does not cover part of the pictures.
        r.clearBar();
        settle();
        QVERIFY(page->accountSummary()->syncTile()->subtitle().contains(QStringLiteral("相差约 23 分钟")));

        const QImage closed = r.root->grab().toImage();
        QVERIFY(!closed.isNull());
        renderShot::save(closed, QStringLiteral("settings_closed_") + packId);

        for (CollapsibleSettingsGroup* group : page->collapsibleGroups())
            group->setExpanded(true);
        settle();
        const QImage open = wholePage(page);
        // Being taller than the window picture shows that the list was not cut off at the window's
        // edge.
        QVERIFY(open.height() > closed.height());
        renderShot::save(open, QStringLiteral("settings_open_") + packId);
        renderShot::save(r.root->grab().toImage(), QStringLiteral("settings_open_window_") + packId);

        for (CollapsibleSettingsGroup* group : page->collapsibleGroups())
            group->setExpanded(false);
        (void)page->_configAi();
        settle();
        AiConfigDialog* dialog = r.overlay<AiConfigDialog>();
        QVERIFY(dialog);
        dialog->baseUrlField()->setText(QStringLiteral("https://api.deepseek.com/v1"));
        dialog->apiKeyField()->setText(QStringLiteral("sk-1234567890"));
        settle();
        renderShot::save(r.root->grab().toImage(), QStringLiteral("settings_ai_dialog_") + packId);
        // The typed values are there for the picture; the dialog closes without saving them.
        dialog->dismiss();
        settle();
    }
};

PLINDO_TEST(SettingsRenderTest)
#include "tst_settings_render.moc"
