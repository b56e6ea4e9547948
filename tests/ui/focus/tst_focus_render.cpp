/*
 * Walks one window through the focus sheets, the finish offer and the mini mode, and saves a
 * picture at each stop, once per theme pack. The assertions confirm that the right widget is up
 * and, in the mini mode, the window size and phase; the looks are left to the saved pictures. The
 * stops share one rig, so each sheet or bar is taken down before the next, and goals made for the
 * picker serve the offer too.
 */
#include "app/app_navigator.h"
#include "focus/focus_finished.h"
#include "focus/focus_mini_view.h"
#include "focus/focus_settings_sheet.h"
#include "focus/focus_target_picker.h"
#include "focus/focusable_goals.h"
#include "focus_ui_rig.h"
#include "kit/sheets/app_sheet.h"
#include "render_shot.h"
#include "shell/widget_window_control.h"
#include "test_registry.h"
#include "theme/theme_controller.h"
#include "theme/theme_pack.h"

#include <QImage>

namespace {

// Both dates are one fixed day, so the pictures do not depend on the day the test runs.
Item todayItem(const QString& id, const QString& title, Quadrant quadrant, ItemStatus status = ItemStatus::todo)
{
    Item out(id, title, FakeClock::at(2025, 3, 10), FakeClock::at(2025, 3, 10));
    out.quadrant = quadrant;
    out.status = status;
    return out;
}

} // namespace

// The focus sheets, the mini window in focus and in a break, and the finish offer, in two theme packs.
class FocusRenderTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, also after a failed one. The theme controller is
    // shared by the whole process, so a pack left set would colour the tests that follow.
    void cleanup() { ThemeController::instance().setThemePackId(ThemePack::all().first().id); }

    void sheetsAndMiniWindow_data()
    {
        QTest::addColumn<QString>("packId");
        QTest::addRow("first") << ThemePack::all().first().id;
        QTest::addRow("last") << ThemePack::all().last().id;
    }
    void sheetsAndMiniWindow()
    {
        QFETCH(QString, packId);
        // Set before the rig is built, so the widgets are created under the pack being pictured.
        ThemeController::instance().setThemePackId(packId);
        FocusUiRig r;
        r.root->resize(1000, 760);
        settle();

        (void)showFocusSettingsSheet(r.root.get());
        settle();
        AppSheet* sheet = r.overlay<AppSheet>();
        QVERIFY(sheet && qobject_cast<FocusSettingsSheet*>(sheet->content()));
        renderShot::save(r.root->grab().toImage(), QStringLiteral("focus_settings_") + packId);
        // Dismissed and settled before the next sheet opens; otherwise the lookup by type further
        // down could still find this one.
        sheet->dismiss();
        settle();

        const QString readId = r.createGoal(QStringLiteral("晨读 20 页"));
        r.createGoal(QStringLiteral("跑步 3 公里"));
        // One of the two goals is checked and the other is not, so the picker gets both kinds. The
        // unchecked one is kept for the offer below.
        QVERIFY(runTask(r.checkins.check(readId)).ok());
        const QList<Item> items{todayItem(QStringLiteral("a"), QStringLiteral("写周报"), Quadrant::importantUrgent),
                                todayItem(QStringLiteral("b"), QStringLiteral("整理发票"), Quadrant::notImportantUrgent),
                                todayItem(QStringLiteral("c"), QStringLiteral("读完第三章"),
                                          Quadrant::importantNotUrgent, ItemStatus::done)};
        // The current target's id is in none of the items given, so the picture shows how the
        // picker deals with a choice that has left today's list.
        const FocusTarget current(FocusTargetKind::item, QStringLiteral("gone"), QStringLiteral("昨天的方案"));
        // The result is kept in a variable while the sheet is open, since the picker is still
        // waiting for an answer when the picture is taken.
        auto picking = showFocusTargetPicker(r.root.get(), current, focusableGoals(r.checkins.goals()), items);
        settle();
        sheet = r.overlay<AppSheet>();
        QVERIFY(sheet && qobject_cast<FocusTargetPicker*>(sheet->content()));
        renderShot::save(r.root->grab().toImage(), QStringLiteral("focus_picker_") + packId);
        sheet->dismiss();
        settle();

        // Picks the goal that is not the checked one wherever it stands, because the list's order
        // is not relied on. A checked goal would get no offer.
        const QString runId = r.checkins.goals().at(1).id == readId ? r.checkins.goals().at(0).id
                                                                    : r.checkins.goals().at(1).id;
        FocusFinish finish;
        finish.message = QStringLiteral("番茄完成，记了 25 分钟");
        finish.minutes = 25;
        finish.target = FocusTarget(FocusTargetKind::checkin, runId, QStringLiteral("跑步 3 公里"));
        showFocusFinished(r.root.get(), finish);
        QVERIFY(r.bar());
        renderShot::save(r.root->grab().toImage(), QStringLiteral("focus_finish_offer_") + packId);
        // The offer is taken away here so that it does not cover the mini window in the next
        // pictures.
        FeedbackHost::of(r.root.get())->hideCurrent();

        auto control = std::make_unique<WidgetWindowControl>();
        control->attach(r.root.get());
        r.window.setControl(std::move(control));
        r.timer.setFocusTarget(FocusTarget(FocusTargetKind::item, QStringLiteral("a"), QStringLiteral("写周报")));
        r.timer.start();
        // 432 s into the focus leaves 17:48 on the clock, a value with varied digits.
        r.run(7 * 60 + 12);
        r.window.enterMini();
        settle();
        QVERIFY(qobject_cast<FocusMiniView*>(r.root->miniView()));
        const QImage focus = r.root->grab().toImage();
        // A grab is in device pixels: at a ratio of 2 the image is 560×336, and dividing gives the
        // window's 280×168 again.
        QCOMPARE(focus.size() / focus.devicePixelRatio(), QSize(280, 168));
        renderShot::save(focus, QStringLiteral("focus_mini_focus_") + packId);
        // Without a target the title falls back to the phase's name, which is what the break
        // picture should show.
        r.timer.setFocusTarget(std::nullopt);
        // 432 + 1080 = 1512 s passes the end of the 1500 s focus by 12 s, so the break is already
        // under way when its picture is taken.
        r.run(18 * 60);
        QCOMPARE(r.timer.phase(), FocusPhase::shortBreak);
        r.run(1);
        renderShot::save(r.root->grab().toImage(), QStringLiteral("focus_mini_break_") + packId);
        r.window.exitMini();
        settle();
    }
};

PLINDO_TEST(FocusRenderTest)
#include "tst_focus_render.moc"
