/*
 * Tests the settings page from the outside: a slot taps tiles, switches or dialog buttons and
 * compares the subtitles, the feedback bar, the state and the stored data. Slots that need the
 * page build their own rig, so nothing carries over between them. The trash and AI subtitles are
 * also checked directly through static functions, with one data row per wording. The update check
 * replaces a process-wide hook and has to put it back at the end.
 */
#include "accessible_names.h"
#include "account/auth_form_widgets.h"
#include "kit/controls/app_switch.h"
#include "kit/pages/page_bar.h"
#include "kit/sheets/app_sheet.h"
#include "settings/ai_config_dialog.h"
#include "settings/settings_seams.h"
#include "settings/settings_tiles.h"
#include "settings_rig.h"
#include "test_registry.h"
#include "theme/theme_pack.h"
#include "utils/app_lifecycle.h"

#include <QAccessible>
#include <QCoroTimer>

#include <QLineEdit>

class SettingsPageTest final : public QObject {
    Q_OBJECT

private slots:
    // Every group is closed when the page opens; the data summary and the trash tile follow the trash.
    void groupsAndLiveSummaries()
    {
        SettingsRig r;
        r.signIn(QStringLiteral("13900004001"));
        SettingsScreen* page = r.openSettings();
        QVERIFY(page);
        QCOMPARE(page->pageBar()->title(), QStringLiteral("设置"));
        QStringList titles;
        for (CollapsibleSettingsGroup* group : page->collapsibleGroups()) {
            QVERIFY(!group->isExpanded());
            titles << group->title();
        }
        QCOMPARE(titles, (QStringList{"偏好", "打卡", "数据", "关于", "账号操作"}));
        QCOMPARE(page->aboutGroup()->summary(), QStringLiteral("使用帮助 · 版本 1.18.0 · 更新 · 反馈"));
        QCOMPARE(page->checkinGroup()->tiles().size(), 6);
        QCOMPARE(page->dataGroup()->summary(), QStringLiteral("回收站 · 备份导出 / 导入"));
        QCOMPARE(page->tile(QStringLiteral("回收站"))->subtitle(), QStringLiteral("空 · 自动清理：从不"));

        page->dataGroup()->header()->click();
        QVERIFY(page->dataGroup()->isExpanded());
        // Deleting moves the item to the trash while the page stays open, so the group summary and
        // the tile must both update in place. The summary leaves the count out for an empty trash
        // and shows "1 条" after one deletion.
        const Item item = await(r.s.state->addItem(QStringLiteral("要删的")));
        await(r.s.state->deleteItem(item.id));
        QCOMPARE(page->dataGroup()->summary(), QStringLiteral("回收站 1 条 · 备份导出 / 导入"));
        QCOMPARE(page->tile(QStringLiteral("回收站"))->subtitle(), QStringLiteral("1 条 · 自动清理：从不"));

        page->tile(QStringLiteral("回收站"))->click();
        settle();
        QCOMPARE(r.root->navigator()->top()->objectName(), QStringLiteral("trash"));
    }

    // Screen readers name every tile by its title (its subtitle as the description), every group header and
    // every switch by its tile, with each group open.
    void everyControlIsNamed()
    {
        SettingsRig r;
        r.signIn(QStringLiteral("13900004002"));
        SettingsScreen* page = r.openSettings();
        for (CollapsibleSettingsGroup* group : page->collapsibleGroups()) {
            QCOMPARE(group->header()->accessibleName(), group->title());
            group->setExpanded(true);
        }
        // Tapped before the scan, so that controls this tap may add to the page are checked for
        // names too.
        page->tile(QStringLiteral("通过剪贴板备份"))->click();
        settle();
        const QStringList unnamed = accessibleNames::unnamedControls(page);
        // The message lists the unnamed controls, so a failure shows which ones need a name.
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));

        const QStringList titles{"账号与安全", "云端同步", "回收站", "导出备份", "导入备份", "通过剪贴板备份",
                                 "主题风格", "汇总时间", "提醒自检", "专注计时", "AI 拆解"};
        for (const QString& title : titles) {
            SettingsTile* tile = page->tile(title);
            // Stops on a missing tile before its accessible interface is used, and names the title
            // that was not found.
            QVERIFY2(tile, qPrintable(title));
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(tile);
            QCOMPARE(read->text(QAccessible::Name), title);
            QCOMPARE(read->text(QAccessible::Description), tile->subtitle());
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(page->digestSwitch())->text(QAccessible::Name),
                 QStringLiteral("每日待办汇总"));
        QStringList switches;
        for (QWidget* tile : page->checkinGroup()->tiles()) {
            // Of the six tiles, three end in a switch. The two pickers and the day-start tile drop
            // out at one of these checks, because they have no trailing widget or one of another
            // type.
            if (auto* settingsTile = qobject_cast<SettingsTile*>(tile); settingsTile && settingsTile->trailing()) {
                if (auto* toggle = qobject_cast<AppSwitch*>(settingsTile->trailing()))
                    switches << QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name);
            }
        }
        QCOMPARE(switches, (QStringList{"底部「打卡」入口", "打卡时震动", "「今天已完成」默认收起"}));
        // A subtitle that changes is read as it now is.
        SettingsTile* trash = page->tile(QStringLiteral("回收站"));
        // The inner await finishes the add first, because the delete needs the new item's id.
        await(r.s.state->deleteItem(await(r.s.state->addItem(QStringLiteral("要删的"))).id));
        QCOMPARE(QAccessible::queryAccessibleInterface(trash)->text(QAccessible::Description),
                 QStringLiteral("1 条 · 自动清理：从不"));
    }

    // A days value of 0 stands for no period and is passed on as nullopt. The periods 30 and 90
    // are worded in days, but 365 becomes "1 年".
    void trashSubtitle_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected");
        QTest::addRow("empty, never") << 0 << 0 << "空 · 自动清理：从不";
        QTest::addRow("three, a year") << 3 << 365 << "3 条 · 自动清理：1 年";
        QTest::addRow("one, 30 days") << 1 << 30 << "1 条 · 自动清理：30 天";
        QTest::addRow("90 days") << 2 << 90 << "2 条 · 自动清理：90 天";
        // 7 is not one of the periods with a wording, so the text falls back to "从不" rather than
        // showing the number.
        QTest::addRow("unknown period") << 2 << 7 << "2 条 · 自动清理：从不";
    }
    void trashSubtitle()
    {
        QFETCH(int, entries);
        QFETCH(int, days);
        QFETCH(QString, expected);
        QCOMPARE(TrashEntryTile::subtitleFor(entries, days ? std::optional(days) : std::nullopt), expected);
    }

    // Preferences are stored at once through the state; the digest time is inert while the digest is off.
    void preferencesStoreAtOnce()
    {
        SettingsRig r;
        // An id that matches no pack must not leave the tile blank: it shows the name of the first
        // pack.
        r.s.state->setThemePack(QStringLiteral("no-such-pack"));
        SettingsScreen* page = r.openSettings();
        page->preferencesGroup()->setExpanded(true);
        settle();
        QCOMPARE(page->tile(QStringLiteral("主题风格"))->subtitle(), ThemePack::all().first().name);

        page->themeModeTile()->choice()->button(2)->click();
        QCOMPARE(r.s.state->themeMode(), ThemeMode::dark);
        // Read back from storage without any wait, which proves that the choice was written during
        // the click itself.
        QCOMPARE(r.s.storage->loadThemeMode(), ThemeMode::dark);

        SettingsTile* time = page->tile(QStringLiteral("汇总时间"));
        QCOMPARE(time->subtitle(), QStringLiteral("08:00"));
        page->digestSwitch()->click();
        QCOMPARE(r.s.state->digestEnabled(), false);
        QVERIFY(!time->isEnabled());
        // Switching the digest off disables the tile but keeps its time visible.
        QCOMPARE(time->subtitle(), QStringLiteral("08:00"));
        // Sends a real mouse click to the disabled tile, which must not open the time sheet.
        QTest::mouseClick(time, Qt::LeftButton);
        settle();
        QVERIFY(!r.overlay<AppSheet>());
        // Tapping the row has to turn the digest on just as its switch turned it off.
        page->tile(QStringLiteral("每日待办汇总"))->click();
        QCOMPARE(r.s.state->digestEnabled(), true);
        QVERIFY(time->isEnabled());
        time->click();
        settle();
        QVERIFY(r.overlay<AppSheet>());
        r.overlay<AppSheet>()->dismiss();
        settle();
        // Dismissing the sheet keeps the old time.
        QCOMPARE(r.s.state->digestTime(), QTime(8, 0));
        QVERIFY(!r.bar());
    }

    // The key alone decides whether the feature counts as set up; the model only changes the name
    // shown. With a key and no model the text names gpt-4o-mini, and a key of nothing but spaces
    // counts as missing even beside a model.
    void aiSubtitle_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("expected");
        QTest::addRow("key, no model") << "sk-1"
                                       << ""
                                       << "已启用 · gpt-4o-mini";
        QTest::addRow("key and model") << "sk-1"
                                       << "deepseek-chat"
                                       << "已启用 · deepseek-chat";
        QTest::addRow("blank key") << "   "
                                   << "deepseek-chat"
                                   << "未配置，拆解使用本地模板";
    }
    void aiSubtitle()
    {
        QFETCH(QString, key);
        QFETCH(QString, model);
        QFETCH(QString, expected);
        AppStateFixture f;
        f.loadWithoutSamples();
        await(f.state->setAiConfig(AiConfig{QStringLiteral("https://x.example"), key, model}));
        QCOMPARE(SettingsScreen::aiSubtitle(*f.state), expected);
    }

    // A refused address stores nothing (the key neither); a good one is stored trimmed, the key only in
    // the secure store; the fields come back prefilled; "清除配置" empties everything.
    void aiDialog()
    {
        SettingsRig r;
        SettingsScreen* page = r.openSettings();
        SettingsTile* tile = page->tile(QStringLiteral("AI 拆解"));
        QCOMPARE(tile->subtitle(), QStringLiteral("未配置，拆解使用本地模板"));
        // Opens a new dialog through the tile, fills in all three fields and saves. It returns
        // nothing because the checks inside leave it with a plain return.
        auto fill = [&](const QString& url, const QString& key, const QString& model) {
            tile->click();
            settle();
            AiConfigDialog* dialog = r.overlay<AiConfigDialog>();
            QVERIFY(dialog);
            QCOMPARE(dialog->apiKeyField()->echoMode(), QLineEdit::Password);
            dialog->baseUrlField()->setText(url);
            dialog->apiKeyField()->setText(key);
            dialog->modelField()->setText(model);
            dialog->saveButton()->click();
            settle();
        };
        // One address has the wrong scheme, one has no scheme and one has no host after it. The
        // bar is cleared before each, so every refusal must show its own message.
        for (const QString& refused : {QStringLiteral("http://api.example.com/v1"), QStringLiteral("api.example.com"),
                                       QStringLiteral("https://")}) {
            r.clearBar();
            fill(refused, QStringLiteral("sk-secret"), QStringLiteral("m"));
            QCOMPARE(r.barText(), QStringLiteral("API 地址必须以 https:// 开头，这次没有保存"));
            QCOMPARE(r.s.state->aiConfig(), AiConfig());
            // The key was well formed, but a refused address must keep it out of the secure store
            // too.
            QCOMPARE(r.s.secure.size(), 0);
        }

        // The spaces around the address and key are cut off, and a model of two spaces is stored
        // as empty, so the tile names the default model.
        fill(QStringLiteral("  https://api.example.com/v1  "), QStringLiteral(" sk-secret "), QStringLiteral("  "));
        QTRY_COMPARE(r.s.state->aiConfig(),
                     (AiConfig{QStringLiteral("https://api.example.com/v1"), QStringLiteral("sk-secret"), QString()}));
        QCOMPARE(tile->subtitle(), QStringLiteral("已启用 · gpt-4o-mini"));
        QCOMPARE(r.s.secure.size(), 1);
        // Looks through every plain preference for the key; an entry that gives no text is treated
        // as empty.
        for (const QString& key : r.s.prefs->keys())
            QVERIFY(!r.s.prefs->text(key).value_or(QString()).contains(QStringLiteral("sk-secret")));

        tile->click();
        settle();
        AiConfigDialog* again = r.overlay<AiConfigDialog>();
        QCOMPARE(again->baseUrlField()->text(), QStringLiteral("https://api.example.com/v1"));
        QCOMPARE(again->apiKeyField()->text(), QStringLiteral("sk-secret"));
        // Clearing takes effect without a tap on save.
        again->clearButton()->click();
        QTRY_COMPARE(r.s.state->aiConfig(), AiConfig());
        QCOMPARE(tile->subtitle(), QStringLiteral("未配置，拆解使用本地模板"));
    }

    // No answer yet: "正在检查…" and a tap does nothing; then the answer; a return to the front asks again.
    void reminderSelfCheck()
    {
        SettingsRig r;
        ReminderHealthTile tile;
        // The answer arrives only once events are processed, so the tap before settle still finds
        // the check open.
        QCOMPARE(tile.subtitle(), QStringLiteral("正在检查…"));
        // The tile needs a place under the root for its messages to show in the root's feedback
        // bar.
        tile.setParent(r.root.get());
        tile.click();
        QVERIFY(!r.bar());
        settle();
        QCOMPARE(tile.subtitle(), QStringLiteral("通知与精确提醒均已放行"));
        tile.click();
        QCOMPARE(r.barText(), QStringLiteral("提醒通道正常，到点会准时响"));

        r.s.notifications.ready = false;
        // The service is already marked as failed, but pausing must not ask again: the old text
        // stays until the resumed report.
        AppLifecycle::instance().report(AppLifecycleState::paused);
        settle();
        QCOMPARE(tile.subtitle(), QStringLiteral("通知与精确提醒均已放行"));
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        settle();
        QCOMPARE(tile.subtitle(), QStringLiteral("提醒服务启动失败，本次运行内的提醒不会响"));
        QVERIFY(!tile.showsArrow());
        tile.click();
        QCOMPARE(r.barText(), QStringLiteral("重启一次应用即可恢复；反复出现请反馈给我们"));
        // The tile lives on the stack, so it is taken out of the root before the root deletes its
        // children.
        tile.setParent(nullptr);
    }

    // One check at a time; none newer gives "已是最新版本"; a refusal shows its own sentence; a page closed
    // meanwhile shows nothing.
    void updateCheck()
    {
        SettingsRig r;
        int checks = 0;
        std::optional<QString> refusal;
        bool newer = false;
        bool dialogShown = false;
        SettingsSeams::checkForUpdate() = [&]() -> QCoro::Task<std::optional<SettingsSeams::UpdateDialogOpener>> {
            ++checks;
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            if (refusal)
                throw AppException(*refusal);
            if (!newer)
                co_return std::nullopt;
            co_return SettingsSeams::UpdateDialogOpener([&dialogShown](QWidget*) -> QCoro::Task<void> {
                dialogShown = true;
                co_return;
            });
        };
        SettingsScreen* page = r.openSettings();
        auto* tile = qobject_cast<CheckUpdateTile*>(page->tile(QStringLiteral("检查更新")));
        QVERIFY(tile);
        QCOMPARE(tile->subtitle(), QStringLiteral("当前版本 v1.18.0"));
        tile->click();
        // The second tap falls within the 50 ms of the first check and must be ignored, so checks
        // stays at 1.
        tile->click();
        QVERIFY(tile->checking());
        QTRY_COMPARE(r.barText(), QStringLiteral("已是最新版本"));
        QCOMPARE(checks, 1);
        // The next tap would be ignored if the tile were still checking, so this waits for the
        // check to finish.
        QTRY_VERIFY(!tile->checking());

        refusal = QStringLiteral("网络连接失败，无法检查更新");
        tile->click();
        QTRY_COMPARE(r.barText(), *refusal);

        refusal.reset();
        newer = true;
        r.clearBar();
        tile->click();
        QTRY_VERIFY(dialogShown);

        dialogShown = false;
        tile->click();
        // The page closes while the check still sleeps. Waiting 120 ms outlasts its 50 ms, so a
        // dialog or message would have appeared by the checks below; newer is still true, so there
        // is a dialog to hold back.
        r.root->navigator()->popToFirst();
        settle();
        QTest::qWait(120);
        QVERIFY(!dialogShown);
        QVERIFY(!r.bar());
        // Reset only after the last check has ended: the hook holds the captures a running check
        // still uses, and they refer to locals that end with this slot.
        SettingsSeams::checkForUpdate() = nullptr;
    }
};

PLINDO_TEST(SettingsPageTest)
#include "tst_settings_page.moc"
