/*
 * Clicks through the check-in group of the settings page and checks where each choice ends up. The
 * rig signs in, opens the page, expands the group and hands its tiles to the test slot. Switches
 * and option pickers write to the central state, while the day start travels through the service
 * and also moves a process-wide day boundary. Tests therefore read the state straight after a
 * switch click but wait for the service after a day-start tap.
 */
#include "kit/controls/app_switch.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/sheet_list_row.h"
#include "settings/settings_checkin.h"
#include "settings_rig.h"
#include "shell/home_shell.h"
#include "test_registry.h"
#include "utils/logical_day.h"

#include <QPushButton>

namespace {

QStringList rowTitles(const OptionSheet& sheet)
{
    QStringList out;
    for (SheetListRow* row : sheet.rows())
        out << row->title();
    return out;
}

// The page with its check-in group open, for a phone account signed in against the in-process service.
struct CheckinGroupRig {
    SettingsRig r;
    SettingsScreen* page = nullptr;
    // The rig never deletes page or tiles; both stay null until the constructor has opened the
    // page.
    CheckinSettingsTiles* tiles = nullptr;

    // Signing in comes before opening the page, and the expansion settles before the tiles are
    // handed out for clicking.
    CheckinGroupRig()
    {
        r.signIn(QStringLiteral("13900004101"));
        page = r.openSettings();
        page->checkinGroup()->setExpanded(true);
        settle();
        tiles = page->checkinTiles();
    }
    // The day start is static and outlives the rig. A check that fails halfway returns from the
    // slot while the minute may still be 240, and the destructor then puts it back to 0 for the
    // next test.
    ~CheckinGroupRig() { LogicalDay::setDayStartMinute(0); }
    CheckinGroupRig(const CheckinGroupRig&) = delete;
    CheckinGroupRig& operator=(const CheckinGroupRig&) = delete;

    // Returns null both when no sheet opened and when the open sheet holds some other content.
    DayStartSheet* openDayStart()
    {
        tiles->dayStartTile()->click();
        settle();
        AppSheet* sheet = r.overlay<AppSheet>();
        return sheet ? qobject_cast<DayStartSheet*>(sheet->content()) : nullptr;
    }
    // Counts the requests on this path so far, so an unchanged count after a tap proves that
    // nothing was sent. The cast lets QCOMPARE set it against a plain int.
    int daySettingRequests() { return int(r.h.requests(QStringLiteral("/checkin/settings")).size()); }
};

} // namespace

class SettingsCheckinTest final : public QObject {
    Q_OBJECT

private slots:
    // The six tiles in order; the three switches and both pickers store through the central state at once,
    // and turning the tab off hides the shell's check-in tab without a restart.
    void preferenceTilesStoreThroughTheState()
    {
        CheckinGroupRig g;
        QStringList titles;
        // The cast below is unchecked and relies on every tile of this group being a SettingsTile.
        for (QWidget* tile : g.page->checkinGroup()->tiles())
            titles << static_cast<SettingsTile*>(tile)->title();
        QCOMPARE(titles, (QStringList{"底部「打卡」入口", "卡片上的天数", "打卡完成仪式", "打卡时震动",
                                      "「今天已完成」默认收起", "一天的开始时间"}));
        QCOMPARE(g.tiles->daysStyleTile()->subtitle(), QStringLiteral("坚持天数"));
        QCOMPARE(g.tiles->celebrationTile()->subtitle(), QStringLiteral("里程碑和收尾都弹"));
        QVERIFY(g.tiles->tabSwitch()->isChecked());

        // The shell is built before the click, so it can lose its tab only by following the state
        // while it runs.
        HomeShell shell(g.r.s.state.get());
        QVERIFY(shell.checkinTabEnabled());
        // This row is tapped as a whole, while the next two are changed on the switch itself; both
        // ways must store the value.
        g.tiles->tabTile()->click();
        QVERIFY(!g.r.s.state->checkinTabEnabled());
        QVERIFY(!g.tiles->tabSwitch()->isChecked());
        QVERIFY(!shell.checkinTabEnabled());

        g.tiles->hapticsSwitch()->click();
        QVERIFY(!g.r.s.state->checkinHaptics());
        g.tiles->doneCollapsedSwitch()->click();
        QVERIFY(g.r.s.state->checkinDoneCollapsed());
        QVERIFY(g.tiles->doneCollapsedSwitch()->isChecked());
        QVERIFY(!g.r.bar()); // the local preferences show no message
    }

    // pick is both the row to tap and the number expected in the state, and subtitle is the label
    // of that row. For the days style, row 2 must store 2 and show "两个都显示". Both picks differ from
    // the default 0, so a tap that stores nothing is noticed.
    void optionPickers_data()
    {
        QTest::addColumn<bool>("celebration");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("subtitle");
        QTest::addRow("days style") << false << QStringList{"坚持天数", "连续天数", "两个都显示"} << 2 << "两个都显示";
        QTest::addRow("celebration") << true << QStringList{"里程碑和收尾都弹", "只有里程碑弹", "不弹卡"} << 1
                                     << "只有里程碑弹";
    }
    // The sheet lists the options in order with the current one marked; a tap stores its value, dismissing
    // stores nothing.
    void optionPickers()
    {
        QFETCH(bool, celebration);
        QFETCH(QStringList, labels);
        QFETCH(int, pick);
        QFETCH(QString, subtitle);
        CheckinGroupRig g;
        SettingsTile* tile = celebration ? g.tiles->celebrationTile() : g.tiles->daysStyleTile();
        // Reads the state anew on each call. Casting both enums to int lets one test body serve
        // both pickers, which works as long as the enum values follow the row order.
        const auto stored = [&] {
            return celebration ? int(g.r.s.state->checkinCelebration()) : int(g.r.s.state->checkinDaysStyle());
        };

        tile->click();
        settle();
        AppSheet* sheet = g.r.overlay<AppSheet>();
        QVERIFY(sheet);
        auto* options = qobject_cast<OptionSheet*>(sheet->content());
        QVERIFY(options);
        QCOMPARE(rowTitles(*options), labels);
        QCOMPARE(options->current(), 0);
        QCOMPARE(options->rows().at(0)->leading()->objectName(), QStringLiteral("radioOn"));
        QCOMPARE(options->rows().at(1)->leading()->objectName(), QStringLiteral("radioOff"));
        sheet->dismiss();
        settle();
        QCOMPARE(stored(), 0);

        tile->click();
        settle();
        // The earlier pointer belongs to the dismissed sheet, so the options are fetched again
        // from the new one.
        options = qobject_cast<OptionSheet*>(g.r.overlay<AppSheet>()->content());
        options->rows().at(pick)->click();
        settle();
        QCOMPARE(stored(), pick);
        QCOMPARE(tile->subtitle(), subtitle);
        QVERIFY(!g.r.overlay<AppSheet>());
    }

    // Thirteen chips from the natural day to 06:00 with the current one selected; a new minute goes to the
    // service and the tile, the chosen one again sends nothing.
    void dayStartAgainstTheService()
    {
        CheckinGroupRig g;
        DayStartTile* tile = g.tiles->dayStartTile();
        QCOMPARE(tile->subtitle(), QStringLiteral("自然日 · 凌晨打的卡算第二天"));

        DayStartSheet* sheet = g.openDayStart();
        QVERIFY(sheet);
        // Chips go in half-hour steps, so chip i stands for i × 30 minutes: chip 8 is 240 minutes
        // or 04:00, and the last, chip 12, is 360 minutes or 06:00.
        QCOMPARE(sheet->chips().size(), 13);
        QCOMPARE(sheet->chips().first()->text(), QStringLiteral("00:00 自然日"));
        QCOMPARE(sheet->chips().at(1)->text(), QStringLiteral("00:30"));
        QCOMPARE(sheet->chips().last()->text(), QStringLiteral("06:00"));
        QVERIFY(sheet->chips().first()->isChecked());
        QVERIFY(!sheet->chips().at(8)->isChecked());

        sheet->chips().at(8)->click(); // 04:00
        QTRY_COMPARE(g.r.checkins.dayStartSetting(), 240);
        settle();
        QCOMPARE(g.daySettingRequests(), 1);
        QCOMPARE(LogicalDay::dayStartMinute(), 240);
        QCOMPARE(tile->subtitle(), QStringLiteral("一天从 04:00 开始，之前的凌晨算前一天"));
        QCOMPARE(g.r.barText(), QStringLiteral("一天改为从 04:00 开始：之前的凌晨算前一天"));
        QCOMPARE(g.r.bar()->request().durationMs, 4000);
        QCOMPARE(g.r.bar()->request().icon, BarIconKind::info);
        // Cleared so that the check after the repeated choice can show that no new message
        // appeared.
        g.r.clearBar();

        sheet = g.openDayStart();
        QVERIFY(sheet->chips().at(8)->isChecked());
        sheet->chips().at(8)->click();
        settle();
        QVERIFY(!g.r.overlay<AppSheet>());
        QCOMPARE(g.daySettingRequests(), 1);
        QVERIFY(!g.r.bar());

        sheet = g.openDayStart();
        // Going back to 0 is a change from 240, so it is saved like any other minute, but it has
        // its own message.
        sheet->chips().at(0)->click();
        QTRY_COMPARE(g.r.checkins.dayStartSetting(), 0);
        settle();
        QCOMPARE(g.r.barText(), QStringLiteral("已改回自然日：打卡与例行按 00:00 分界"));
        QCOMPARE(tile->subtitle(), QStringLiteral("自然日 · 凌晨打的卡算第二天"));
    }

    void dayStartFailures_data()
    {
        QTest::addColumn<bool>("down");
        QTest::addRow("service refuses") << false;
        QTest::addRow("service unreachable") << true;
    }
    // A refused or unreachable service: the error bar, and neither the tile nor the day boundary moves.
    void dayStartFailures()
    {
        QFETCH(bool, down);
        CheckinGroupRig g;
        // Short pauses between tries keep repeated requests from using up the time limit below.
        g.r.checkinApi.setRetryWait([](int) { return std::chrono::milliseconds(1); });
        // The service fails only from here on, after the sign-in and the opening of the page have
        // used it.
        if (down)
            g.r.h.fixture.stop();
        else
            g.r.h.inject(QStringLiteral("/checkin/settings"), 1, InjectedFault::reply(400));
        DayStartSheet* sheet = g.openDayStart();
        // Chip 6 is 03:00, or 180 minutes, so the zeros checked below show that the choice was not
        // kept.
        sheet->chips().at(6)->click();
        QTRY_VERIFY_WITH_TIMEOUT(g.r.bar(), 15000);
        QVERIFY(g.r.barText().startsWith(QStringLiteral("没有保存成功，")));
        QCOMPARE(g.r.bar()->request().icon, BarIconKind::error);
        QCOMPARE(g.r.checkins.dayStartSetting(), 0);
        QCOMPARE(LogicalDay::dayStartMinute(), 0);
        QCOMPARE(g.tiles->dayStartTile()->subtitle(), QStringLiteral("自然日 · 凌晨打的卡算第二天"));
        if (down)
            QVERIFY(g.r.h.fixture.resume());
    }
};

PLINDO_TEST(SettingsCheckinTest)
#include "tst_settings_checkin.moc"
