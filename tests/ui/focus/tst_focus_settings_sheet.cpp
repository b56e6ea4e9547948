/*
 * Opens the focus settings from the settings page's tile and drags the sheet's sliders, then reads
 * what reached FocusTimerState and the storage. A drag has two stages: while the thumb is held
 * just the row's label changes, and letting go writes the config once, which then flows back to
 * the rows and the tile. Slider positions are step numbers, so minutes come from minimum +
 * position × step. SheetRig must install the opener before the tile is clicked and takes it out
 * again at the end.
 */
#include "focus/focus_settings_sheet.h"
#include "focus/minute_slider.h"
#include "focus_ui_rig.h"
#include "kit/controls/app_switch.h"
#include "kit/sheets/app_sheet.h"
#include "settings/settings_seams.h"
#include "settings/settings_tiles.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QSlider>

namespace {

// Drags the row's thumb over the positions and lets go.
void drag(MinuteSlider* row, const QList<int>& positions)
{
    // Holding the slider down first makes the moves part of one drag. Without it each position
    // would count as a change of its own, and there would be no release to save on.
    row->slider()->setSliderDown(true);
    for (int position : positions)
        row->slider()->setSliderPosition(position);
    row->slider()->setSliderDown(false);
}

// The settings page's focus tile inside the root, with the opener start-up installs behind it.
struct SheetRig {
    // The timer and root in r must exist before the tile, which is built on both. The tile sits
    // under the root and goes with it, so it is not deleted here.
    FocusUiRig r;
    FocusSettingsTile* tile = nullptr;

    SheetRig()
    {
        // The tile knows just this hook, not the sheet. The lambda captures nothing, so it holds
        // no pointer to the rig; the sheet's result is not needed and is dropped.
        SettingsSeams::focusSettings() = [](QWidget* context) { (void)showFocusSettingsSheet(context); };
        tile = new FocusSettingsTile(&r.timer, r.root.get());
        tile->show();
    }
    // The hook is shared by the whole process. It is cleared in the destructor body, before r is
    // destroyed, so the next test starts without an opener.
    ~SheetRig() { SettingsSeams::focusSettings() = nullptr; }
    // A copy would clear the shared hook when it ends, while the first rig still needs it.
    SheetRig(const SheetRig&) = delete;
    SheetRig& operator=(const SheetRig&) = delete;

    // Returns null when no sheet came up or its content is of another type, so callers check the
    // result before they use it.
    FocusSettingsSheet* open()
    {
        tile->click();
        settle();
        AppSheet* sheet = r.overlay<AppSheet>();
        return sheet ? qobject_cast<FocusSettingsSheet*>(sheet->content()) : nullptr;
    }
};

} // namespace

class FocusSettingsSheetTest final : public QObject {
    Q_OBJECT

private slots:
    // The tile opens the sheet; a drag from 25 to 40 shows 40 分钟 meanwhile and saves once, at its end, and
    // the tile's subtitle follows.
    void dragSavesOnceAtItsEnd()
    {
        SheetRig g;
        FocusSettingsSheet* sheet = g.open();
        QVERIFY(sheet);
        MinuteSlider* row = sheet->focusRow();
        QCOMPARE(row->valueLabel()->text(), QStringLiteral("25 分钟"));
        // From 5 to 90 minutes in steps of 5 there are (90 − 5) / 5 = 17 steps, so position 5 is 5
        // + 5 × 5 = 30 minutes.
        QCOMPARE(row->divisions(), 17);
        // The spy starts after the sheet is open, so it counts just the changes the drag causes.
        QSignalSpy saves(&g.r.timer, &FocusTimerState::changed);

        row->slider()->setSliderDown(true);
        for (int position : {5, 6, 7}) // 30, 35, 40
            row->slider()->setSliderPosition(position);
        QCOMPARE(row->valueLabel()->text(), QStringLiteral("40 分钟"));
        // The label already says 40 while the config still says 25: a drag in progress lives in
        // the row and has not reached the timer.
        QCOMPARE(g.r.timer.config().focusMinutes, 25);
        QCOMPARE(saves.size(), 0);
        row->slider()->setSliderDown(false);

        QCOMPARE(saves.size(), 1);
        QCOMPARE(g.r.timer.config().focusMinutes, 40);
        // Read back from the storage and not from the timer, so a change that stayed in memory
        // would fail here.
        QCOMPARE(g.r.focusStorage.loadFocusConfig().focusMinutes, 40);
        QCOMPARE(row->valueLabel()->text(), QStringLiteral("40 分钟"));
        // With the drag over the row must let go of its own value, or it would go on hiding later
        // changes to the config.
        QVERIFY(!row->draggedValue());
        QVERIFY(g.tile->subtitle().startsWith(QStringLiteral("番茄钟 40 分钟")));
    }

    void rowsAndRanges_data()
    {
        QTest::addColumn<int>("rowIndex");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("lastPosition");
        // The last position is (maximum − minimum) / step: 30 − 1 = 29 here, and (180 − 5) / 5 =
        // 35 for the countdown. rowIndex counts from the focus row at 0, which the drag test above
        // covers.
        QTest::addRow("short break") << 1 << "短休时长" << 1 << 30 << 1 << "分钟" << 29;
        QTest::addRow("long break") << 2 << "长休时长" << 5 << 60 << 5 << "分钟" << 11;
        QTest::addRow("round") << 3 << "每轮专注数" << 2 << 8 << 1 << "个" << 6;
        QTest::addRow("countdown") << 4 << "倒计时时长" << 5 << 180 << 5 << "分钟" << 35;
        QTest::addRow("stopwatch reminder") << 5 << "走到多久提醒一次" << 1 << 8 << 1 << "小时" << 7;
    }
    // Every row covers its range in its steps; dragging to the end stores the maximum in that field only.
    void rowsAndRanges()
    {
        QFETCH(int, rowIndex);
        QFETCH(QString, label);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(QString, unit);
        QFETCH(int, lastPosition);
        SheetRig g;
        FocusSettingsSheet* sheet = g.open();
        // The order here must match the two lists of config fields below, since one index selects
        // both the row and its field.
        const QList<MinuteSlider*> rows{sheet->focusRow(),     sheet->shortBreakRow(), sheet->longBreakRow(),
                                        sheet->roundRow(),     sheet->countdownRow(),  sheet->remindRow()};
        MinuteSlider* row = rows.at(rowIndex);
        QCOMPARE(row->scale().label, label);
        QCOMPARE(row->scale().minimum, minimum);
        QCOMPARE(row->scale().maximum, maximum);
        QCOMPARE(row->scale().step, step);
        QCOMPARE(row->scale().unit, unit);
        QCOMPARE(row->divisions(), lastPosition);
        // A copy taken before the drag; the comparison field by field then shows that the row
        // wrote to its own field and left the other five alone.
        const FocusConfig before = g.r.timer.config();
        drag(row, {lastPosition});
        const QList<int> after{g.r.timer.config().focusMinutes,       g.r.timer.config().shortBreakMinutes,
                               g.r.timer.config().longBreakMinutes,   g.r.timer.config().roundLength,
                               g.r.timer.config().countdownMinutes,   g.r.timer.config().stopwatchRemindHours};
        const QList<int> was{before.focusMinutes,     before.shortBreakMinutes, before.longBreakMinutes,
                             before.roundLength,      before.countdownMinutes,  before.stopwatchRemindHours};
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(after.at(i), i == rowIndex ? maximum : was.at(i));
        QCOMPARE(row->valueLabel()->text(), QString::number(maximum) + u' ' + unit);
    }

    // A stored length off the steps is shown as stored; the next drag snaps to 5, 10, ... 90.
    void offStepValueShownAsStored()
    {
        SheetRig g;
        // 27 lies between the steps 25 and 30. Opening the sheet must not round it, neither in the
        // label nor by saving it.
        g.r.timer.updateConfig(g.r.timer.config().copyWith({.focusMinutes = 27}));
        FocusSettingsSheet* sheet = g.open();
        QCOMPARE(sheet->focusRow()->valueLabel()->text(), QStringLiteral("27 分钟"));
        // Position 5 means 30 minutes, counted from the minimum of 5 and not from the stored 27,
        // which would give an uneven 52.
        drag(sheet->focusRow(), {5});
        QCOMPARE(g.r.timer.config().focusMinutes, 30);
    }

    // "恢复经典" only off the classic rhythm; it restores it and keeps the countdown and the reminder.
    void classicButton()
    {
        SheetRig g;
        FocusSettingsSheet* sheet = g.open();
        QVERIFY(!sheet->classicButton()->isEnabled());
        drag(sheet->countdownRow(), {9}); // 50 minutes
        QCOMPARE(g.r.timer.config().countdownMinutes, 50);
        // The countdown is no part of the classic rhythm: position 9 set it to 5 + 9 × 5 = 50, and
        // the button still has nothing to restore.
        QVERIFY(!sheet->classicButton()->isEnabled());
        // Position 4 is 2 + 4 × 1 = 6 per round. Together with the switch below, two parts of the
        // rhythm are now off, one of them a slider and one a toggle.
        drag(sheet->roundRow(), {4}); // 6 per round
        sheet->autoBreakRow()->toggle()->click();
        QCOMPARE(g.r.timer.config().roundLength, 6);
        QVERIFY(!g.r.timer.config().autoStartBreak);
        QVERIFY(sheet->classicButton()->isEnabled());

        sheet->classicButton()->click();
        const FocusConfig config = g.r.timer.config();
        QVERIFY(FocusSettingsSheet::isClassic(config));
        QCOMPARE(config.countdownMinutes, 50);
        // The reminder was not touched in this test, so 3 is the value it started with; 50 above
        // is a changed value that has to survive as well.
        QCOMPARE(config.stopwatchRemindHours, 3);
        QVERIFY(!sheet->classicButton()->isEnabled());
        // The sheet stays open, so its rows must follow a change that came from the button and not
        // from their own sliders.
        QCOMPARE(sheet->roundRow()->valueLabel()->text(), QStringLiteral("4 个"));
        QVERIFY(sheet->autoBreakRow()->isOn());
    }

    // While a focus runs the sheet keeps what is dragged; the running segment keeps its length.
    void runningTimerKeepsItsSegment()
    {
        SheetRig g;
        // The focus is started before the sheet opens, so the sheet is built over a timer that
        // already counts.
        g.r.timer.start();
        g.r.run(60);
        FocusSettingsSheet* sheet = g.open();
        sheet->focusRow()->slider()->setSliderDown(true);
        sheet->focusRow()->slider()->setSliderPosition(1); // 10
        // Each tick makes the timer report a change. If the rebuild took the config's 25 minutes,
        // the thumb would jump back under the user's finger.
        g.r.run(2); // two ticks rebuild the sheet meanwhile
        QCOMPARE(sheet->focusRow()->valueLabel()->text(), QStringLiteral("10 分钟"));
        sheet->focusRow()->slider()->setSliderDown(false);
        QCOMPARE(g.r.timer.config().focusMinutes, 10);
        // The new length counts from the next focus. The running one keeps its 25 minutes, or it
        // would suddenly be much nearer its end.
        QCOMPARE(g.r.timer.segment(), std::chrono::minutes(25));
    }
};

PLINDO_TEST(FocusSettingsSheetTest)
#include "tst_focus_settings_sheet.moc"
