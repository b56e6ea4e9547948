/*
 * Renders the statistics screen and the session editor over computed data for 1 to 20 March, once
 * in the first theme pack and once in the last. Sessions are derived from the day and an index,
 * without random values, so runs draw the same data. One pass goes from the full screen to the
 * quadrant view and then to the editor, first with an overlap and then with its last preset. The
 * test checks that the editor opens and warns; the pictures are saved without being compared here.
 */
#include "focus/focus_stats_parts.h"
#include "focus/focus_stats_screen.h"
#include "focus_stats_rig.h"
#include "kit/sheets/app_sheet.h"
#include "render_shot.h"
#include "test_registry.h"
#include "theme/theme_controller.h"
#include "theme/theme_pack.h"

#include <QImage>
#include <QPushButton>
#include <QScrollArea>

// The statistics screen over a month of sessions and the session editor, in two theme packs.
class FocusStatsRenderTest final : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after each data row. The theme controller is shared by the whole process,
    // so the pack chosen by a row would otherwise carry over into later tests.
    void cleanup() { ThemeController::instance().setThemePackId(ThemePack::all().first().id); }

    void screenAndEditor_data()
    {
        QTest::addColumn<QString>("packId");
        QTest::addRow("first") << ThemePack::all().first().id;
        QTest::addRow("last") << ThemePack::all().last().id;
    }
    void screenAndEditor()
    {
        QFETCH(QString, packId);
        ThemeController::instance().setThemePackId(packId);
        FocusStatsRig rig;
        rig.window->resize(760, 1560);
        rig.clock.set(FakeClock::at(2025, 3, 20, 21, 0));
        NewItemFields urgent;
        urgent.quadrant = Quadrant::importantUrgent;
        NewItemFields growth;
        growth.quadrant = Quadrant::importantNotUrgent;
        NewItemFields chores;
        chores.quadrant = Quadrant::notImportantUrgent;
        // Real items are added because a focus target is built from a kind, an id and a title,
        // with no quadrant of its own. The check-in target below stands for time outside the
        // quadrants.
        const Item report = rig.add(QStringLiteral("写季度汇报"), urgent);
        const Item english = rig.add(QStringLiteral("英语听力练习"), growth);
        const Item invoices = rig.add(QStringLiteral("整理报销发票，顺便把上个月的账单也对一遍"), chores);
        const QList<FocusTarget> targets{
            FocusTarget(FocusTargetKind::item, report.id, report.title),
            FocusTarget(FocusTargetKind::item, english.id, english.title),
            FocusTarget(FocusTargetKind::item, invoices.id, invoices.title),
            FocusTarget(FocusTargetKind::checkin, QStringLiteral("g1"), QStringLiteral("晨读 20 页")),
        };
        const std::array modes{FocusMode::pomodoro, FocusMode::countdown, FocusMode::stopwatch};
        for (int day = 1; day <= 20; ++day) {
            // Days 6, 12 and 18 stay empty, so the month chart has gaps.
            if (day % 6 == 0)
                continue;
            // One to three sessions a day. Lengths run from 15 to 64 minutes and starts are three
            // hours apart, so sessions of a day cannot overlap. Day 1 with index 0, for example,
            // gives 22 minutes from 08:13.
            const int count = 1 + day % 3;
            for (int i = 0; i < count; ++i) {
                const int minutes = 15 + (day * 7 + i * 11) % 50;
                const std::optional<FocusTarget> target =
                    (day + i) % 5 == 4 ? std::nullopt : std::optional(targets.at((day + i) % 4));
                rig.addSession(FakeClock::at(2025, 3, day, 8 + i * 3, (day * 13) % 50), minutes, target,
                               modes.at(size_t((day + i) % 3)));
            }
        }
        // Runs from 19:30 to 20:10 and gives the editor below something to overlap with.
        await(rig.state->addManualFocusSession(40, FakeClock::at(2025, 3, 20, 19, 30), targets.at(1)));

        auto* page = new FocusStatsScreen(*rig.state, rig.window.get());
        page->setGeometry(rig.window->rect());
        page->show();
        rig.settle();
        renderShot::save(rig.window->grab().toImage(), QStringLiteral("focus_stats_") + packId);

        page->distributionCard()->findChild<QPushButton*>(QStringLiteral("focusByQuadrant"))->click();
        rig.settle();
        renderShot::save(page->distributionCard()->grab().toImage(), QStringLiteral("focus_stats_quadrant_") + packId);

        rig.window->resize(760, 900);
        rig.settle();
        page->addButton()->click();
        rig.settle();
        auto* editor = rig.window->findChild<FocusSessionEditor*>();
        QVERIFY(editor);
        editor->startRow()->click();
        // 19:15 plus the prefilled 25 minutes ends at 19:40, ten minutes into the manual session.
        QVERIFY(rig.answerTime(QTime(19, 15)));
        QVERIFY(!editor->overlapWarning()->isHidden());
        renderShot::save(rig.window->grab().toImage(), QStringLiteral("focus_editor_") + packId);
        // From 19:15 there are 105 minutes left until the clock's 21:00; a longer preset ends in
        // the future, the state this picture is named for.
        editor->presetChips().last()->click();
        renderShot::save(rig.window->grab().toImage(), QStringLiteral("focus_editor_future_") + packId);
        // The sheet is closed and pending work is run while the window and the state still exist.
        rig.overlay<AppSheet>()->dismiss();
        rig.settle();
    }
};

PLINDO_TEST(FocusStatsRenderTest)
#include "tst_focus_stats_render.moc"
