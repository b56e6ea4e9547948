/*
 * Drives the schedule screen inside a real window with a fake clock, and checks it from both ends:
 * what the rows, headings, calendar and bar show, and what the app state has stored. A typical
 * case adds items through the fixture, lets pending work settle, acts by a tap, drop, menu choice
 * or static request, then reads the item back from the state. Undo cases click the bar's button
 * and expect the exact old moment, seconds included. The requested day and the item open in the
 * detail panel are reached through static calls and not through a screen, so they can outlive one.
 * Width matters in many cases, because 840 pixels divides the wide layout with its panel from the
 * narrow one.
 */
#include "items/item_editor_sheet.h"
#include "items/quick_add_sheet.h"
#include "kit/controls/done_check.h"
#include "kit/controls/empty_state.h"
#include "kit/sheets/app_sheet.h"
#include "render_shot.h"
#include "schedule_fixture.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// The cases live in March 2025, where the fixture's today is Monday the 10th. A day outside 1 to
// 31 would give an invalid date, not roll into the next month.
QDate marchScheduleScreen(int day)
{
    return QDate(2025, 3, day);
}

// Reads the item from the state at the moment of the call. An Item returned earlier by the fixture
// is a copy and would still hold the old schedule after a move.
OptDateTime scheduleOf(ItemsFixture& f, const QString& id)
{
    return f.item(id).scheduledAt;
}

} // namespace

// Each case builds its own fixture on the stack, so windows, clock and items start anew. State
// kept in statics does not, which is why there is an init step.
class TstScheduleScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row. A day request left over from
    // an earlier case would be taken by the next screen built, which would then open on that day
    // and not on the 10th.
    void init() { ScheduleScreen::requestedDay().set(std::nullopt); }

    // Long lists come in batches that grow with the reader's scrolling (not with a value moved for them): the
    // day's items, then its deadlines under a heading that counts them all; narrow, the waiting items follow
    // once the day is whole. An edit keeps the rows made.
    // A tab not shown leaves its lists as they were on a change and catches up on its next showing, with
    // what a fresh tab shows: headings, rows and the calendar's counts. Hidden, it holds no view of the item
    // list: the state's next change edits its list in place, where a view still held would make it copy
    // every item.
    void hiddenTabCatchesUpWhenShown()
    {
        // One item goes in each of the three lists: one scheduled on the 10th, one waiting, and
        // one due on the 10th. The last is also unscheduled, so it waits as well.
        ScheduleFixture f;
        const Item moved = f.scheduled(QStringLiteral("开会"), FakeClock::at(2025, 3, 10, 10, 0));
        const Item waiting = f.add(QStringLiteral("买菜"));
        const Item deadline = f.add(QStringLiteral("交房租"));
        Item due = deadline;
        due.deadline = FakeClock::at(2025, 3, 10, 18, 0);
        await(f.state->updateItem(due));
        f.settle();
        // Makes sure the lists are really built before hiding. Without rows from before, the later
        // comparison could not tell catching up from building for the first time.
        QVERIFY(f.row(ScheduleRow::Kind::deadline, deadline.id));
        f.schedule->hide();
        // QList shares its storage until a write. If anything else held the same list, the write
        // below would detach and move the elements to a new address, so an unchanged pointer
        // proves the edit was made in place. The const access matters, as a non-const one could
        // itself detach.
        const Item* const kept = AppStateTestAccess::items(*f.state).constData();
        await(f.state->scheduleOnDay(moved.id, marchScheduleScreen(12)));
        QCOMPARE(AppStateTestAccess::items(*f.state).constData(), kept);
        // This add comes after the pointer check on purpose, since appending may reallocate the
        // list for lack of room and move it for a reason unrelated to sharing.
        const Item item = f.scheduled(QStringLiteral("写周报"), FakeClock::at(2025, 3, 10, 14, 0));
        Item renamed = *f.state->itemById(waiting.id);
        renamed.title = QStringLiteral("买菜和水果");
        await(f.state->updateItem(renamed));
        // The 14:00 item is on the selected day, so its missing row shows that the hidden lists
        // did not follow the change.
        QVERIFY(!f.row(ScheduleRow::Kind::scheduled, item.id));
        f.schedule->show();
        f.settle();
        QVERIFY(f.row(ScheduleRow::Kind::scheduled, item.id));

        // Flattens a screen into strings, so two screens can be compared in one step and a
        // mismatch shows the index and text where they part.
        const auto shown = [](ScheduleScreen* screen) {
            QStringList out{screen->dayHeading(), screen->deadlineHeading(), screen->waitingHeading()};
            for (auto kind : {ScheduleRow::Kind::scheduled, ScheduleRow::Kind::deadline, ScheduleRow::Kind::waiting}) {
                for (ScheduleRow* row : screen->rows(kind))
                    out.append(row->title() + u'|' + row->subtitle());
            }
            // The moved item leaves the 10th for the 12th, and the range takes in both with one
            // day to either side, so a count left on the old day or added to a wrong neighbour
            // shows up.
            for (int day = 9; day <= 13; ++day)
                out.append(QString::number(screen->dayIndex()->scheduledCount(marchScheduleScreen(day))));
            return out;
        };
        // The window is passed as parent and so owns this second screen. It gets the same geometry
        // because the layout and the size of the first batch depend on the room available.
        auto* fresh = new ScheduleScreen(f.state.get(), f.window.get());
        fresh->setGeometry(f.schedule->geometry());
        fresh->show();
        f.settle();
        QCOMPARE(shown(f.schedule), shown(fresh));
    }

    // Shown again with nothing changed, the tab takes its views back: the headings, rows and the calendar's
    // day index made for the first showing stay. A new day meanwhile builds the lists again.
    void returnWithNothingChangedKeepsWhatWasMade()
    {
        // The meeting gives the 10th its single calendar dot, and the other item gives the waiting
        // list its count of 1.
        ScheduleFixture f;
        const Item meeting = f.scheduled(QStringLiteral("开会"), FakeClock::at(2025, 3, 10, 10, 0));
        f.add(QStringLiteral("买菜"));
        f.settle();
        // QPointer turns null when its object is destroyed, so a rebuild can be detected without
        // touching a dead widget. The day index below is a plain pointer, which is why it is only
        // compared and never followed.
        const QPointer<QLabel> heading = f.schedule->findChild<QLabel*>(QStringLiteral("dayHeading"));
        const QPointer<ScheduleRow> row = f.row(ScheduleRow::Kind::scheduled, meeting.id);
        const CalendarDayIndex* index = f.schedule->dayIndex();
        QVERIFY(heading && row && index);
        f.schedule->hide();
        f.schedule->show();
        f.settle();
        QVERIFY(heading); // a rebuild makes the headings anew
        QCOMPARE(f.row(ScheduleRow::Kind::scheduled, meeting.id), row.data());
        QCOMPARE(f.schedule->dayIndex(), index);
        QCOMPARE(f.calendar()->markersOf(marchScheduleScreen(10)).dots().size(), 1);
        QCOMPARE(f.schedule->waitingHeading(), QStringLiteral("待排期 1"));

        f.schedule->hide();
        // Today becomes the 11th while the tab is hidden, but the selected day stays the 10th. The
        // meeting's row is therefore found again afterwards, only as a new object.
        f.clock.advanceDays(1);
        f.schedule->show();
        f.settle();
        QVERIFY(!heading);
        QVERIFY(!row); // another day's look
        QVERIFY(f.row(ScheduleRow::Kind::scheduled, meeting.id));
        QCOMPARE(f.calendar()->markersOf(marchScheduleScreen(10)).dots().size(), 1);
    }

    // Some minutes later a change remakes the rows of the changed item and those of an item whose deadline
    // passed meanwhile (they turn red); the lists then show what fresh ones show.
    void aLaterChangeRemakesOnlyRowsTheClockOrTheChangeReached()
    {
        // The times are chosen around the clock's start at 09:00: only the 09:30 deadline falls
        // inside the 45 minutes that pass below.
        ScheduleFixture f;
        for (int hour : {10, 14, 16})
            f.scheduled(QStringLiteral("排了 %1").arg(hour), FakeClock::at(2025, 3, 10, hour, 0));
        NewItemFields due;
        due.deadline = FakeClock::at(2025, 3, 10, 9, 30);
        const Item passing = f.add(QStringLiteral("九点半截止"), due);
        const Item renamedOne = f.add(QStringLiteral("等排期甲"));
        f.add(QStringLiteral("等排期乙"));
        f.settle();
        QCOMPARE(f.schedule->rows(ScheduleRow::Kind::deadline).size(), 1);
        // Three items wait, not two: the one with a deadline has no schedule, so it has a row here
        // besides its deadline row.
        QCOMPARE(f.schedule->rows(ScheduleRow::Kind::waiting).size(), 3);
        // Before 09:30 the deadline row has the same colour as an ordinary waiting row. This fixes
        // the starting point for the change to the error colour.
        QCOMPARE(f.row(ScheduleRow::Kind::deadline, passing.id)->subtitleColor(),
                 f.row(ScheduleRow::Kind::waiting, renamedOne.id)->subtitleColor());
        // A running count of rows built, taken so that the difference after the change tells how
        // many were remade.
        const int before = f.schedule->rowsMade();

        // The clock goes to 09:45, past the 09:30 deadline but short of the first scheduled item
        // at 10:00, so the scheduled rows have no reason to change.
        f.clock.advanceMinutes(45);
        Item renamed = *f.state->itemById(renamedOne.id);
        renamed.title = QStringLiteral("等排期甲改");
        await(f.state->updateItem(renamed));
        f.settle();
        // The three are the renamed item's waiting row, and the deadline row and waiting row of
        // the item that became overdue. The three scheduled rows and the other waiting row are
        // kept.
        QCOMPARE(f.schedule->rowsMade() - before, 3);
        QCOMPARE(f.row(ScheduleRow::Kind::deadline, passing.id)->subtitleColor(), currentTheme().scheme.error);

        // The colour is part of the text here, since turning overdue can change a row's colour
        // while its title stays the same.
        const auto shown = [](ScheduleScreen* screen) {
            QStringList out;
            for (auto kind : {ScheduleRow::Kind::scheduled, ScheduleRow::Kind::deadline, ScheduleRow::Kind::waiting}) {
                for (ScheduleRow* row : screen->rows(kind))
                    out.append(row->title() + u'|' + row->subtitle() + u'|' + row->subtitleColor().name());
            }
            return out;
        };
        auto* fresh = new ScheduleScreen(f.state.get(), f.window.get());
        fresh->setGeometry(f.schedule->geometry());
        fresh->show();
        f.settle();
        QCOMPARE(shown(f.schedule), shown(fresh));
    }

    // One width on each side of the 840 pixel limit, so the same lists are read once side by side
    // and once as a single run.
    void longListsGrowAsTheyAreRead_data()
    {
        QTest::addColumn<int>("width");
        QTest::addRow("wide") << 1000;
        QTest::addRow("narrow") << 700;
    }
    // Works from the sizes the screen reports and not from fixed row counts, so a change in row
    // height or batch size does not break it as long as the premise checked below holds.
    void longListsGrowAsTheyAreRead()
    {
        QFETCH(int, width);
        ScheduleFixture f(QSize(width, 800));
        // Fresh lists make what the window can show; one growth makes the rest of these.
        const int firstDay = f.schedule->firstBatch(ScheduleScreen::kDayBatch);
        const int firstWaiting = f.schedule->firstBatch(ScheduleScreen::kWaitingBatch);
        // The premise of the case: the window has room for fewer rows than a full batch, so the
        // first fill is limited by the window and not by the batch constant.
        QVERIFY(firstDay < ScheduleScreen::kDayBatch && firstWaiting < ScheduleScreen::kWaitingBatch);
        // Leaves 20 rows unmade in each list, few enough for a single growth to finish them.
        const int onDay = firstDay + 20;
        const int waiting = firstWaiting + 20;
        // Appending straight to the stored list is silent, since no call of the state is involved.
        // The ordinary add after the loop is what makes the screen take in all of these at once.
        QList<Item>& stored = AppStateTestAccess::items(*f.state);
        // The index decides the group. With 10 and 12 as first batches, onDay is 30 and waiting is
        // 32, so the loop makes 65 items: 0 to 29 are scheduled on the 10th, 30 to 61 wait, and 62
        // to 64 are only due on the 10th.
        for (int i = 0; i < onDay + waiting + 3; ++i) {
            Item item(QStringLiteral("s-%1").arg(i), QStringLiteral("事 %1").arg(i), f.clock.now(), f.clock.now());
            item.order = i;
            if (i < onDay)
                item.scheduledAt = FakeClock::at(2025, 3, 10, 12, 0);
            if (i >= onDay + waiting) {
                // Being scheduled on the 12th keeps these three out of both the waiting list and
                // the 10th's own items, so they can appear only as deadlines.
                item.scheduledAt = FakeClock::at(2025, 3, 12, 12, 0);
                item.deadline = FakeClock::at(2025, 3, 10, 18, 0);
            }
            stored.append(item);
        }
        f.add(QStringLiteral("等一等"));
        ScheduleScreen* screen = f.schedule;
        QCOMPARE(screen->rows(ScheduleRow::Kind::scheduled).size(), firstDay);
        // Deadlines come after the day's items, so while some of those are still unmade there is
        // not even a heading for them.
        QVERIFY(screen->deadlineHeading().isEmpty());
        QCOMPARE(screen->rows(ScheduleRow::Kind::waiting).size(), firstWaiting);
        // The heading counts the whole list, not the rows made so far. The extra one is the item
        // added through the state after the loop.
        QCOMPARE(screen->waitingHeading(), QStringLiteral("待排期 %1").arg(waiting + 1));
        // Finds a list's scroll bar through the scroll area that holds its first row. It needs at
        // least one row of that kind, because first() on an empty list is not allowed.
        const auto barOf = [screen](ScheduleRow::Kind kind) {
            for (QScrollArea* scroll : screen->findChildren<QScrollArea*>()) {
                if (scroll->widget()->isAncestorOf(screen->rows(kind).first()))
                    return scroll->verticalScrollBar();
            }
            return static_cast<QScrollBar*>(nullptr);
        };
        const bool narrow = width < 840;
        // Asks whether the row is hidden relative to the window, not whether it is scrolled into
        // view. On the narrow layout the first waiting rows already exist here but stay hidden
        // until the day's list is whole.
        QCOMPARE(screen->rows(ScheduleRow::Kind::waiting).first()->isVisibleTo(f.window.get()), !narrow);

        QScrollBar* dayBar = barOf(ScheduleRow::Kind::scheduled);
        // Setting the value moves the bar without an actionTriggered signal, as layout code might
        // do. The row count must stay the same even though the bar is at its end.
        dayBar->setValue(dayBar->maximum());
        ItemsFixture::settle();
        QCOMPARE(screen->rows(ScheduleRow::Kind::scheduled).size(), firstDay);
        // Triggering the action goes to the same end but does emit actionTriggered, as a reader's
        // own scrolling does, and this time the list grows.
        dayBar->triggerAction(QAbstractSlider::SliderToMaximum);
        ItemsFixture::settle();
        QCOMPARE(screen->rows(ScheduleRow::Kind::scheduled).size(), onDay);
        QCOMPARE(screen->rows(ScheduleRow::Kind::deadline).size(), 3);
        QCOMPARE(screen->deadlineHeading(), QStringLiteral("截止 3"));
        QVERIFY(screen->rows(ScheduleRow::Kind::waiting).first()->isVisibleTo(f.window.get()));

        // The maximum is read anew by this action, after the day's growth has changed the length
        // of the content.
        QScrollBar* waitingBar = barOf(ScheduleRow::Kind::waiting);
        waitingBar->triggerAction(QAbstractSlider::SliderToMaximum);
        ItemsFixture::settle();
        QCOMPARE(screen->rows(ScheduleRow::Kind::waiting).size(), waiting + 1);
        // There are now waiting + 2 items but still waiting + 1 waiting rows. The change neither
        // throws the lists back to their first batch nor counts as a reason to grow.
        f.add(QStringLiteral("又一件"));
        ItemsFixture::settle();
        QCOMPARE(screen->rows(ScheduleRow::Kind::scheduled).size(), onDay);
        QCOMPARE(screen->rows(ScheduleRow::Kind::deadline).size(), 3);
        QCOMPARE(screen->rows(ScheduleRow::Kind::waiting).size(), waiting + 1);
    }

    // The two side headings differ when empty: the waiting one stays and shows 0, while the
    // deadline one is blank, as a day without deadlines has no such section.
    void startsOnTodayWithEmptyLists()
    {
        ScheduleFixture f;
        QCOMPARE(f.schedule->selectedDay(), marchScheduleScreen(10));
        QCOMPARE(f.schedule->dayHeading(), QStringLiteral("3月10日 星期一 的安排"));
        QVERIFY(f.schedule->dayEmptyState());
        QCOMPARE(f.schedule->dayEmptyState()->content().title, QStringLiteral("这天还空着"));
        QCOMPARE(f.schedule->dayEmptyState()->content().actionLabel, QStringLiteral("给这天添加一件事"));
        QCOMPARE(f.schedule->waitingHeading(), QStringLiteral("待排期 0"));
        QCOMPARE(f.schedule->waitingEmptyState()->content().title, QStringLiteral("没有待排期的事项"));
        QCOMPARE(f.schedule->waitingEmptyState()->content().subtitle, QStringLiteral("未完成的事项都安排好啦"));
        QVERIFY(f.schedule->deadlineHeading().isEmpty());
        QVERIFY(f.schedule->isWideLayout());
        QVERIFY(!f.schedule->pickBanner()->isVisible());
    }

    // A request made before the tab exists is applied when it is built; its time of day is dropped.
    void requestedDayBeforeAndAfter()
    {
        // No screen exists yet, so the request is kept until the fixture builds one. The screen
        // clears it on taking it, otherwise a later screen would jump to the 20th again.
        ScheduleScreen::requestDay(DateTime::local(marchScheduleScreen(20), QTime(15, 45)));
        ScheduleFixture f;
        QCOMPARE(f.schedule->selectedDay(), marchScheduleScreen(20));
        QCOMPARE(f.schedule->shownDay(), marchScheduleScreen(20));
        QCOMPARE(ScheduleScreen::requestedDay().value(), std::nullopt);

        // With a living screen the request takes effect at once, without settling in between. It
        // also turns the calendar to May, and 23:59 must not push the date to the 3rd.
        ScheduleScreen::requestDay(DateTime::local(QDate(2025, 5, 2), QTime(23, 59)));
        QCOMPARE(f.schedule->selectedDay(), QDate(2025, 5, 2));
        QCOMPARE(f.calendar()->title(), QStringLiteral("2025年5月"));
        QCOMPARE(f.schedule->dayHeading(), QStringLiteral("5月2日 星期五 的安排"));
        QCOMPARE(ScheduleScreen::requestedDay().value(), std::nullopt);
    }

    // The wide row has a detail panel that opens with the pick, and the narrow one does not, so
    // the request has to clean up in both situations.
    void requestedDayCancelsAPick_data()
    {
        QTest::addColumn<int>("width");
        QTest::addRow("wide") << 1000;
        QTest::addRow("narrow") << 600;
    }
    // A request may arrive while the user is in the middle of moving an item. It has to end that
    // move without carrying it out.
    void requestedDayCancelsAPick()
    {
        QFETCH(int, width);
        ScheduleFixture f(QSize(width, 800));
        const Item item = f.add(QStringLiteral("写周报"));
        ItemsFixture::settle();
        f.tapRow(f.row(ScheduleRow::Kind::waiting, item.id));
        QVERIFY(f.schedule->pickedItem());
        // Confirms the starting point: only from 840 pixels up does picking also open the item in
        // the panel.
        QCOMPARE(ItemDetailController::selectedId().value().has_value(), width >= 840);

        ScheduleScreen::requestDay(DateTime::local(marchScheduleScreen(21)));
        QVERIFY(!f.schedule->pickedItem());
        QVERIFY(!f.schedule->pickBanner()->isVisible());
        QVERIFY(!ItemDetailController::selectedId().value());
        QCOMPARE(f.schedule->selectedDay(), marchScheduleScreen(21));
        // Had the request been handled like a tap on the calendar, the picked item would now be
        // scheduled on the 21st.
        QVERIFY(!f.item(item.id).scheduledAt);
    }

    // The sheet takes its day from the selection at the moment of the request, which is why it is
    // asked for once on today and once on another day.
    void quickAddLandsOnTheSelectedDay()
    {
        ScheduleFixture f;
        ScheduleScreen::requestQuickAdd();
        ItemsFixture::settle();
        auto* sheet = f.window->findChild<QuickAddSheet*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->day(), marchScheduleScreen(10));
        QVERIFY(f.window->findChildren<QLabel*>().size() > 0);
        // The title is looked for among all labels, so the case does not depend on where in the
        // sheet it stands.
        bool titled = false;
        for (QLabel* label : sheet->findChildren<QLabel*>())
            titled |= label->text() == QStringLiteral("添加到今天");
        QVERIFY(titled);
        f.overlay<AppSheet>()->dismiss();
        ItemsFixture::settle();

        f.tapDay(marchScheduleScreen(14));
        ScheduleScreen::requestQuickAdd();
        ItemsFixture::settle();
        sheet = nullptr;
        // Matched by its day and not by taking the first sheet found, so one left in the widget
        // tree from the earlier request is not mistaken for the new one.
        for (QuickAddSheet* s : f.window->findChildren<QuickAddSheet*>()) {
            if (s->day() == marchScheduleScreen(14))
                sheet = s;
        }
        QVERIFY(sheet);
        QStringList titles;
        for (QLabel* label : sheet->findChildren<QLabel*>())
            titles << label->text();
        QVERIFY(titles.contains(QStringLiteral("添加到 3月14日 星期五")));
        sheet->field()->setText(QStringLiteral("买菜"));
        // Waiting for the submit to finish matters, since the next line reads the last stored
        // item.
        await(sheet->submit());
        const Item added = f.state->items().last();
        QCOMPARE(added.title, QStringLiteral("买菜"));
        // Only a day was given, so the time falls back to 09:00.
        QCOMPARE(added.scheduledAt, std::optional(DateTime::local(marchScheduleScreen(14), QTime(9, 0))));
        ItemsFixture::settle();
        QCOMPARE(ScheduleFixture::rowTitles(f.schedule->rows(ScheduleRow::Kind::scheduled)), QStringList{"买菜"});

        // The empty day's action opens the same sheet; a hidden tab opens nothing.
        f.tapDay(marchScheduleScreen(15));
        // Compared before and after, not with zero, because sheets from the earlier requests may
        // still be in the tree.
        const qsizetype before = f.window->findChildren<QuickAddSheet*>().size();
        f.schedule->hide();
        f.schedule->_openQuickAdd();
        ItemsFixture::settle();
        QCOMPARE(f.window->findChildren<QuickAddSheet*>().size(), before);
    }

    // A drop schedules the item, moves the selection to the day it was dropped on and offers an
    // undo. The cases differ in whether the item already had a time of day.
    void dropAWaitingItemAndUndo()
    {
        ScheduleFixture f;
        const Item item = f.add(QStringLiteral("写周报"));
        ItemsFixture::settle();
        QCOMPARE(f.schedule->waitingHeading(), QStringLiteral("待排期 1"));
        QVERIFY(f.drop(item.id, marchScheduleScreen(12)));
        // A waiting item has no time of day to keep, so it gets 09:00.
        QCOMPARE(scheduleOf(f, item.id), std::optional(DateTime::local(marchScheduleScreen(12), QTime(9, 0))));
        QCOMPARE(f.schedule->selectedDay(), marchScheduleScreen(12));
        QCOMPARE(f.schedule->waitingHeading(), QStringLiteral("待排期 0"));
        QVERIFY(f.row(ScheduleRow::Kind::scheduled, item.id));
        QCOMPARE(f.barText(), QStringLiteral("已把「写周报」排到 3/12 09:00 · 时刻可在 ⋮ 里改"));
        QCOMPARE(f.bar()->request().durationMs, 3000);

        f.bar()->actionButton()->click();
        // Retried until true, because the click only starts the undo and returns before the state
        // has changed.
        QTRY_VERIFY(!f.item(item.id).scheduledAt);
        ItemsFixture::settle();
        QVERIFY(f.row(ScheduleRow::Kind::waiting, item.id));

        // A drop always schedules, also on the date the item has; it keeps the time of day.
        const Item timed = f.scheduled(QStringLiteral("看牙"), DateTime::local(marchScheduleScreen(12), QTime(14, 30, 15)));
        QVERIFY(f.drop(timed.id, marchScheduleScreen(12)));
        // The hour and minute survive but the seconds go: 14:30:15 becomes 14:30:00. That makes
        // even a drop on the same date a real change with something to undo.
        QCOMPARE(scheduleOf(f, timed.id), std::optional(DateTime::local(marchScheduleScreen(12), QTime(14, 30))));
        QCOMPARE(f.barText(), QStringLiteral("已把「看牙」排到 3/12 14:30 · 时刻可在 ⋮ 里改"));
        f.bar()->actionButton()->click();
        // Undo writes back the moment remembered before the drop, so the 15 seconds return.
        // Working it out again from the date and the shown time would lose them.
        QTRY_COMPARE(scheduleOf(f, timed.id), std::optional(DateTime::local(marchScheduleScreen(12), QTime(14, 30, 15))));

        // Neighbouring months' days take no drop.
        QVERIFY(!f.drop(item.id, QDate(2025, 4, 5)));
        // 5 April lies in the last week that March's page needs, so it can be on show with March,
        // yet the item stays in the waiting list.
        QVERIFY(!f.item(item.id).scheduledAt);
    }

    // Picking is the way to move an item without dragging: a tap on the row marks it, and the next
    // tap on a calendar day carries out the move.
    void pickAndTapMovesKeepingTheTime()
    {
        ScheduleFixture f;
        // The 20 seconds tell the two results apart: the move cuts them and the undo must bring
        // them back.
        const DateTime old = DateTime::local(marchScheduleScreen(10), QTime(14, 30, 20));
        const Item item = f.scheduled(QStringLiteral("交报告"), old);
        ItemsFixture::settle();
        f.tapRow(f.row(ScheduleRow::Kind::scheduled, item.id));
        QCOMPARE(f.schedule->pickedItem()->id, item.id);
        QVERIFY(f.schedule->pickBanner()->isVisible());
        QCOMPARE(f.schedule->pickBanner()->text(), QStringLiteral("点日历上的日期，把「交报告」改到那天"));
        // Banner, card border and row mark are three signs of the same pick, and they have to
        // appear and go together.
        QVERIFY(f.schedule->calendarCardBordered());
        QVERIFY(f.row(ScheduleRow::Kind::scheduled, item.id)->isPicked());
        QCOMPARE(ItemDetailController::selectedId().value(), std::optional(item.id));

        f.tapDay(marchScheduleScreen(13));
        // The date comes from the tapped day and the time from the item: 14:30:20 on the 10th
        // becomes 14:30:00 on the 13th.
        QCOMPARE(scheduleOf(f, item.id), std::optional(DateTime::local(marchScheduleScreen(13), QTime(14, 30))));
        QVERIFY(!f.schedule->pickedItem());
        QVERIFY(!f.schedule->pickBanner()->isVisible());
        QVERIFY(!f.schedule->calendarCardBordered());
        QCOMPARE(f.schedule->selectedDay(), marchScheduleScreen(13));
        // The panel keeps showing the item.
        QCOMPARE(ItemDetailController::selectedId().value(), std::optional(item.id));
        QCOMPARE(f.barText(), QStringLiteral("已把「交报告」排到 3/13 14:30 · 时刻可在 ⋮ 里改"));
        f.bar()->actionButton()->click();
        QTRY_COMPARE(scheduleOf(f, item.id), std::optional(old));
    }

    // Unlike a drop, a tap on the day the item already has only ends the pick. Nothing was moved,
    // so no bar offers an undo.
    void pickAndTapItsOwnDayChangesNothing()
    {
        ScheduleFixture f(QSize(600, 800));
        const Item item = f.scheduled(QStringLiteral("交报告"), DateTime::local(marchScheduleScreen(10), QTime(14, 30)));
        const Item waiting = f.add(QStringLiteral("买花"));
        ItemsFixture::settle();
        f.tapRow(f.row(ScheduleRow::Kind::scheduled, item.id));
        QVERIFY(f.schedule->pickedItem());
        QVERIFY(!ItemDetailController::selectedId().value()); // no panel on a narrow window
        f.tapDay(marchScheduleScreen(10));
        QVERIFY(!f.schedule->pickedItem());
        QVERIFY(!f.bar());
        QCOMPARE(f.item(item.id).updatedAt, item.updatedAt);

        // A waiting item's banner says it goes over; picking it again drops the pick.
        f.tapRow(f.row(ScheduleRow::Kind::waiting, waiting.id));
        QCOMPARE(f.schedule->pickBanner()->text(), QStringLiteral("点日历上的日期，把「买花」排过去"));
        f.tapRow(f.row(ScheduleRow::Kind::waiting, waiting.id));
        QVERIFY(!f.schedule->pickedItem());
        // The tap before this one ended the pick, so the item is picked once more to give the
        // banner's cancel button something to end.
        f.tapRow(f.row(ScheduleRow::Kind::waiting, waiting.id));
        f.schedule->pickBanner()->cancelButton()->click();
        ItemsFixture::settle();
        QVERIFY(!f.schedule->pickedItem());
    }

    // Deadline rows offer to put the item on the day being viewed. One item has no schedule and
    // the other has one on a different day, so both sources of the time of day are covered.
    void deadlineRowSchedulesOnThisDay()
    {
        ScheduleFixture f;
        NewItemFields due;
        due.deadline = DateTime::local(marchScheduleScreen(12), QTime(18, 0));
        const Item unscheduled = f.add(QStringLiteral("交房租"), due);
        NewItemFields elsewhere;
        elsewhere.deadline = DateTime::local(marchScheduleScreen(12), QTime(20, 0));
        // Scheduled on the 9th but due on the 12th, so on the 12th it shows up in the deadline
        // list alone until it is moved.
        elsewhere.scheduledAt = DateTime::local(marchScheduleScreen(9), QTime(16, 20));
        const Item scheduledElsewhere = f.add(QStringLiteral("订机票"), elsewhere);
        f.tapDay(marchScheduleScreen(12));
        QCOMPARE(f.schedule->deadlineHeading(), QStringLiteral("截止 2"));
        ScheduleRow* row = f.row(ScheduleRow::Kind::deadline, unscheduled.id);
        QVERIFY(row);
        QCOMPARE(row->subtitle(), QStringLiteral("3月12日截止"));
        QCOMPARE(row->subtitleColor(), currentTheme().scheme.onSurfaceVariant);
        QCOMPARE(ScheduleFixture::menuLabels(row), (QStringList{"编辑", "排到这天", "删除"}));

        QVERIFY(ScheduleFixture::chooseMenu(row, QStringLiteral("排到这天")));
        // The item gets the default 09:00 and not its deadline's 18:00, as the deadline is not a
        // time to start.
        QTRY_COMPARE(scheduleOf(f, unscheduled.id), std::optional(DateTime::local(marchScheduleScreen(12), QTime(9, 0))));
        // The lists change after each scheduling, so let them settle and look the next row up
        // afresh instead of keeping a row pointer across the change.
        ItemsFixture::settle();
        QVERIFY(ScheduleFixture::chooseMenu(f.row(ScheduleRow::Kind::deadline, scheduledElsewhere.id),
                                            QStringLiteral("排到这天")));
        // Here the item's own time is kept and only the date changes, from the 9th at 16:20 to the
        // 12th at 16:20.
        QTRY_COMPARE(scheduleOf(f, scheduledElsewhere.id), std::optional(DateTime::local(marchScheduleScreen(12), QTime(16, 20))));
        ItemsFixture::settle();
        // Scheduled and due the same day: listed in both parts.
        QVERIFY(f.row(ScheduleRow::Kind::scheduled, unscheduled.id));
        QVERIFY(f.row(ScheduleRow::Kind::deadline, unscheduled.id));

        // An overdue item's deadline and waiting rows speak in the error colour.
        NewItemFields late;
        late.deadline = DateTime::local(marchScheduleScreen(8), QTime(18, 0));
        const Item overdue = f.add(QStringLiteral("还书"), late);
        f.tapDay(marchScheduleScreen(8));
        // The days overdue are counted from the deadline's date to today: from the 8th to the 10th
        // is 2.
        QCOMPARE(f.row(ScheduleRow::Kind::deadline, overdue.id)->subtitle(), QStringLiteral("3月8日截止 · 已逾期 2 天"));
        QCOMPARE(f.row(ScheduleRow::Kind::deadline, overdue.id)->subtitleColor(), currentTheme().scheme.error);
        ScheduleRow* waiting = f.row(ScheduleRow::Kind::waiting, overdue.id);
        QCOMPARE(waiting->subtitle(), QStringLiteral("未归类 · 截止 3/8"));
        QCOMPARE(waiting->subtitleColor(), currentTheme().scheme.error);
        // A waiting row belongs to no day, so its menu has no entry for scheduling on this day.
        QCOMPARE(ScheduleFixture::menuLabels(waiting), (QStringList{"编辑", "删除"}));
    }

    // The time change is a coroutine-like task that stops at the picker. Each part starts it,
    // answers the picker, and only then waits for it to end; waiting first would never finish.
    void changeTimeAndUndo()
    {
        ScheduleFixture f;
        const DateTime old = DateTime::local(marchScheduleScreen(10), QTime(14, 30, 40));
        const Item item = f.scheduled(QStringLiteral("开会"), old);
        ItemsFixture::settle();
        ScheduleRow* row = f.row(ScheduleRow::Kind::scheduled, item.id);
        QCOMPARE(row->subtitle(), QStringLiteral("14:30"));
        QCOMPARE(ScheduleFixture::menuLabels(row), (QStringList{"编辑", "改时间", "删除"}));

        auto cancelled = f.schedule->_changeTime(f.item(item.id));
        QVERIFY(f.answerTime(std::nullopt));
        QVERIFY(!waitOutcome(std::move(cancelled)).failed());
        // Cancelling must leave the 40 seconds in place too, which shows that nothing was written
        // back from the picker's hour and minute.
        QCOMPARE(scheduleOf(f, item.id), std::optional(old));

        // The item is read again from the state, so the picker starts from what is stored now.
        auto changed = f.schedule->_changeTime(f.item(item.id));
        QCOMPARE(f.window->findChild<WheelTimePicker*>()->selection(), QTime(14, 30));
        QVERIFY(f.answerTime(QTime(16, 45)));
        QVERIFY(!waitOutcome(std::move(changed)).failed());
        // Only the time is taken from the picker, and the date stays the 10th.
        QCOMPARE(scheduleOf(f, item.id), std::optional(DateTime::local(marchScheduleScreen(10), QTime(16, 45))));
        QCOMPARE(f.barText(), QStringLiteral("已把「开会」改到 3/10 16:45"));
        f.bar()->actionButton()->click();
        QTRY_COMPARE(scheduleOf(f, item.id), std::optional(old));
    }

    // The user may leave the screen with the picker still open. The answer then arrives for a
    // screen that no longer exists, and the task has to end quietly without saving.
    void timeAnsweredAfterTheScreenWentChangesNothing()
    {
        ScheduleFixture f;
        const DateTime old = DateTime::local(marchScheduleScreen(10), QTime(14, 30));
        const Item item = f.scheduled(QStringLiteral("开会"), old);
        auto task = f.schedule->_changeTime(f.item(item.id));
        // Deleted while the task is suspended at the picker. The picker survives this, as the
        // answer on the next line is still accepted. Nothing after this point may use the screen.
        delete f.schedule;
        QVERIFY(f.answerTime(QTime(7, 0)));
        QVERIFY(!waitOutcome(std::move(task)).failed());
        QCOMPARE(scheduleOf(f, item.id), std::optional(old));
        QVERIFY(!f.bar());
    }

    // Clearing sends the item back to the waiting list. The odd 33 seconds show that undo restores
    // the stored moment and not just the 08:05 on display.
    void clearScheduleAndUndo()
    {
        ScheduleFixture f;
        const DateTime old = DateTime::local(marchScheduleScreen(10), QTime(8, 5, 33));
        const Item item = f.scheduled(QStringLiteral("晨跑"), old);
        ItemsFixture::settle();
        f.row(ScheduleRow::Kind::scheduled, item.id)->clearButton()->click();
        QTRY_VERIFY(!f.item(item.id).scheduledAt);
        QCOMPARE(f.barText(), QStringLiteral("已取消「晨跑」的排期"));
        ItemsFixture::settle();
        QVERIFY(f.row(ScheduleRow::Kind::waiting, item.id));
        f.bar()->actionButton()->click();
        QTRY_COMPARE(scheduleOf(f, item.id), std::optional(old));
    }

    // On a wide window the pick and the panel follow each other. Closing the panel or opening
    // another item there ends the pick, and ending the pick by a second tap closes the panel.
    void panelChangesEndThePick()
    {
        ScheduleFixture f;
        const Item first = f.add(QStringLiteral("写周报"));
        const Item second = f.add(QStringLiteral("买花"));
        ItemsFixture::settle();
        f.tapRow(f.row(ScheduleRow::Kind::waiting, first.id));
        QCOMPARE(ItemDetailController::selectedId().value(), std::optional(first.id));
        ItemDetailController::close();
        ItemsFixture::settle();
        QVERIFY(!f.schedule->pickedItem());
        QVERIFY(!f.schedule->pickBanner()->isVisible());

        f.tapRow(f.row(ScheduleRow::Kind::waiting, first.id));
        // The panel now shows a different item from the one picked. Keeping the pick would let a
        // calendar tap move an item the user is no longer looking at.
        ItemDetailController::open(second.id);
        ItemsFixture::settle();
        QVERIFY(!f.schedule->pickedItem());
        // Picking another item replaces the pick and follows it in the panel.
        f.tapRow(f.row(ScheduleRow::Kind::waiting, first.id));
        f.tapRow(f.row(ScheduleRow::Kind::waiting, second.id));
        QCOMPARE(f.schedule->pickedItem()->id, second.id);
        QCOMPARE(ItemDetailController::selectedId().value(), std::optional(second.id));
        // Untapping the picked one closes the panel.
        f.tapRow(f.row(ScheduleRow::Kind::waiting, second.id));
        QVERIFY(!f.schedule->pickedItem());
        QVERIFY(!ItemDetailController::selectedId().value());
    }

    // The second column says whether a tap should open the panel, which only the wide window has.
    void doneRowTap_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("opens");
        QTest::addRow("wide") << 1000 << true;
        QTest::addRow("narrow") << 600 << false;
    }
    // A done item is not up for rescheduling, so a tap never picks it. It opens the panel where
    // there is one and otherwise does nothing, not even bring up the editor.
    void doneRowTap()
    {
        QFETCH(int, width);
        QFETCH(bool, opens);
        ScheduleFixture f(QSize(width, 800));
        const Item item = f.scheduled(QStringLiteral("已交"), DateTime::local(marchScheduleScreen(10), QTime(9, 0)));
        await(f.state->toggleDone(item.id));
        ItemsFixture::settle();
        ScheduleRow* row = f.row(ScheduleRow::Kind::scheduled, item.id);
        QVERIFY(row->doneCheck()->isDone());
        QCOMPARE(row->titleColor(), currentTheme().scheme.outline);
        f.tapRow(row);
        QVERIFY(!f.schedule->pickedItem());
        QCOMPARE(ItemDetailController::selectedId().value().has_value(), opens);
        QVERIFY(!f.window->findChild<ItemEditor*>());
        // The check reopens it.
        f.row(ScheduleRow::Kind::scheduled, item.id)->doneCheck()->tapped();
        QTRY_COMPARE(f.item(item.id).status, ItemStatus::todo);
    }

    // Going back to today is navigation, not a choice of day, so it must not schedule the picked
    // item on the 10th or drop the pick.
    void todayButtonKeepsThePick()
    {
        ScheduleFixture f;
        const Item item = f.add(QStringLiteral("写周报"));
        f.tapDay(marchScheduleScreen(20));
        f.tapRow(f.row(ScheduleRow::Kind::waiting, item.id));
        // Turns the calendar to April while the selection stays on 20 March, so the button has
        // both the month and the day to bring back.
        f.calendar()->nextButton()->click();
        f.schedule->todayButton()->click();
        ItemsFixture::settle();
        QCOMPARE(f.schedule->selectedDay(), marchScheduleScreen(10));
        QCOMPARE(f.schedule->shownDay(), marchScheduleScreen(10));
        QCOMPARE(f.calendar()->title(), QStringLiteral("2025年3月"));
        QVERIFY(f.schedule->pickedItem());
        QVERIFY(f.schedule->pickBanner()->isVisible());
        QCOMPARE(f.schedule->todayButton()->toolTip(), QStringLiteral("回到今天"));
    }

    // A pick can lose its item while waiting for a day. Then the next calendar tap has to be a
    // plain selection, both when the item is deleted and when it is done.
    void aPickedItemGoneOrDoneNoLongerCounts()
    {
        ScheduleFixture f;
        const Item item = f.add(QStringLiteral("写周报"));
        const Item other = f.add(QStringLiteral("买花"));
        f.tapRow(f.row(ScheduleRow::Kind::waiting, item.id));
        await(f.state->deleteItem(item.id));
        ItemsFixture::settle();
        QVERIFY(!f.schedule->pickedItem());
        QVERIFY(!f.schedule->pickBanner()->isVisible());
        QVERIFY(!f.schedule->calendarCardBordered());
        // With the picked item deleted, this tap selects the 18th and nothing more, so no bar
        // appears.
        f.tapDay(marchScheduleScreen(18));
        QCOMPARE(f.schedule->selectedDay(), marchScheduleScreen(18));
        QVERIFY(!f.bar());

        f.tapRow(f.row(ScheduleRow::Kind::waiting, other.id));
        await(f.state->toggleDone(other.id));
        ItemsFixture::settle();
        QVERIFY(!f.schedule->pickBanner()->isVisible());
        // The done item still exists and could be scheduled, which makes this the sharper check:
        // the tap must leave it alone.
        f.tapDay(marchScheduleScreen(19));
        QVERIFY(!f.item(other.id).scheduledAt);
    }

    // With a mouse press on a waiting row, time alone decides: held long enough it asks for a
    // drag, released earlier it is a tap.
    void waitingRowLongPressGrabsOnNarrowWindows()
    {
        ScheduleFixture f(QSize(600, 800));
        const Item item = f.add(QStringLiteral("写周报"));
        // A row of its own under the fixture, so its signals can be watched without the screen
        // reacting to them.
        auto* row = new ScheduleRow(ScheduleRow::Kind::waiting, item, false, {}, f.screen);
        row->resize(300, 64);
        row->show();
        QSignalSpy grabbed(row, &ScheduleRow::dragRequested);
        QSignalSpy tapped(row, &ScheduleRow::tapped);
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(40, 30));
        // The fixture's timers run by hand, so the limit can be checked to the millisecond:
        // nothing one short of it, the grab on the next.
        f.timers.advance(ScheduleRow::kLongPressMs - 1);
        QCOMPARE(grabbed.count(), 0);
        f.timers.advance(1);
        QCOMPARE(grabbed.count(), 1);
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(40, 30));
        // The release that ends a long press must not count as a tap as well, or starting a drag
        // would also pick the item.
        QCOMPARE(tapped.count(), 0);
        // A short press is a tap.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, 30));
        QCOMPARE(tapped.count(), 1);
        QPoint hotSpot;
        const QPixmap chip = row->dragChip(QPoint(40, 30), &hotSpot);
        // A pixmap's width is in device pixels, so it is divided by the ratio to compare in
        // logical ones. The 16 extra are a margin of 8 on each side, which also moves the hot spot
        // from (40, 30) to (48, 38).
        QCOMPARE(chip.width() / chip.devicePixelRatio(), ScheduleRow::kChipWidth + 16);
        QCOMPARE(hotSpot, QPoint(48, 38));
    }

    // Titles of 300,000 characters held from before the limits, in each of the day's lists: the rows and the
    // chip a drag carries measure only the beginning they show.
    void longTitlesDrawQuickly()
    {
        ScheduleFixture f;
        const QString title = renderShot::heldLongText();
        // One title goes to each list: scheduled on the 10th, due on the 10th, and neither. The
        // second has no schedule, so it lands among the waiting rows as well.
        const Item scheduled = f.hold(title, [&f](Item& item) { item.scheduledAt = f.at(3, 10, 15, 0); });
        f.hold(title, [&f](Item& item) { item.deadline = f.at(3, 10, 18, 0); });
        f.hold(title);
        // Raised by hand so the screen reads its lists again with the held items in them.
        emit f.state->changed();
        ScheduleFixture::settle();
        ScheduleRow* row = f.row(ScheduleRow::Kind::scheduled, scheduled.id);
        QVERIFY(row);
        // The row keeps the full text, so the speed must come from how it is measured and drawn
        // and not from a shortened title.
        QCOMPARE(row->title(), title);
        qint64 ms = renderShot::drawMs(f.schedule);
        QVERIFY2(ms < renderShot::kQuickDrawMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QElapsedTimer clock;
        clock.start();
        QPoint hotSpot;
        // All three chips together have to stay under the limit for one quick draw.
        for (int i = 0; i < 3; ++i)
            (void)row->dragChip(QPoint(40, 30), &hotSpot);
        ms = clock.elapsed();
        QVERIFY2(ms < renderShot::kQuickDrawMs, qPrintable(QStringLiteral("drag chip: %1 ms").arg(ms)));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it, or its
// meta-object would be missing at link time.
PLINDO_TEST(TstScheduleScreen)
#include "tst_schedule_screen.moc"
