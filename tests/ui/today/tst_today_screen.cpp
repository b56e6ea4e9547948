/*
 * Works the Today tab the way a user does, with clicks, swipes, menu entries and dialogs, and
 * compares the sections, tiles and texts that come out. A tick travels from the check to the app
 * state, the state's change rebuilds the tab, and the ticked row lingers in place until a manually
 * advanced 700 ms timer lets it move to the done section. settle() must run between an action and
 * the checks that depend on its rebuild, and tiles are looked up again afterwards, since a changed
 * row may be a new widget. The clock is the rig's as well, and the tests play around Monday, 10
 * March 2025.
 */
#include "items/quick_add_sheet.h"
#include "kit/controls/done_check.h"
#include "kit/paint/skin_progress_bar.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/item_actions_menu.h"
#include "lookback/day_timeline_screen.h"
#include "lookback/review_screen.h"
#include "moments/life_quotes_editor_sheet.h"
#include "test_registry.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "today/today_cards.h"
#include "today/today_header.h"
#include "today/today_sections.h"
#include "today_rig.h"
#include "utils/logical_day.h"

#include <QLabel>
#include <QScrollArea>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Sends a real mouse click, then lets the rebuild through. The check passed in may belong to a
// tile which that rebuild replaces, so callers fetch the tile again before reading it.
void tap(DoneCheck* check)
{
    QTest::mouseClick(check, Qt::LeftButton);
    ItemsFixture::settle();
}

// Collects the text of QLabels at any depth, hidden ones included. Text that a widget paints
// itself, or that a button carries, does not appear here.
QStringList labelsOf(QWidget* within)
{
    QStringList out;
    for (QLabel* label : within->findChildren<QLabel*>())
        out << label->text();
    return out;
}

} // namespace

class TstTodayScreen : public QObject {
    Q_OBJECT
private slots:
    void emptyDay()
    {
        TodayRig f;
        TodayHeader* header = f.today->header();
        QCOMPARE(header->greeting(), QStringLiteral("早上好"));
        QCOMPARE(header->dateLine(), QStringLiteral("3月10日 星期一"));
        // With nothing to do there is no 0/0: the count is empty and the bar hidden.
        QVERIFY(header->countText().isEmpty());
        QVERIFY(header->progressBar()->isHidden());
        QCOMPARE(f.today->hintText(), QStringLiteral("今天没有要做的事，享受专注时光 ☕"));
        // A day on which nothing was planned is not a day on which everything was done, so the
        // hint and the quote appear instead of the card.
        QVERIFY(!f.today->allDoneCard());
        QVERIFY(f.today->quoteFooter());
        QCOMPARE(f.today->quoteFooter()->text(), todayQuoted(f.state->lifeCardQuote()));
        // Compares names and order together. The plan and done sections are left out when empty,
        // while the routines keep their place and say that there are none.
        QCOMPARE(f.today->mainSections(), (QStringList{QStringLiteral("todayTasks"), QStringLiteral("todayRoutines"),
                                                       QStringLiteral("todayQuote")}));
        QCOMPARE(f.today->routinesHeader()->title(), QStringLiteral("今日例行"));
        QVERIFY(labelsOf(f.today->mainColumn()).contains(QStringLiteral("今天没有例行安排")));
    }

    void greetingFollowsTheLocalHour()
    {
        TodayRig f;
        // The logical day starts at 05:30 here, but the greeting reads the clock.
        LogicalDay::setDayStartMinute(330);
        // 330 minutes is 05:30, so 04:59 and 05:00 on the 11th both still belong to the 10th and
        // the date line must not move. The greeting changes between those two minutes, which shows
        // that its own limit is at 05:00 by the clock.
        f.clock.set(TodayRig::at(3, 11, 4, 59));
        f.today->rebuild();
        QCOMPARE(f.today->header()->greeting(), QStringLiteral("夜深了"));
        QCOMPARE(f.today->header()->dateLine(), QStringLiteral("3月10日 星期一"));
        f.clock.set(TodayRig::at(3, 11, 5, 0));
        f.today->rebuild();
        QCOMPARE(f.today->header()->greeting(), QStringLiteral("早上好"));
        QCOMPARE(f.today->header()->dateLine(), QStringLiteral("3月10日 星期一"));
    }

    void completionLingersWithTheOrderFrozen()
    {
        TodayRig f;
        f.addScheduled(QStringLiteral("甲"), TodayRig::at(3, 10, 10, 0));
        f.addScheduled(QStringLiteral("乙"), TodayRig::at(3, 10, 11, 0));
        f.addScheduled(QStringLiteral("丙"), TodayRig::at(3, 10, 12, 0));
        ItemsFixture::settle();
        const QStringList all{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
        QCOMPARE(TodayRig::titles(f.today->todayTiles()), all);
        QCOMPARE(f.today->header()->countText(), QStringLiteral("完成 0/3"));

        // The middle one is ticked, because a row that jumped to either end would then show in the
        // order.
        tap(f.tile(QStringLiteral("乙"))->doneCheck());
        QCOMPARE(TodayRig::titles(f.today->todayTiles()), all);
        // Looked up again, since the tick may have given the row a new tile.
        TodayTaskTile* lingering = f.tile(QStringLiteral("乙"));
        QVERIFY(lingering->doneCheck()->isDone());
        QVERIFY(lingering->titleStruckThrough());
        QVERIFY(!f.today->doneHeader()); // not among the done ones yet
        // The count does not wait for the row: it goes to 1/3 at once, while the row still stands
        // among the open ones.
        QCOMPARE(f.today->header()->countText(), QStringLiteral("完成 1/3"));

        // Added meanwhile: last, even though it sorts first.
        f.addScheduled(QStringLiteral("丁"), TodayRig::at(3, 10, 9, 30), Quadrant::importantUrgent);
        ItemsFixture::settle();
        QCOMPARE(TodayRig::titles(f.today->todayTiles()), all + QStringList{QStringLiteral("丁")});

        // 699 ms and then 1 ms pin the linger to exactly 700 ms: the row must still be there
        // before the last millisecond and gone after it.
        f.lingers.advance(699ms);
        ItemsFixture::settle();
        QCOMPARE(f.today->todayTiles().size(), 4);
        f.lingers.advance(1ms);
        ItemsFixture::settle();
        // With the last linger over the order is free again. The urgent item added meanwhile moves
        // from the end to the front, and the ticked one leaves for the done section.
        QCOMPARE(TodayRig::titles(f.today->todayTiles()),
                 (QStringList{QStringLiteral("丁"), QStringLiteral("甲"), QStringLiteral("丙")}));
        QCOMPARE(f.today->doneHeader()->title(), QStringLiteral("今天已完成 1 项"));
    }

    void untickingALingeringItemKeepsItOpenInPlace()
    {
        TodayRig f;
        f.addScheduled(QStringLiteral("甲"), TodayRig::at(3, 10, 10, 0));
        const Item b = f.addScheduled(QStringLiteral("乙"), TodayRig::at(3, 10, 11, 0));
        ItemsFixture::settle();
        tap(f.tile(QStringLiteral("乙"))->doneCheck());
        // The second tick comes within the linger and takes the completion back. The tile is
        // fetched anew, because the first tick may have replaced it.
        tap(f.tile(QStringLiteral("乙"))->doneCheck());
        QCOMPARE(f.item(b.id).status, ItemStatus::todo);
        QCOMPARE(TodayRig::titles(f.today->todayTiles()), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
        QVERIFY(!f.tile(QStringLiteral("乙"))->doneCheck()->isDone());
        // The full linger time passes after the un-tick. Had the first tick's timer still been in
        // force, the row would leave the list now.
        f.lingers.advance(700ms);
        ItemsFixture::settle();
        QCOMPARE(TodayRig::titles(f.today->todayTiles()), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
        QVERIFY(!f.today->doneHeader());
    }

    void endingTheScreenCancelsItsLingers()
    {
        TodayRig f;
        f.addScheduled(QStringLiteral("甲"), TodayRig::at(3, 10, 10, 0));
        ItemsFixture::settle();
        tap(f.tile(QStringLiteral("甲"))->doneCheck());
        // The first count proves that a linger was really pending, so the zero after the deletion
        // means it was cancelled. A timer left behind would fire for a screen that no longer
        // exists.
        QCOMPARE(f.lingers.pendingCount(), 1);
        delete f.today;
        QCOMPARE(f.lingers.pendingCount(), 0);
    }

    void moveAllOverdueMovesSchedulesOnly()
    {
        TodayRig f;
        // The two items are overdue for different reasons: this one by its schedule, the other by
        // a deadline with no schedule at all. The move treats them differently.
        f.addScheduled(QStringLiteral("昨天排的"), TodayRig::at(3, 9, 15, 0));
        NewItemFields due;
        due.deadline = TodayRig::at(3, 9, 18, 0);
        const Item late = f.add(QStringLiteral("昨天截止"), due);
        ItemsFixture::settle();
        QCOMPARE(f.today->overdueTiles().size(), 2);
        QCOMPARE(f.today->overdueHeader()->moveButton()->toolTip(), QStringLiteral("把逾期的事全部改排期"));

        ItemActionsPopup* menu = f.today->overdueHeader()->openMenu();
        QCOMPARE(menu->labelAt(0), QStringLiteral("全部挪到今天"));
        QCOMPARE(menu->labelAt(1), QStringLiteral("全部挪到明天"));
        // Wide enough for the words (icon, gaps and insets take 69 px of a row).
        QVERIFY(menu->rowRect(0).width() - 69 >=
                QFontMetrics(currentTheme().text.bodyLarge.font()).horizontalAdvance(menu->labelAt(0)));
        menu->choose(0);
        QTRY_COMPARE(f.barText(), QStringLiteral("已把 2 件事排到今天"));
        ItemsFixture::settle();
        // Only the schedule moved: the one late by its deadline is still overdue.
        QCOMPARE(TodayRig::titles(f.today->overdueTiles()), QStringList{QStringLiteral("昨天截止")});
        // The item that had no schedule is given one, today at 09:00, while its deadline stays
        // where it was. It is therefore counted among the 2 in the message and yet remains
        // overdue.
        QCOMPARE(f.item(late.id).scheduledAt, OptDateTime(TodayRig::at(3, 10, 9, 0)));
        QCOMPARE(f.item(late.id).deadline, OptDateTime(TodayRig::at(3, 9, 18, 0)));
        // The late item now has a time today as well, but it is listed once, with the overdue. The
        // other keeps its time of day, 15:00, and changes only its date.
        QCOMPARE(TodayRig::titles(f.today->todayTiles()), QStringList{QStringLiteral("昨天排的")});
        QCOMPARE(f.tile(QStringLiteral("昨天排的"))->metaText(), QStringLiteral("15:00"));

        f.bar()->actionButton()->click();
        // Undo takes the schedule away entirely instead of leaving a default time, and the other
        // item goes back to yesterday, so both are overdue again.
        QTRY_VERIFY(!f.item(late.id).scheduledAt);
        ItemsFixture::settle();
        QCOMPARE(f.today->overdueTiles().size(), 2);
    }

    // Hundreds of late or due items do not build hundreds of tiles at once: the list comes in batches as it is
    // scrolled, and what follows it (the quote) once it is whole.
    void longListsGrowAsTheyAreRead()
    {
        TodayRig f;
        for (int i = 0; i < 100; ++i)
            f.addScheduled(QStringLiteral("晚 %1").arg(i), TodayRig::at(3, 9, 15, 0));
        for (int i = 0; i < 30; ++i)
            f.addScheduled(QStringLiteral("今 %1").arg(i), TodayRig::at(3, 10, 15, 0));
        ItemsFixture::settle();
        constexpr int batch = TodayScreen::kTileBatch;
        // The first batch is filled from the overdue items alone. Today's tiles and the quote come
        // after them in the list and so do not exist yet.
        QCOMPARE(f.today->overdueTiles().size(), batch);
        QVERIFY(f.today->todayTiles().isEmpty());
        QVERIFY(!f.today->quoteFooter());

        QScrollBar* bar = f.today->mainScroll()->verticalScrollBar();
        // Rebuilds and the value they move do not grow it; the reader's scrolling does.
        bar->setValue(bar->maximum());
        // The bar was just set to its end by setValue, and this addition forces a rebuild. Neither
        // may count as reading on, or each edit near the end would build another batch.
        f.addScheduled(QStringLiteral("今 29b"), TodayRig::at(3, 10, 15, 30));
        ItemsFixture::settle();
        QCOMPARE(f.today->overdueTiles().size(), batch);
        // triggerAction emits actionTriggered, which setValue does not. That is how the test plays
        // the reader's own scrolling.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        ItemsFixture::settle();
        QCOMPARE(f.today->overdueTiles().size(), 2 * batch);
        QCOMPARE(f.today->overdueTiles().first()->item().title, QStringLiteral("晚 0"));
        QVERIFY(!f.today->quoteFooter());

        // A batch per scroll to the end, the late ones first, then today's; the quote once all are there.
        int scrolls = 0;
        // The limit of 20 ends the loop when the quote never comes. The counter is not touched
        // once the quote is there, because && stops before it, so it holds the exact number of
        // scrolls.
        while (!f.today->quoteFooter() && scrolls++ < 20) {
            // Today's tiles may begin only when the 100 late ones are complete, so nothing is ever
            // inserted above what has already been read.
            QVERIFY(f.today->todayTiles().isEmpty() || f.today->overdueTiles().size() == 100);
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            ItemsFixture::settle();
        }
        // There are 100 late items, 30 for today and the one added above: 131. Rounded up to whole
        // batches, less the two shown before the loop, that is the number of scrolls. With a batch
        // of 40, for instance, (131 + 39) / 40 = 4 batches leave 2 scrolls.
        QCOMPARE(scrolls, (131 + batch - 1) / batch - 2);
        QCOMPARE(f.today->overdueTiles().size(), 100);
        QCOMPARE(f.today->todayTiles().size(), 31);
        // Once grown, an edit keeps what was shown and where the reader is.
        bar->setValue(bar->maximum() / 2);
        // The middle is used because at the top or the end a lost position could go unnoticed.
        const int place = bar->value();
        f.addScheduled(QStringLiteral("今 30"), TodayRig::at(3, 10, 16, 0));
        ItemsFixture::settle();
        // 131 and the one just added: the rebuild must not fall back to a single batch, or the
        // reader's place would lie beyond the end of the list.
        QCOMPARE(f.today->overdueTiles().size() + f.today->todayTiles().size(), 132);
        QCOMPARE(bar->value(), place);
    }

    // Behind another tab it does not rebuild on every change; it catches up when shown again.
    void hiddenTabCatchesUpWhenShown()
    {
        TodayRig f;
        f.addScheduled(QStringLiteral("写周报"), TodayRig::at(3, 10, 14, 0));
        ItemsFixture::settle();
        QCOMPARE(f.today->todayTiles().size(), 1);
        // The pointer is kept to tell a tile that was left alone from one rebuilt with the same
        // content.
        const TodayTaskTile* tile = f.today->todayTiles().first();

        f.today->hide();
        f.addScheduled(QStringLiteral("买菜"), TodayRig::at(3, 10, 15, 0));
        ItemsFixture::settle();
        QCOMPARE(f.today->todayTiles().size(), 1);
        QCOMPARE(f.today->todayTiles().first(), tile);

        // No settle() follows: the tab must have caught up by the time show() returns, so that the
        // old list is never what the user comes back to.
        f.today->show();
        QCOMPARE(f.today->todayTiles().size(), 2);
        QCOMPARE(f.today->todayTiles().at(1)->item().title, QStringLiteral("买菜"));
    }

    // A change reaches the tab as a change: ticking one row of many makes the rows that changed (its
    // lingering look, then its row among the done ones), keeps every other tile, and a return to the tab
    // with nothing changed makes none.
    void aTickCostsTheRowsItChanged()
    {
        // At 1000 wide the tab is in its two-column layout.
        TodayRig f(1000);
        // Zero-padded names from 事项00 to 事项11, a minute apart, give each row a fixed place, so the
        // tick does not reorder the others.
        for (int i = 0; i < 12; ++i)
            f.addScheduled(QStringLiteral("事项%1").arg(i, 2, 10, QLatin1Char('0')), TodayRig::at(3, 10, 10, i));
        ItemsFixture::settle();
        const QList<TodayTaskTile*> before = f.today->todayTiles();
        QCOMPARE(before.size(), 12);
        // A running count of the rows built by the screen. The checks below compare differences,
        // so what the first build cost does not matter.
        int made = f.today->rowsMade();

        tap(f.tile(QStringLiteral("事项03"))->doneCheck());
        ItemsFixture::settle();
        // The whole life of a tick is covered: the change to the lingering look, and then the
        // row's departure when the linger ends.
        f.lingers.advance(700ms);
        ItemsFixture::settle();
        QCOMPARE(f.today->todayTiles().size(), 11);
        // Compares pointers, not titles: each of the 11 remaining tiles must be the very widget
        // that was there before the tick.
        for (TodayTaskTile* tile : f.today->todayTiles())
            QVERIFY2(before.contains(tile), qPrintable(tile->item().title));
        QCOMPARE(f.today->doneHeader()->title(), QStringLiteral("今天已完成 1 项"));
        // The allowance of four covers both steps of the tick. Rebuilding the list would cost
        // eleven rows or more.
        QVERIFY2(f.today->rowsMade() - made <= 4, qPrintable(QString::number(f.today->rowsMade() - made)));

        made = f.today->rowsMade();
        const QList<TodayTaskTile*> shown = f.today->todayTiles();
        f.today->hide();
        ItemsFixture::settle();
        f.today->show();
        ItemsFixture::settle();
        // Hiding and showing with no change in between must build nothing, and the same pointers
        // must still be there in the same order.
        QCOMPARE(f.today->rowsMade(), made);
        QCOMPARE(f.today->todayTiles(), shown);

        // An edit of one item while the tab is away remakes that row alone when it is back.
        const Item edited = shown.at(5)->item();
        // edited is a copy of the item, so it stays usable if its tile is replaced. With 事项03
        // gone, index 5 is 事项06.
        f.today->hide();
        await(f.state->setQuadrant(edited.id, Quadrant::importantUrgent));
        ItemsFixture::settle();
        f.today->show();
        ItemsFixture::settle();
        // made still holds the count from before the idle return, which was shown to cost nothing,
        // so the difference here is the price of this one edit.
        QVERIFY2(f.today->rowsMade() - made <= 2, qPrintable(QString::number(f.today->rowsMade() - made)));
        QCOMPARE(f.today->todayTiles().first()->item().title, edited.title); // first now: the most urgent
        QCOMPARE(f.today->todayTiles().first()->item().quadrant, Quadrant::importantUrgent);
        QCOMPARE(f.today->todayTiles().size(), 11);
    }

    void narrowAndWideLayouts()
    {
        // The two widths lie on either side of the limit: 839 is the last narrow one and 840 the
        // first wide one.
        for (const int width : {839, 840}) {
            TodayRig f(width);
            f.addScheduled(QStringLiteral("写周报"), TodayRig::at(3, 10, 14, 0));
            // The plan brings a task and a routine of its own. The routine added below stands
            // outside the plan and so belongs to the routines section.
            const ItemsFixture::PlanSetup plan = f.addPlan();
            await(f.state->scheduleItem(plan.task.id, TodayRig::at(3, 10, 19, 0)));
            await(f.state->addRoutine(Routine(QStringLiteral("r-own"), QStringLiteral("读书"), RecurrenceType::daily,
                                              {}, 21, 0, clockNow())));
            await(f.state->setStatus(f.add(QStringLiteral("早上跑步")).id, ItemStatus::done));
            ItemsFixture::settle();
            const bool wide = width == 840;
            QCOMPARE(f.today->isWideLayout(), wide);
            QCOMPARE(f.today->sideColumn()->isVisibleTo(f.window.get()), wide);
            QVERIFY(f.today->routinesHeader());
            // The routines header exists in both layouts, but its parent changes: the side column
            // when wide, the main column when narrow.
            QCOMPARE(f.today->sideColumn()->isAncestorOf(f.today->routinesHeader()), wide);
            if (wide) {
                QCOMPARE(f.today->mainSections(),
                         (QStringList{QStringLiteral("todayTasks"), QStringLiteral("todayPlan"),
                                      QStringLiteral("todayDone"), QStringLiteral("todayQuote")}));
                QVERIFY(f.today->statsCard());
                QCOMPARE(f.today->statsCard()->labels(), (QStringList{QStringLiteral("已完成"), QStringLiteral("专注"),
                                                                      QStringLiteral("连续"), QStringLiteral("逾期")}));
                // One item finished, no focus time, a streak of one day and nothing overdue, in
                // the order of the labels above.
                QCOMPARE(f.today->statsCard()->values(), (QStringList{QStringLiteral("1"), QStringLiteral("0"),
                                                                      QStringLiteral("1天"), QStringLiteral("0")}));
                // Index 3 is the overdue figure. At zero its icon takes the quiet outline colour.
                QCOMPARE(f.today->statsCard()->iconColors().at(3), currentTheme().scheme.outline);
            } else {
                // The routines sit between the plan and the done sections.
                QCOMPARE(f.today->mainSections(),
                         (QStringList{QStringLiteral("todayTasks"), QStringLiteral("todayPlan"),
                                      QStringLiteral("todayRoutines"), QStringLiteral("todayDone"),
                                      QStringLiteral("todayQuote")}));
                QVERIFY(!f.today->statsCard());
            }
            // The total of 2 is the plan's task and its routine, neither of them done. The count
            // is the same in both layouts.
            QCOMPARE(f.today->planTitle(), QStringLiteral("心愿计划 0/2"));
            QCOMPARE(TodayRig::titles(f.today->planTiles()), QStringList{QStringLiteral("第一次下水")});
            QCOMPARE(f.today->planRoutineTiles().size(), 1);
        }
    }

    void overduePlanItemStaysWithTheOverdue()
    {
        TodayRig f;
        const ItemsFixture::PlanSetup plan = f.addPlan();
        // Two days back, so the task qualifies for the overdue list as well as for the plan. It
        // must appear once, with the overdue.
        await(f.state->scheduleItem(plan.task.id, TodayRig::at(3, 8, 19, 0)));
        ItemsFixture::settle();
        QCOMPARE(TodayRig::titles(f.today->overdueTiles()), QStringList{QStringLiteral("第一次下水")});
        QVERIFY(f.today->planTiles().isEmpty());
        QCOMPARE(f.today->planTitle(), QStringLiteral("心愿计划 0/1")); // its routine
        // Outside its plan's section the task carries the plan's name as a tag, so it can still be
        // told where it belongs.
        QVERIFY(f.tile(QStringLiteral("第一次下水"))->tagTexts().contains(QStringLiteral("学会游泳")));
    }

    void doneSectionCollapsesOnEveryEntry()
    {
        TodayRig f;
        // One item and one routine are finished, and the header counts both: 2.
        await(f.state->setStatus(f.add(QStringLiteral("早上跑步")).id, ItemStatus::done));
        await(f.state->addRoutine(
            Routine(QStringLiteral("r"), QStringLiteral("散步"), RecurrenceType::daily, {}, 20, 0, clockNow())));
        await(f.state->toggleRoutineCheckin(QStringLiteral("r")));
        ItemsFixture::settle();
        QCOMPARE(f.today->doneHeader()->title(), QStringLiteral("今天已完成 2 项"));
        // Folded, the section has no tiles at all, rather than hidden ones.
        QVERIFY(f.today->doneTiles().isEmpty());

        // The click is aimed near the left corner, because the header also carries the timeline
        // button and a click there leads elsewhere.
        QTest::mouseClick(f.today->doneHeader(), Qt::LeftButton, {}, QPoint(10, 10));
        ItemsFixture::settle();
        QVERIFY(f.today->doneExpanded());
        QCOMPARE(f.today->doneTiles().size(), 2);
        // Finished items come before ticked routines, so the first tile is the item and the last
        // one the routine.
        auto* item = qobject_cast<TodayDoneItemTile*>(f.today->doneTiles().first());
        QVERIFY(item);
        QCOMPARE(item->subtitle(), QStringLiteral("09:00 完成"));
        QCOMPARE(item->doneCheck()->toolTip(), QStringLiteral("恢复为未完成"));
        QVERIFY(qobject_cast<TodayDoneRoutineTile*>(f.today->doneTiles().last()));

        // A static call, so the caller needs no pointer to the screen. Entering the tab again
        // folds the section, whatever the user had left open.
        TodayScreen::notifyEntered();
        ItemsFixture::settle();
        QVERIFY(!f.today->doneExpanded());
        QVERIFY(f.today->doneTiles().isEmpty());
    }

    // The day's start is read with the rest: moved while the day and the minute stay, what counts as done
    // today follows (a completion at 02:00 belongs to the day before once the day starts at 04:00).
    void aMovedDayStartIsShownAtOnce()
    {
        TodayRig f;
        // The day start is process-wide. The guard puts it back to midnight even when a failed
        // check returns early, so later tests keep their days.
        const auto restore = qScopeGuard([] { LogicalDay::setDayStartMinute(0); });
        f.clock.set(FakeClock::at(2025, 3, 10, 2, 0));
        await(f.state->setStatus(f.add(QStringLiteral("凌晨改完稿子")).id, ItemStatus::done));
        f.clock.set(FakeClock::at(2025, 3, 10, 9, 0));
        // Moving the clock tells nobody, so the state's signal is raised by hand to make the tab
        // look again.
        emit f.state->changed();
        ItemsFixture::settle();
        QVERIFY(f.today->doneHeader());
        QCOMPARE(f.today->doneHeader()->title(), QStringLiteral("今天已完成 1 项"));

        LogicalDay::setDayStartMinute(4 * 60);
        emit f.state->changed();
        ItemsFixture::settle();
        // At 09:00 the logical day is the 10th with either start, so a tab that rebuilt only on a
        // new date would miss this change.
        QCOMPARE(LogicalDay::today(), QDate(2025, 3, 10));
        // The item done at 02:00 now belongs to the 9th, and with nothing else finished today the
        // whole section goes.
        QVERIFY(!f.today->doneHeader());
    }

    // Un-ticked among the done rows, an item is open again at once (no linger) and back in the list it left.
    void untickingInTheDoneSectionReopensTheItem_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addRow("today") << QStringLiteral("today");
        QTest::addRow("overdue") << QStringLiteral("overdue");
        QTest::addRow("plan") << QStringLiteral("plan");
    }
    void untickingInTheDoneSectionReopensTheItem()
    {
        QFETCH(QString, list);
        TodayRig f;
        // Called on the spot, so that item can be const although it is made in different ways. For
        // the plan it is read back from the state, because plan.task was taken before the task had
        // its schedule.
        const Item item = [&] {
            if (list != QStringLiteral("plan"))
                return f.addScheduled(QStringLiteral("交水费"), list == QStringLiteral("today")
                                                                    ? TodayRig::at(3, 10, 18, 0)
                                                                    : TodayRig::at(3, 9, 15, 0));
            const ItemsFixture::PlanSetup plan = f.addPlan();
            await(f.state->scheduleItem(plan.task.id, TodayRig::at(3, 10, 19, 0)));
            return f.item(plan.task.id);
        }();
        ItemsFixture::settle();
        // Reads the list anew on each call. The same lambda therefore serves before the tick,
        // after the linger and after the un-tick.
        const auto openTitles = [&] {
            return TodayRig::titles(list == QStringLiteral("today")     ? f.today->todayTiles()
                                    : list == QStringLiteral("overdue") ? f.today->overdueTiles()
                                                                        : f.today->planTiles());
        };
        QCOMPARE(openTitles(), QStringList{item.title});

        tap(f.tile(item.title)->doneCheck());
        // The linger has to be over first, since a row that still lingers is not yet in the done
        // section.
        f.lingers.advance(700ms);
        ItemsFixture::settle();
        QVERIFY(openTitles().isEmpty());
        QCOMPARE(f.item(item.id).status, ItemStatus::done);
        QTest::mouseClick(f.today->doneHeader(), Qt::LeftButton, {}, QPoint(10, 10));
        ItemsFixture::settle();
        // value(0) gives null for an empty list where first() would assert, and the cast passes
        // null on, so a missing row ends in a failed check and not a crash.
        auto* done = qobject_cast<TodayDoneItemTile*>(f.today->doneTiles().value(0));
        QVERIFY(done);
        QCOMPARE(done->item().id, item.id);
        QVERIFY(done->doneCheck()->isDone());

        tap(done->doneCheck());
        // Compared with the status the item had at the start, so the un-tick has to restore that
        // one. The completion time must go too, or the item would carry a trace of being done.
        QCOMPARE(f.item(item.id).status, item.status);
        QVERIFY(!f.item(item.id).completedAt);
        // Ticking starts a linger but un-ticking does not, so the row is back in its list without
        // any time being advanced.
        QCOMPARE(f.lingers.pendingCount(), 0);
        QCOMPARE(openTitles(), QStringList{item.title});
        QVERIFY(!f.tile(item.title)->doneCheck()->isDone());
        QVERIFY(!f.tile(item.title)->titleStruckThrough());
        // It was the only finished thing, so the header goes along with its tile.
        QVERIFY(!f.today->doneHeader());
        QVERIFY(f.today->doneTiles().isEmpty());
    }

    // Where the tab's ways out lead: "回顾" and the all-done card to the review, the quote to its editor,
    // "今天的Plindo ›" to the day's timeline (without folding the done rows open).
    void waysOutOfTheTab()
    {
        // This rig also has a page stack: topPage() tells which page is in front, and back()
        // returns from it.
        TodayRootRig f;
        const Item item = f.add(QStringLiteral("买菜"));
        ItemsFixture::settle();
        QWidget* home = f.topPage();
        QCOMPARE(home, static_cast<QWidget*>(f.today));

        QToolButton* review = f.today->header()->reviewButton();
        QCOMPARE(review->toolTip(), QStringLiteral("回顾"));
        QTest::mouseClick(review, Qt::LeftButton);
        QVERIFY(qobject_cast<ReviewScreen*>(f.topPage()));
        f.back();

        QVERIFY(f.today->quoteFooter());
        QTest::mouseClick(f.today->quoteFooter(), Qt::LeftButton);
        ItemsFixture::settle();
        // The quote's editor is a sheet laid over the tab, not a page of its own, so the front
        // page must not change.
        QCOMPARE(f.topPage(), home);
        auto* sheet = f.overlay<AppSheet>();
        QVERIFY(sheet);
        QVERIFY(sheet->findChild<LifeQuotesEditorForm*>());
        sheet->dismiss();
        ItemsFixture::settle();

        // The item has no schedule, so it never stood in today's list. Finishing it is still
        // enough to bring up the all-done card, as nothing else is open.
        await(f.state->setStatus(item.id, ItemStatus::done));
        ItemsFixture::settle();
        QVERIFY(f.today->allDoneCard());
        QTest::mouseClick(f.today->allDoneCard(), Qt::LeftButton);
        QVERIFY(qobject_cast<ReviewScreen*>(f.topPage()));
        f.back();

        QPushButton* timeline = f.today->doneHeader()->timelineButton();
        QCOMPARE(timeline->text(), QStringLiteral("今天的Plindo ›"));
        QTest::mouseClick(timeline, Qt::LeftButton);
        QVERIFY(qobject_cast<DayTimelineScreen*>(f.topPage()));
        f.back();
        // The button sits inside a header that folds the rows open when clicked. This shows that
        // its click did not reach the header as well.
        QVERIFY(!f.today->doneExpanded());
        QVERIFY(f.today->doneTiles().isEmpty());
    }

    void everythingDone()
    {
        TodayRig f;
        const Item item = f.addScheduled(QStringLiteral("买菜"), TodayRig::at(3, 10, 18, 0));
        ItemsFixture::settle();
        // Checked before the tick, so that the card found later is the result of the completion.
        QVERIFY(!f.today->allDoneCard());
        tap(f.tile(QStringLiteral("买菜"))->doneCheck());
        f.lingers.advance(700ms);
        ItemsFixture::settle();
        QVERIFY(f.today->allDoneCard());
        QCOMPARE(f.today->allDoneCard()->headline(), QStringLiteral("今天全部完成，1 件事都做到了"));
        // The card takes the place of the quote, while the hint about an empty list stays.
        QVERIFY(!f.today->quoteFooter());
        QCOMPARE(f.today->header()->countText(), QStringLiteral("完成 1/1"));
        QCOMPARE(f.today->header()->countColor(), AppSemanticColors::of(currentTheme()).success);
        // The mark heads for its full state, 1.0. Reading the target and not the current value
        // keeps the check independent of any animation.
        QCOMPARE(f.today->header()->markTarget(), 1.0);
        QCOMPARE(f.today->hintText(), QStringLiteral("今天没有要做的事，享受专注时光 ☕"));
        QCOMPARE(f.item(item.id).status, ItemStatus::done);
    }

    void swipes()
    {
        TodayRig f;
        // The parent has a sub-task, so deleting it later removes two of the three items.
        const Item parent = f.addScheduled(QStringLiteral("搬家"), TodayRig::at(3, 10, 10, 0));
        NewItemFields child;
        child.parentId = parent.id;
        f.add(QStringLiteral("打包"), child);
        const Item other = f.addScheduled(QStringLiteral("写周报"), TodayRig::at(3, 10, 11, 0));
        ItemsFixture::settle();

        // Right: completes, and the row slides back.
        SwipeRow* row = f.tile(QStringLiteral("写周报"))->swipeRow();
        // dragBy moves the row and release() decides what comes of it. Half the width is enough to
        // count as a swipe.
        row->dragBy(row->width() * 0.5);
        row->release();
        ItemsFixture::settle();
        QCOMPARE(f.item(other.id).status, ItemStatus::done);
        // A swipe completes the same way a tick does: the row lingers, and is still there to be
        // looked up.
        QVERIFY(f.today->lists()->isLingering(other.id));
        QCOMPARE(f.tile(QStringLiteral("写周报"))->swipeRow()->offset(), 0.0);
        // Right on a done (lingering) row: nothing changes.
        f.tile(QStringLiteral("写周报"))->swipeRow()->swipe(SwipeDirection::startToEnd);
        ItemsFixture::settle();
        QCOMPARE(f.item(other.id).status, ItemStatus::done);
        // A short drag is no swipe.
        row = f.tile(QStringLiteral("搬家"))->swipeRow();
        // A negative distance drags to the left. A fifth of the width falls short of a swipe, so
        // letting go must not raise the delete question.
        row->dragBy(-row->width() * 0.2);
        row->release();
        ItemsFixture::settle();
        QVERIFY(!f.overlay<DangerConfirmDialog>());

        // Left, cancelled: nothing.
        f.tile(QStringLiteral("搬家"))->swipeRow()->swipe(SwipeDirection::endToStart);
        auto* dialog = f.overlay<DangerConfirmDialog>();
        QVERIFY(dialog);
        QVERIFY(
            labelsOf(dialog->panel()).contains(QStringLiteral("确定删除「搬家」？删除后可在「设置 → 回收站」找回。")));
        QVERIFY(labelsOf(dialog->panel()).contains(QStringLiteral("删除事项")));
        dialog->cancelButton()->click();
        ItemsFixture::settle();
        // All three are still there, the lingering one included, since it is done and not deleted.
        // The absent bar shows that cancelling reports nothing.
        QCOMPARE(f.state->items().size(), 3);
        QVERIFY(!f.bar());

        // Left, confirmed: the item goes with its sub-task, and "撤销" brings both back.
        f.tile(QStringLiteral("搬家"))->swipeRow()->swipe(SwipeDirection::endToStart);
        f.overlay<DangerConfirmDialog>()->confirmButton()->click();
        // Three items less the parent and its sub-task leave the one that was completed above.
        QTRY_COMPARE(f.state->items().size(), 1);
        QCOMPARE(f.barText(), QStringLiteral("已删除「搬家」，可在回收站找回"));
        f.bar()->actionButton()->click();
        QTRY_COMPARE(f.state->items().size(), 3);
    }

    void projectProgressAndSubtasks()
    {
        TodayRig f;
        const Item project = f.addScheduled(QStringLiteral("搬家"), TodayRig::at(3, 10, 10, 0));
        NewItemFields child;
        child.parentId = project.id;
        child.deadline = TodayRig::at(3, 12, 18, 0);
        const Item pack = f.add(QStringLiteral("打包"), child);
        // The fields are used again for the second child, so the deadline is cleared first.
        // Otherwise both children would have one.
        child.deadline.reset();
        await(f.state->setStatus(f.add(QStringLiteral("叫车"), child).id, ItemStatus::done));
        ItemsFixture::settle();
        TodayTaskTile* tile = f.tile(QStringLiteral("搬家"));
        // One of the two children is done, hence 50%.
        QCOMPARE(tile->metaText(), QStringLiteral("10:00 · 进度 50%"));
        QVERIFY(tile->tagTexts().contains(QStringLiteral("项目")));
        QStringList entries;
        for (const ItemAction& action : tile->menu()->actions())
            entries << action.label;
        // The second entry reads 改排期 because the item has a time already. An item without one is
        // offered 排期 instead. As a project it also gets the entry that leads to its sub-tasks.
        QCOMPARE(entries, (QStringList{QStringLiteral("编辑"), QStringLiteral("改排期"),
                                       QStringLiteral("去待办查看子任务"), QStringLiteral("删除")}));

        // Narrow: a tap opens the sub-task block with the open children.
        emit tile->swipeRow()->tapped();
        ItemsFixture::settle();
        tile = f.tile(QStringLiteral("搬家"));
        // Just the open child is listed. The one already done counts towards the progress but
        // takes no line.
        QCOMPARE(tile->subtaskTitles(), QStringList{QStringLiteral("打包")});
        QVERIFY(labelsOf(tile).contains(QStringLiteral("截止 3/12 18:00")));
        // The tick may replace the parent's tile, which is why it is looked up once more before
        // its texts are read.
        tap(tile->subtaskChecks().first());
        QCOMPARE(f.item(pack.id).status, ItemStatus::done);
        tile = f.tile(QStringLiteral("搬家"));
        // Both children are done now, 2 of 2. With no open child left, the block shows a line that
        // invites ticking the project itself.
        QCOMPARE(tile->metaText(), QStringLiteral("10:00 · 进度 100%"));
        QCOMPARE(tile->subtaskTitles(), QStringList{QStringLiteral("子任务都做完了，可以勾掉这个项目 ✓")});
        // No lingering for a child ticked here.
        QVERIFY(!f.today->lists()->frozen());
    }

    void rescheduleWithTheTimeCancelled()
    {
        TodayRig f;
        NewItemFields fields;
        // Due today but without a schedule. That puts it in the list and makes the menu entry read
        // 排期.
        fields.deadline = TodayRig::at(3, 10, 20, 0);
        const Item item = f.add(QStringLiteral("交水费"), fields);
        ItemsFixture::settle();
        TodayTaskTile* tile = f.tile(QStringLiteral("交水费"));
        QCOMPARE(tile->menu()->actions().at(1).label, QStringLiteral("排期"));
        // The entry asks two questions in turn, first the day and then the time. Each dialog has
        // to be answered before the next one exists.
        tile->menu()->actions().at(1).onTap();
        auto* dialog = f.overlay<DatePickerDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->helpText(), QStringLiteral("排到哪一天"));
        QVERIFY(f.answerDate(QDate(2025, 3, 14)));
        QVERIFY(labelsOf(f.window->findChild<WheelTimePicker*>()).contains(QStringLiteral("几点做")));
        // nullopt stands for the time picker being cancelled. The chosen day still counts, and
        // 09:00 fills in for the time.
        QVERIFY(f.answerTime(std::nullopt));
        QTRY_COMPARE(f.item(item.id).scheduledAt, OptDateTime(TodayRig::at(3, 14, 9, 0)));
        QCOMPARE(f.barText(), QStringLiteral("已把「交水费」排到 3月14日 09:00"));
        f.bar()->actionButton()->click();
        // There was no schedule before, so undo has to leave none.
        QTRY_VERIFY(!f.item(item.id).scheduledAt);
    }

    void routines()
    {
        TodayRig f;
        Routine routine(QStringLiteral("r"), QStringLiteral("读书"), RecurrenceType::daily, {}, 21, 0, clockNow());
        // The lead time of ten minutes shows up in the subtitle next to the hour.
        routine.advanceMinutes = 10;
        await(f.state->addRoutine(routine));
        ItemsFixture::settle();
        QCOMPARE(f.today->routinesHeader()->title(), QStringLiteral("今日例行 0/1"));
        TodayRoutineTile* tile = f.today->routineTiles().first();
        QCOMPARE(tile->subtitle(), QStringLiteral("21:00 · 提前 10 分钟"));
        QCOMPARE(tile->doneCheck()->toolTip(), QStringLiteral("打卡完成"));
        QCOMPARE(tile->opacity(), 1.0);
        tap(tile->doneCheck());
        QVERIFY(f.state->isRoutineDoneToday(QStringLiteral("r")));
        // Fetched again after the tick. The routine does not leave its section when done: it stays
        // there dimmed to 0.6, with a tooltip that offers to undo the tick.
        tile = f.today->routineTiles().first();
        QVERIFY(tile->isDoneShown());
        QCOMPARE(tile->opacity(), 0.6);
        QCOMPARE(tile->doneCheck()->toolTip(), QStringLiteral("取消打卡"));
        QCOMPARE(f.today->routinesHeader()->title(), QStringLiteral("今日例行 1/1"));
        // A ticked routine is counted in two places, in its own section's 1/1 and among the things
        // finished today.
        QCOMPARE(f.today->doneHeader()->title(), QStringLiteral("今天已完成 1 项"));
    }

    void quickAddForToday()
    {
        TodayRig f;
        // Another static request: it reaches the screen that is up, which opens the sheet in its
        // window.
        TodayScreen::requestQuickAdd();
        ItemsFixture::settle();
        auto* sheet = f.window->findChild<QuickAddSheet*>();
        QVERIFY(sheet);
        // The sheet is given today's date, so what is added there lands on this tab.
        QCOMPARE(sheet->day(), QDate(2025, 3, 10));
        QVERIFY(labelsOf(f.overlay<AppSheet>()).contains(QStringLiteral("添加到今天")));
        QCOMPARE(f.today->addButton()->text(), QStringLiteral("添加"));
    }
};

PLINDO_TEST(TstTodayScreen)
#include "tst_today_screen.moc"
