/*
 * Checks the statistics screen as a whole, with its cards, navigators, filter and row menus, and
 * also the plain functions that compute its bars. A screen test sets the clock, seeds sessions and
 * calls open(), then reads the cards back as texts. Cards follow the state and the chosen day,
 * period, month and filter, so widgets are looked up again after a change and settle() runs before
 * the lookup. The geometry and share tests call their functions directly and need no window.
 */
#include "account/auth_form_widgets.h"
#include "focus/focus_month_bars.h"
#include "focus/focus_stats_parts.h"
#include "focus/focus_stats_screen.h"
#include "focus_stats_rig.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/item_actions_menu.h"
#include "kit/sheets/sheet_list_row.h"
#include "test_registry.h"

namespace {

// Adds the screen to the rig and helpers that turn its cards into comparable texts. page is empty
// until open() runs, so rows() and barTitles() may be called just after it.
struct ScreenRig : FocusStatsRig {
    QPointer<FocusStatsScreen> page;

    // Kept apart from construction so that a test can set the clock and seed sessions before the
    // screen first reads them. No layout places the page, so it gets the window's rectangle by
    // hand.
    void open()
    {
        page = new FocusStatsScreen(*state, window.get());
        page->setGeometry(window->rect());
        page->show();
        settle();
    }

    static QStringList figures(QWidget* card)
    {
        QStringList out;
        for (QLabel* label : card->findChildren<QLabel*>(QStringLiteral("focusFigure")))
            out << label->text();
        return out;
    }
    // Gives an empty string when the card has no hint, so a comparison fails with a readable text
    // and not with a crash.
    static QString hint(QWidget* card)
    {
        auto* label = card->findChild<QLabel*>(QStringLiteral("focusHint"));
        return label ? label->text() : QString();
    }
    // Searches the card afresh on each call, because the rows change with the day, the filter and
    // the sessions.
    QList<FocusSessionRow*> rows() const { return page->dayCard()->findChildren<FocusSessionRow*>(); }
    // Joins title and figure with a bar sign, for example "跑步|30 分钟 · 67%", so that one comparison
    // covers order, names and numbers.
    QStringList barTitles() const
    {
        QStringList out;
        for (FocusBarRow* row : page->distributionCard()->findChildren<FocusBarRow*>())
            out << row->bar().title + u'|' + row->figureText();
        return out;
    }
    // Settles after the click, so that callers can read the updated cards at once.
    void click(QToolButton* button)
    {
        button->click();
        settle();
    }
};

} // namespace

class FocusStatsScreenTest final : public QObject {
    Q_OBJECT

private slots:
    // Without any session: no filter bar, zero figures, every empty text, a bare month axis, no sharing.
    void emptyStates()
    {
        ScreenRig rig;
        rig.open();
        QVERIFY(!rig.page->filterChip());
        QCOMPARE(ScreenRig::figures(rig.page->totalsCard()), (QStringList{"0", "0 分钟", "0 分钟"}));
        // Today's empty text invites the user to start or add a session; the text for a past day,
        // checked at the end, merely states that there is none.
        QCOMPARE(ScreenRig::hint(rig.page->dayCard()), QStringLiteral("今天还没有专注记录。开始一次计时，或点右上角「补录」。"));
        QCOMPARE(ScreenRig::hint(rig.page->distributionCard()), QStringLiteral("这段时间没有专注记录。"));
        QCOMPARE(rig.page->monthCard()->findChild<QLabel*>(QStringLiteral("focusMonthLine"))->text(),
                 QStringLiteral("这个月还没有专注记录"));
        // The rig's clock stands in March, so the chart has 31 slots even without data.
        QCOMPARE(rig.page->monthChart()->minutesByDay(), QList<int>(31, 0));
        QVERIFY(!rig.page->shareButton()->isEnabled());
        QVERIFY(!rig.page->dayNavigator()->forwardButton()->isEnabled());
        rig.click(rig.page->dayNavigator()->backButton());
        QCOMPARE(ScreenRig::hint(rig.page->dayCard()), QStringLiteral("这一天没有专注记录。"));
    }

    // The filter sheet lists every target of all time; a choice narrows every card; a target whose sessions
    // are all gone keeps its chip over empty cards until "看全部".
    void filter()
    {
        ScreenRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 10, 12, 0));
        const FocusSession read =
            rig.addSession(FakeClock::at(2025, 3, 10, 8, 0), 30, FocusStatsRig::itemTarget("i1", "读书"));
        rig.addSession(FakeClock::at(2025, 3, 10, 9, 0), 20, FocusStatsRig::goalTarget("g1", "跑步"));
        // A session without a target from an earlier month. It lies outside the day, week and
        // month shown at first, yet it has to appear in the filter sheet and count in the totals.
        rig.addSession(FakeClock::at(2025, 2, 1, 9, 0), 10);
        rig.open();
        QCOMPARE(rig.page->filterChip()->text(), QStringLiteral("全部对象"));
        QVERIFY(!rig.page->clearFilterButton());

        // The task is held and not awaited, because the test itself has to answer the sheet.
        auto picking = rig.page->_pickFilter();
        rig.settle();
        AppSheet* sheet = rig.overlay<AppSheet>();
        QVERIFY(sheet);
        const QList<SheetListRow*> rows = sheet->findChildren<SheetListRow*>();
        // One row for no filter and one for each of the three groups: "读书", "跑步" and the session
        // without a target.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0)->title(), QStringLiteral("全部对象"));
        // The trailing mark is on the first row because no filter is set yet.
        QVERIFY(rows.at(0)->trailing());
        QCOMPARE(rows.at(1)->title(), QStringLiteral("读书"));
        QCOMPARE(rows.at(1)->subtitle(), QStringLiteral("共 30 分钟 · 1 次"));
        rows.at(1)->click();
        rig.settle();
        QCOMPARE(rig.page->filterChip()->text(), QStringLiteral("只看「读书」"));
        QCOMPARE(ScreenRig::figures(rig.page->totalsCard()).first(), QStringLiteral("1"));
        QCOMPARE(rig.rows().size(), 1);

        // Removes the one session that matches the filter. The chip must keep its name although no
        // stored session carries that target now.
        auto deleting = deleteFocusSessionWithUndo(rig.screen, *rig.state, read);
        rig.settle();
        QCOMPARE(rig.page->filterChip()->text(), QStringLiteral("只看「读书」"));
        QCOMPARE(ScreenRig::figures(rig.page->totalsCard()).first(), QStringLiteral("0"));
        QVERIFY(!rig.page->shareButton()->isEnabled());
        QCOMPARE(rig.rows().size(), 0);
        rig.click(rig.page->clearFilterButton());
        QVERIFY(!rig.page->filterKey());
        QCOMPARE(rig.page->filterChip()->text(), QStringLiteral("全部对象"));
        // Two sessions remain, the check-in one and the one from February, so the totals are not
        // limited to the current month.
        QCOMPARE(ScreenRig::figures(rig.page->totalsCard()).first(), QStringLiteral("2"));
        QVERIFY(rig.page->shareButton()->isEnabled());
    }

    // A session across midnight belongs to the day of its end only; the right arrow stops at today.
    void dayNavigation()
    {
        ScreenRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 10, 12, 0));
        // 23:50 plus 40 minutes ends at 00:30 on 10 March. The screen opens on that day and has to
        // list the session there, with its full 40 minutes, and leave 9 March empty.
        rig.addSession(FakeClock::at(2025, 3, 9, 23, 50), 40, FocusStatsRig::itemTarget("i1", "读书"));
        rig.open();
        QCOMPARE(rig.rows().size(), 1);
        QCOMPARE(FocusSessionRow::timesText(rig.state->focusSessions().first()), QStringLiteral("23:50–00:30"));
        QCOMPARE(ScreenRig::figures(rig.page->dayCard()), (QStringList{"1", "40 分钟"}));
        rig.click(rig.page->dayNavigator()->backButton());
        QCOMPARE(rig.page->day(), QDate(2025, 3, 9));
        QCOMPARE(rig.rows().size(), 0);
        QVERIFY(rig.page->dayNavigator()->forwardButton()->isEnabled());
        rig.click(rig.page->dayNavigator()->forwardButton());
        QCOMPARE(rig.page->day(), QDate(2025, 3, 10));
        QVERIFY(!rig.page->dayNavigator()->forwardButton()->isEnabled());
    }

    // The period switch puts the anchor back on today; the arrows move it, the right one stopping at the
    // current period; the cards keep their own dates.
    void periodNavigation()
    {
        ScreenRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 12, 12, 0));
        // The clock is on Wednesday 12 March, so 3 March falls in the week before: the current
        // week has no bars, and one step back shows this session.
        rig.addSession(FakeClock::at(2025, 3, 3, 9, 0), 45, FocusStatsRig::itemTarget("i1", "读书"));
        rig.open();
        QCOMPARE(rig.page->period(), FocusPeriod::week);
        QCOMPARE(ScreenRig::hint(rig.page->distributionCard()), QStringLiteral("这段时间没有专注记录。"));
        QVERIFY(!rig.page->periodNavigator()->forwardButton()->isEnabled());
        rig.click(rig.page->periodNavigator()->backButton());
        QCOMPARE(rig.barTitles(), QStringList{"读书|45 分钟 · 100%"});
        QCOMPARE(rig.page->distributionCard()->findChild<QLabel*>(QStringLiteral("focusPeriodSum"))->text(),
                 QStringLiteral("共 45 分钟"));
        QVERIFY(rig.page->periodNavigator()->forwardButton()->isEnabled());
        // Moving the period leaves the day card on today.
        QCOMPARE(rig.page->day(), QDate(2025, 3, 12));

        auto* periods = rig.page->distributionCard()->findChild<SegmentedChoice*>();
        // Button 2 is the month. The anchor was a week back; the switch returns it to 12 March, so
        // the forward arrow is off again, and the month includes the session of 3 March.
        periods->button(2)->click();
        rig.settle();
        QCOMPARE(rig.page->period(), FocusPeriod::month);
        QCOMPARE(rig.page->anchor(), QDate(2025, 3, 12));
        QVERIFY(!rig.page->periodNavigator()->forwardButton()->isEnabled());
        QCOMPARE(rig.barTitles().size(), 1);
    }

    // Nine targets give eight bars and "其他 1 项"; only check-in time in the quadrant view gives one bar at
    // 100 % and the insight asking for items.
    void targetAndQuadrantViews()
    {
        ScreenRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 10, 23, 0));
        for (int i = 0; i < 9; ++i) {
            // Lengths fall by five from 50 to 10 minutes, 270 in all. The first eight targets get
            // bars of their own and the ninth goes into the rest: 10 of 270 is 3.7 %, shown as 4
            // %.
            rig.addSession(FakeClock::at(2025, 3, 10, 8 + i, 0), 50 - 5 * i,
                           FocusStatsRig::itemTarget(QStringLiteral("i%1").arg(i), QStringLiteral("事项%1").arg(i)));
        }
        rig.open();
        const QStringList bars = rig.barTitles();
        QCOMPARE(bars.size(), 9);
        QCOMPARE(bars.first(), QStringLiteral("事项0|50 分钟 · 19%")); // 50 of 270
        QCOMPARE(bars.last(), QStringLiteral("其他 1 项|10 分钟 · 4%"));

        // A second rig with its own state, so the nine items above do not count here. 30 of 45
        // minutes is 67 % and 15 is 33 %.
        ScreenRig only;
        only.clock.set(FakeClock::at(2025, 3, 10, 23, 0));
        only.addSession(FakeClock::at(2025, 3, 10, 9, 0), 30, FocusStatsRig::goalTarget("g1", "跑步"));
        only.addSession(FakeClock::at(2025, 3, 10, 10, 0), 15, FocusStatsRig::goalTarget("g2", "早起"));
        only.open();
        QCOMPARE(only.barTitles(), (QStringList{"跑步|30 分钟 · 67%", "早起|15 分钟 · 33%"}));
        QCOMPARE(only.page->distributionCard()->findChildren<FocusBarRow*>().first()->bar().tag, QStringLiteral("打卡"));
        only.page->distributionCard()->findChild<QPushButton*>(QStringLiteral("focusByQuadrant"))->click();
        only.settle();
        QVERIFY(only.page->byQuadrant());
        // Check-in targets have no quadrant, so both sessions merge into one bar: 30 plus 15
        // minutes.
        QCOMPARE(only.barTitles(), QStringList{"打卡习惯|45 分钟 · 100%"});
        QCOMPARE(only.page->distributionCard()->findChild<QLabel*>(QStringLiteral("focusInsight"))->text(),
                 QStringLiteral("专注时选一件事项，就能看出时间花在了哪个象限。"));
    }

    // The rows' details, their menu, and a delete through it that the screen shows at once.
    void sessionRows()
    {
        ScreenRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 10, 12, 0));
        const FocusSession timed =
            rig.addSession(FakeClock::at(2025, 3, 10, 8, 0), 25, std::nullopt, FocusMode::stopwatch);
        // Updating the session marks it as edited, which adds "改过" to its detail. The title of
        // blanks tests the replacement text: a target is set, so the row must say "（无标题）" and not
        // "未指定".
        await(rig.state->updateFocusSession(timed.id, 25, timed.startedAt, FocusStatsRig::itemTarget("i1", "  ")));
        const FocusSession manual = await(rig.state->addManualFocusSession(20, FakeClock::at(2025, 3, 10, 9, 0), std::nullopt));
        rig.addSession(FakeClock::at(2025, 3, 10, 10, 0), 25, FocusStatsRig::goalTarget("g1", "跑步"));
        rig.open();
        const QList<FocusSessionRow*> rows = rig.rows();
        // The rows run from the earliest start to the latest: 08:00, 09:00, 10:00.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0)->title(), QStringLiteral("（无标题）"));
        QCOMPARE(rows.at(0)->detail(), QStringLiteral("25 分钟 · 正计时 · 改过"));
        QCOMPARE(rows.at(1)->title(), QStringLiteral("未指定"));
        QCOMPARE(rows.at(1)->detail(), QStringLiteral("20 分钟 · 补录"));
        QCOMPARE(rows.at(2)->detail(), QStringLiteral("25 分钟 · 番茄钟 · 打卡习惯"));
        ItemActionsMenu* menu = rows.at(1)->menu();
        QCOMPARE(menu->toolTip(), QStringLiteral("编辑或删除"));
        QCOMPARE(menu->actions().size(), 2);
        QVERIFY(menu->actions().at(1).destructive);
        // Action 0 edits and action 1 deletes. The handler is called directly, without opening the
        // menu.
        menu->actions().at(1).onTap();
        rig.settle();
        QVERIFY(!rig.session(manual.id));
        QCOMPARE(rig.rows().size(), 2);
        QCOMPARE(rig.barText(), QStringLiteral("已删除这条专注记录（20 分钟）"));

        // The rows are fetched again because the list from before the deletion may hold widgets
        // that are gone.
        rig.rows().at(0)->menu()->actions().at(0).onTap();
        rig.settle();
        auto* editor = rig.window->findChild<FocusSessionEditor*>();
        QVERIFY(editor);
        // The editor was opened with an existing record, so it must not be in add mode.
        QVERIFY(!editor->isNew());
    }

    // The month card of a leap February: 29 slots, numbers under 1, 5 ... 25; March also under 30; the
    // right arrow stops at today's month, whose bar is the solid one.
    void monthChart()
    {
        ScreenRig rig;
        rig.clock.set(FakeClock::at(2024, 3, 10, 12, 0));
        rig.addSession(FakeClock::at(2024, 2, 29, 9, 0), 60);
        rig.addSession(FakeClock::at(2024, 3, 10, 9, 0), 30);
        rig.open();
        QCOMPARE(rig.page->monthChart()->todayDay(), std::optional<int>(10));
        QVERIFY(!rig.page->monthNavigator()->forwardButton()->isEnabled());
        rig.click(rig.page->monthNavigator()->backButton());
        QCOMPARE(rig.page->month(), QDate(2024, 2, 1));
        const QList<int> feb = rig.page->monthChart()->minutesByDay();
        QCOMPARE(feb.size(), 29);
        // The session of 29 February has to land in the last slot, which a chart built for 28 days
        // would not have.
        QCOMPARE(feb.last(), 60);
        // No day is marked as today once another month is shown.
        QVERIFY(!rig.page->monthChart()->todayDay());
        QCOMPARE(rig.page->monthCard()->findChild<QLabel*>(QStringLiteral("focusMonthLine"))->text(),
                 QStringLiteral("共 1 小时 · 有 1 天在专注"));
        // 290 wide over 29 days and 310 over 31 both give slots of 10, so the label lists differ
        // through the number of days alone.
        QCOMPARE(FocusMonthBars::layoutFor(feb, 290, 112).labelDays, (QList<int>{1, 5, 10, 15, 20, 25}));
        QCOMPARE(FocusMonthBars::layoutFor(QList<int>(31, 0), 310, 112).labelDays,
                 (QList<int>{1, 5, 10, 15, 20, 25, 30}));
        // An empty list of days gives a layout without bars.
        QVERIFY(FocusMonthBars::layoutFor({}, 310, 112).bars.isEmpty());
    }

    void barGeometry()
    {
        QList<int> minutes(31, 0);
        minutes[0] = 100;
        minutes[1] = 1;
        // 310 over 31 days makes slots of 10, and the bar takes 6.2 of that. The first bar is
        // centred in its slot at 5, hence the left edge 5 - 3.1. The baseline 94 leaves 18 of the
        // 112 below the bars, and the largest value, 100 minutes, fills the whole 94.
        const FocusMonthBarsLayout layout = FocusMonthBars::layoutFor(minutes, 310, 112);
        QCOMPARE(layout.baseline, 94.0);
        QCOMPARE(layout.barWidth, 6.2);
        QCOMPARE(layout.bars.at(0), QRectF(5 - 3.1, 0, 6.2, 94));
        // In proportion, 1 of 100 minutes would be 0.94 high; the minimum keeps it visible. A day
        // without minutes gets an empty rectangle and not the minimum.
        QCOMPARE(layout.bars.at(1).height(), 3.0); // at least 3 high
        QVERIFY(layout.bars.at(2).isEmpty());
        // The bar width is bounded at both ends: slots of 1 would give 0.62 but yield 2, and slots
        // of 100 would give 62 but yield 14.
        QCOMPARE(FocusMonthBars::layoutFor(minutes, 31, 112).barWidth, 2.0);
        QCOMPARE(FocusMonthBars::layoutFor(minutes, 3100, 112).barWidth, 14.0);
    }

    // The rest outweighing the first target fills its bar; shares round halves away from zero.
    void barFigures()
    {
        QList<FocusBucket> buckets;
        // The first bucket has 20 minutes and the other ten have 10 each. Eight get their own
        // bars, and the last three add up to 30 minutes. Fractions are relative to the first bar,
        // so the rest has 30 / 20 = 1.5, a value above 1 that drawing has to cope with.
        for (int i = 0; i < 11; ++i)
            buckets.append(FocusBucket{QStringLiteral("k%1").arg(i), QStringLiteral("t%1").arg(i), FocusTargetKind::item,
                                       i == 0 ? 20 : 10, 1});
        const QList<FocusStatBar> bars = focusTargetBars(buckets);
        QCOMPARE(bars.size(), 9);
        QCOMPARE(bars.last().title, QStringLiteral("其他 3 项"));
        QCOMPARE(bars.last().fraction, 1.5);
        // 12.5 % becomes 13 and 0.5 % becomes 1.
        QCOMPARE(focusSharePercent(0.125), 13);
        QCOMPARE(focusSharePercent(0.005), 1);
        // With a total of zero minutes the share must be 0 and not the result of a division by
        // zero.
        QCOMPARE(focusTargetBars({FocusBucket{QStringLiteral("none"), QStringLiteral("未指定"), std::nullopt, 0, 2}})
                     .first()
                     .share,
                 0.0);
    }

    // Each change of the state shows at once; "补录" adds to the day shown.
    void rebuildsAndAddsToTheShownDay()
    {
        ScreenRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 10, 12, 0));
        rig.open();
        // Added while the screen is already open: the row, the filter bar and sharing have to
        // appear without opening it again.
        rig.addSession(FakeClock::at(2025, 3, 10, 9, 0), 25);
        rig.settle();
        QCOMPARE(rig.rows().size(), 1);
        QVERIFY(rig.page->filterChip());
        QVERIFY(rig.page->shareButton()->isEnabled());
        // Moves the day card to 9 March, so that the date in the editor shows whether it took the
        // shown day or today.
        rig.click(rig.page->dayNavigator()->backButton());
        rig.page->addButton()->click();
        rig.settle();
        auto* editor = rig.window->findChild<FocusSessionEditor*>();
        QVERIFY(editor);
        QCOMPARE(editor->dateText()->text(), QStringLiteral("3月9日 周日"));
    }
};

PLINDO_TEST(FocusStatsScreenTest)
#include "tst_focus_stats_screen.moc"
