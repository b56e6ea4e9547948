/*
 * Walks one update dialog flow through offer, download, failure, install question and forced
 * update, saving a picture of the window at each stage. A single controller runs through the whole
 * sequence, so each stage starts from what the previous one left and the order of the steps
 * matters. The fake operations decide when progress, failure and completion happen, and the theme
 * pack id ends each picture's name.
 */
#include "fake_update_operations.h"
#include "fakes/memory_prefs_store.h"
#include "kit/sheets/choice_dialog.h"
#include "render_shot.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "theme/theme_pack.h"
#include "update/update_dialog.h"
#include "update/update_download_controller.h"

#include <QPushButton>
#include <QTest>

namespace {

UpdateInfo entryUpdateRender(qint64 minSupported = 0)
{
    UpdateInfo info;
    info.version = QStringLiteral("1.19.0");
    info.build = 71;
    info.minSupportedBuild = minSupported;
    info.notes = QStringLiteral("· 新增专注统计周报\n· 打卡提醒支持自定义铃声\n· 修复日程页偶尔空白的问题");
    info.url = QStringLiteral("https://dl.example.com/norvane-1.19.0.zip");
    info.sha256 = QStringLiteral("ab12");
    info.size = 38 * 1048576;
    return info;
}

} // namespace

// The update dialog's states in two theme packs, each drawn after the state it shows was reached.
class UpdateRenderTest final : public QObject {
    Q_OBJECT

private slots:
    void states_data()
    {
        QTest::addColumn<QString>("packId");
        // The first and last packs stand for the whole list. Their ids also keep the pictures of
        // the two rows apart, as long as the list holds more than one pack.
        QTest::addRow("first") << ThemePack::all().first().id;
        QTest::addRow("last") << ThemePack::all().last().id;
    }

    void states()
    {
        QFETCH(QString, packId);
        motion::setReduceMotion(true);
        // Chosen before the window and its dialogs are created, so they are built under this pack.
        ThemeController::instance().setThemePackId(packId);
        QWidget window;
        window.resize(900, 720);
        window.show();
        FakeUpdateOperations ops;
        MemoryPrefsStore prefs;
        // Created after the window, the operations and the preferences, so it is destroyed before
        // them. The hooks below hold a pointer to the window and depend on that order.
        UpdateDownloadController controller(ops.operations(), prefs);
        controller.setExit([] {});
        UpdateDownloadController::ScreenHooks hooks;
        hooks.hasCurrentScreen = [] { return true; };
        hooks.confirmInstall = [&window](const UpdateInfo& info) { return confirmBackgroundInstall(&window, info); };
        controller.setScreenHooks(std::move(hooks));

        (void)showUpdateDialog(&window, entryUpdateRender(), &controller);
        auto* dialog = window.findChild<UpdateDialog*>();
        QVERIFY(dialog);
        renderShot::save(&window, QStringLiteral("update_offer_") + packId);
        dialog->button(QStringLiteral("立即更新"))->click();
        ops.progress(37, 100);
        renderShot::save(&window, QStringLiteral("update_downloading_") + packId);
        ops.failWith(QStringLiteral("下载中断，已下载部分已保留，回到应用或点重试可继续"), true);
        renderShot::save(&window, QStringLiteral("update_failed_") + packId);
        // Closes the failed dialog so that the next finish is answered by the install question,
        // not by a dialog still watching the download.
        dialog->dismiss();

        controller.moveToBackground();
        (void)controller.start(entryUpdateRender(), true);
        ops.finish();
        QVERIFY(window.findChild<ChoiceDialog*>());
        renderShot::save(&window, QStringLiteral("update_ask_install_") + packId);
        window.findChild<ChoiceDialog*>()->dismiss();
        // Dismissing the question counts as "later", so the package of build 71 stays ready. The
        // short wait after it lets the closed widgets be cleaned up before the next picture.
        QTRY_COMPARE(controller.phase(), UpdateDownloadPhase::ready);
        QTest::qWait(50);

        UpdateInfo forced = entryUpdateRender(73);
        // Build 73 differs from the ready package of build 71. With the same build, opening the
        // dialog would install at once and the forced offer would not be drawn.
        forced.build = 73;
        (void)showUpdateDialog(&window, forced, &controller);
        renderShot::save(&window, QStringLiteral("update_forced_") + packId);
    }
};

PLINDO_TEST(UpdateRenderTest)
#include "tst_update_render.moc"
