/*
 * Drives the item editor sheet through its widgets and checks what reaches the application state.
 * A test opens the sheet with openEditor, edits fields, clicks chips or answers the pickers, then
 * saves or dismisses it and waits on the returned task before reading the stored item. Two things
 * are watched on the way: the draft and tile texts while the sheet is open, and the saved record
 * once it has closed. The expected dates rest on the fixture's clock, which stands at 10 March
 * 2025, 09:00 unless a test moves it. The last tests cover the plan source line and the wish tag,
 * which show where a planned item came from.
 */
#include "account/auth_form_widgets.h"
#include "app/app_navigator.h"
#include "items/item_editor_sheet.h"
#include "items/item_form_controls.h"
#include "items/item_time_tiles.h"
#include "items/item_times.h"
#include "items/tag_editor.h"
#include "items_fixture.h"
#include "kit/controls/length_limit.h"
#include "kit/sheets/app_sheet.h"
#include "models/record_limits.h"
#include "plans/wish_tag.h"
#include "test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The editor sheet opened over the fixture's screen, as the task screens open it.
struct EditorRun {
    // Finishes when the sheet closes, whether by saving or by dismissal. Tests move it into
    // waitOutcome, so a run can be waited on only once.
    QCoro::Task<void> task;
    ItemEditor* editor = nullptr;
};

// Both optionals empty opens the sheet for a new item, an existing item opens it for editing, and
// a parent id alone opens it for a new child.
EditorRun openEditor(ItemsFixture& f, std::optional<Item> existing = std::nullopt,
                     std::optional<QString> parentId = std::nullopt)
{
    EditorRun run{showItemEditor(f.screen, *f.state, std::move(existing), std::move(parentId)), nullptr};
    // The lookup comes straight after the call with no event processing between, so it relies on
    // showItemEditor building the sheet before it first suspends. With no editor in the window the
    // pointer is null.
    run.editor = f.window->findChild<ItemEditor*>();
    return run;
}

// Lets pending events run before looking, so a sheet that is just closing is not counted as open.
bool sheetOpen(ItemsFixture& f)
{
    ItemsFixture::settle();
    return f.overlay<AppSheet>() != nullptr;
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data for its rows. The tests that open a sheet build their own ItemsFixture, so items and clock
// changes do not carry over from one to the next.
class TstItemEditor : public QObject {
    Q_OBJECT
private slots:
    void newItemWithEveryField()
    {
        ItemsFixture f;
        // This earlier item exists only to supply tags: the sheet suggests the tags already used
        // on other items.
        NewItemFields tagged;
        tagged.tags = {QStringLiteral("健康"), QStringLiteral("家里")};
        f.add(QStringLiteral("旧事"), tagged);
        EditorRun run = openEditor(f);
        ItemEditor* e = run.editor;
        QVERIFY(e);
        QCOMPARE(e->heading(), QStringLiteral("新建事项"));
        QCOMPARE(e->saveButton()->text(), QStringLiteral("添加"));
        QCOMPARE(e->statusControl()->button(1)->text(), QStringLiteral("进行中"));
        QVERIFY(!e->sourceLine()->isVisibleTo(e));
        QCOMPARE(e->deadlineTile()->value(), QStringLiteral("未设置"));
        QCOMPARE(e->scheduleTile()->value(), QStringLiteral("未排期"));
        QVERIFY(e->presetHintShown());
        // With neither a deadline nor a schedule there is no time to count back from, so the
        // presets are disabled and the hint is shown instead.
        QVERIFY(!e->presetChips()->chip(0)->isEnabled());

        // The spaces around the title and the note are deliberate; the saved values further down
        // must come back trimmed.
        e->titleField()->setText(QStringLiteral("  写季度报告 "));
        e->noteField()->setText(QStringLiteral(" 先列提纲 "));
        e->deadlineChip(QuickDay::tomorrow)->click();
        // The day chips bring their own hour: 18:00 for a deadline, 09:00 for a schedule. From 10
        // March, tomorrow's deadline is therefore 11 March 18:00 and today's schedule 10 March
        // 09:00.
        QCOMPARE(e->deadlineTile()->value(), QStringLiteral("3月11日 18:00"));
        e->scheduleChip(QuickDay::today)->click();
        QCOMPARE(e->scheduleTile()->value(), QStringLiteral("3月10日 09:00"));
        QVERIFY(!e->presetHintShown());
        e->presetChips()->chip(1)->click(); // 提前 10 分钟
        // Both a deadline and a schedule are set here, and the preset counts from the schedule.
        QCOMPARE(e->reminderTile()->value(), QStringLiteral("排期前 10 分钟"));
        QVERIFY(e->presetChips()->chip(1)->isChecked());
        e->statusControl()->button(1)->click();
        e->quadrantChips()->chip(Quadrant::importantNotUrgent)->click();
        QVERIFY(e->quadrantChips()->chip(Quadrant::importantNotUrgent)->isChecked());
        QCOMPARE(e->tagEditor()->suggestions(), (QStringList{QStringLiteral("健康"), QStringLiteral("家里")}));
        // Return adds the trimmed text as a tag and empties the field. The new tag is not among
        // the suggestions, so their list stays as it was and its first chip is still the same one.
        e->tagEditor()->input()->setText(QStringLiteral(" 工作 "));
        QTest::keyClick(e->tagEditor()->input(), Qt::Key_Return);
        QCOMPARE(e->tagEditor()->input()->text(), QString());
        e->tagEditor()->suggestionChips().first()->click();
        QCOMPARE(e->draft().tags, (QStringList{QStringLiteral("工作"), QStringLiteral("健康")}));
        // A suggestion that has been taken leaves the list, so it cannot be offered twice.
        QCOMPARE(e->tagEditor()->suggestions(), QStringList{QStringLiteral("家里")});

        e->saveButton()->click();
        // The wait must come before the items are read, since the save runs inside this task.
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
        QVERIFY(!sheetOpen(f));
        // The fixture's first item is already in the list, so the new one is looked for at the
        // end.
        const Item added = f.state->items().last();
        QCOMPARE(added.title, QStringLiteral("写季度报告"));
        QCOMPARE(added.note, std::optional<QString>(QStringLiteral("先列提纲")));
        QCOMPARE(added.deadline, OptDateTime(ItemsFixture::at(3, 11, 18, 0)));
        QCOMPARE(added.scheduledAt, OptDateTime(ItemsFixture::at(3, 10, 9, 0)));
        QCOMPARE(added.remindAnchor, std::optional<QString>(Item::anchorSchedule));
        // A relative reminder is stored as an anchor and a lead, with remindAt left empty. Here it
        // works out to 08:50, ten minutes before 09:00, which the clock has already passed; that
        // makes the check for no warning below a real one.
        QCOMPARE(added.remindLeadMinutes, 10);
        QVERIFY(!added.remindAt);
        QCOMPARE(added.status, ItemStatus::doing);
        QCOMPARE(added.quadrant, Quadrant::importantNotUrgent);
        QCOMPARE(added.tags, (QStringList{QStringLiteral("工作"), QStringLiteral("健康")}));
        QVERIFY(!added.parentId);
        QVERIFY(!f.bar()); // a relative reminder is never warned about
    }

    // In a window of 800 x 600 the whole sheet is in the window and "保存" shows without scrolling, however
    // long the form above it.
    void saveShowsInASmallWindow()
    {
        ItemsFixture f(QSize(800, 600));
        const Item item = f.add(QStringLiteral("小窗口里改"));
        EditorRun run = openEditor(f, f.item(item.id));
        QVERIFY(run.editor);
        // Geometry is read only after pending layout and show events have run; before that the
        // panel may not have its final size.
        ItemsFixture::settle();
        AppSheet* sheet = f.overlay<AppSheet>();
        QVERIFY(sheet);
        const QRect window = f.window->rect();
        // The panel's rectangle is mapped into window coordinates so that it can be compared with
        // the window and, further down, with the button.
        const QRect panel(sheet->panel()->mapTo(f.window.get(), QPoint(0, 0)), sheet->panel()->size());
        QVERIFY(window.contains(panel));
        // The panel may take at most 80 percent of the height: 480 of the 600 pixels here.
        QVERIFY(panel.height() <= int(window.height() * 0.8));
        QPushButton* save = run.editor->saveButton();
        QCOMPARE(save->text(), QStringLiteral("保存"));
        QVERIFY(save->isVisible());
        // The visible region leaves out what a parent clips, so equality with the full rectangle
        // means that no edge of the button is cut off by a scrolling area.
        QCOMPARE(save->visibleRegion().boundingRect(), save->rect());
        QVERIFY(panel.contains(QRect(save->mapTo(f.window.get(), QPoint(0, 0)), save->size())));
        run.editor->titleField()->setText(QStringLiteral("小窗口里改好了"));
        QTest::mouseClick(save, Qt::LeftButton);
        // The task is not waited on in this test; the settling inside sheetOpen is what lets the
        // save finish before the title is read back.
        QVERIFY(!sheetOpen(f));
        QCOMPARE(f.item(item.id).title, QStringLiteral("小窗口里改好了"));
    }

    // A title of spaces counts as empty. Return in the title field acts like the save button, so
    // the refusal shows up as an error text, an open sheet and no new item.
    void blankTitleIsRefused()
    {
        ItemsFixture f;
        EditorRun run = openEditor(f);
        run.editor->titleField()->setText(QStringLiteral("   "));
        QTest::keyClick(run.editor->titleField(), Qt::Key_Return);
        QCOMPARE(run.editor->titleError(), QStringLiteral("请输入事项标题"));
        QVERIFY(sheetOpen(f));
        QVERIFY(f.state->items().isEmpty());
        // Real key events are sent here, and the first typed character already clears the error
        // without another attempt to save.
        QTest::keyClicks(run.editor->titleField(), QStringLiteral("a"));
        QVERIFY(run.editor->titleError().isEmpty());
        // The sheet is still open after the refusal, so it has to be dismissed for the task to
        // finish. Dismissal counts as a normal end and adds nothing.
        f.overlay<AppSheet>()->dismiss();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
        QVERIFY(f.state->items().isEmpty());
    }

    void editEveryField()
    {
        ItemsFixture f;
        NewItemFields fields;
        fields.note = QStringLiteral("旧备注");
        fields.deadline = ItemsFixture::at(3, 12, 18, 0);
        // An absolute reminder, tied to neither deadline nor schedule. It must survive the
        // clearing of the deadline below, where a relative one counted from that deadline would
        // not.
        fields.remindAt = ItemsFixture::at(3, 12, 8, 0);
        fields.quadrant = Quadrant::importantUrgent;
        fields.tags = {QStringLiteral("工作"), QStringLiteral("紧急")};
        const Item item = f.add(QStringLiteral("交材料"), fields);
        // A parent id given along with an existing item has no effect: the heading is still the
        // one for editing, and the saved item has no parent.
        EditorRun run = openEditor(f, item, QStringLiteral("ignored-parent"));
        ItemEditor* e = run.editor;
        QCOMPARE(e->heading(), QStringLiteral("编辑事项"));
        QCOMPARE(e->saveButton()->text(), QStringLiteral("保存"));
        QCOMPARE(e->titleField()->text(), QStringLiteral("交材料"));
        QCOMPARE(e->reminderTile()->value(), QStringLiteral("3月12日 08:00"));
        QCOMPARE(e->statusControl()->button(2)->text(), QStringLiteral("已完成"));

        e->titleField()->setText(QStringLiteral("交报销材料"));
        // A note of spaces only is saved as no note at all, not as an empty string.
        e->noteField()->setText(QStringLiteral("  "));
        e->deadlineTile()->clearButton()->click();
        QCOMPARE(e->deadlineTile()->value(), QStringLiteral("未设置"));
        // The schedule through the two pickers.
        auto pick = e->pickSchedule();
        // The picker coroutine is suspended on its dialogs, so the date and then the time must be
        // answered before it is waited on; waiting first would leave nobody to answer.
        QVERIFY(f.answerDate(QDate(2025, 3, 13)));
        QVERIFY(f.answerTime(QTime(14, 30)));
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        QCOMPARE(e->scheduleTile()->value(), QStringLiteral("3月13日 14:30"));
        e->statusControl()->button(2)->click();
        e->quadrantChips()->chip(Quadrant::notImportantUrgent)->click();
        // Clicking the chip of a tag the item already holds removes that tag.
        QTest::mouseClick(e->tagEditor()->chipFor(QStringLiteral("紧急")), Qt::LeftButton);
        // The status was switched to done at 09:00, but the save happens at 09:30. The completion
        // time checked below is 09:30, so it is taken at the save and not at the click.
        f.clock.advanceMinutes(30);
        e->saveButton()->click();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());

        ItemsFixture::settle();
        const Item saved = f.item(item.id);
        QCOMPARE(saved.title, QStringLiteral("交报销材料"));
        QVERIFY(!saved.note);
        QVERIFY(!saved.deadline);
        QCOMPARE(saved.remindAt, OptDateTime(ItemsFixture::at(3, 12, 8, 0)));
        QCOMPARE(saved.scheduledAt, OptDateTime(ItemsFixture::at(3, 13, 14, 30)));
        QCOMPARE(saved.status, ItemStatus::done);
        QCOMPARE(saved.completedAt, OptDateTime(ItemsFixture::at(3, 10, 9, 30)));
        QCOMPARE(saved.quadrant, Quadrant::notImportantUrgent);
        QCOMPARE(saved.tags, QStringList{QStringLiteral("工作")});
        QVERIFY(!saved.parentId);
    }

    // The sheet works from the copy it was opened with, while the stored item may change or vanish
    // underneath it. The save has to start from the stored item and lay the edited fields over it.
    void editSaveOntoTheStoredItem()
    {
        ItemsFixture f;
        const Item first = f.add(QStringLiteral("甲"));
        const Item item = f.add(QStringLiteral("乙"));
        EditorRun run = openEditor(f, item);
        // Meanwhile the item moves up; the save keeps that and writes only the sheet's fields.
        await(f.state->reorderItem(item.id, 0));
        // Read after the move, so it is the order that the save must leave alone. The copy held by
        // the sheet still has the earlier one.
        const int order = f.item(item.id).order;
        run.editor->titleField()->setText(QStringLiteral("乙二"));
        run.editor->saveButton()->click();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
        ItemsFixture::settle();
        QCOMPARE(f.item(item.id).title, QStringLiteral("乙二"));
        QCOMPARE(f.item(item.id).order, order);
        // The first item is there only so that the second has a place to move up to.
        Q_UNUSED(first);

        // Gone by the time of the save: nothing is written back and the sheet closes.
        const Item doomed = f.add(QStringLiteral("丙"));
        EditorRun again = openEditor(f, doomed);
        // Deleting puts the item in the trash: the state no longer finds it by id, but its record
        // stays in storage with deletedAt set.
        await(f.state->deleteItem(doomed.id));
        again.editor->titleField()->setText(QStringLiteral("丙二"));
        again.editor->saveButton()->click();
        QVERIFY(!waitOutcome(std::move(again.task)).failed());
        ItemsFixture::settle();
        QVERIFY(!f.state->itemById(doomed.id));
        // Starts as false so that a record missing from storage fails the test too. The title must
        // still be the old one, which shows that the late save did not write to the trashed
        // record.
        bool stillTrashed = false;
        for (const Item& stored : f.storedItems()) {
            if (stored.id == doomed.id)
                stillTrashed = stored.deletedAt.has_value() && stored.title == QStringLiteral("丙");
        }
        QVERIFY(stillTrashed);
    }

    // A title and a note held from before the limits, longer than the fields take: the sheet shows their
    // beginnings and says so; a save of other fields keeps both whole, an edited title is stored as edited.
    void longTextsAreKeptUnlessEdited()
    {
        ItemsFixture f;
        // Nine characters repeated 3,000 times give 27,000, beyond what either field takes.
        const QString text = QStringLiteral("很长的标题和备注，").repeated(3'000);
        const Item held = f.hold(text, [&text](Item& item) { item.note = text; });
        EditorRun run = openEditor(f, held);
        ItemEditor* e = run.editor;
        QCOMPARE(e->titleField()->text(), text.left(RecordLimits::kTitleChars));
        QCOMPARE(e->noteField()->text(), text.left(RecordLimits::kNoteChars));
        QVERIFY(cutTextLine(e->titleField())->isVisibleTo(e));
        QVERIFY(cutTextLine(e->noteField())->isVisibleTo(e));
        // Only the quadrant is changed. Had the save copied the field texts as shown, both stored
        // texts would have been cut to their limits.
        e->quadrantChips()->chip(Quadrant::importantUrgent)->click();
        e->saveButton()->click();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
        ItemsFixture::settle();
        QCOMPARE(f.item(held.id).quadrant, Quadrant::importantUrgent);
        QCOMPARE(f.item(held.id).title, text);
        QCOMPARE(f.item(held.id).note, std::optional<QString>(text));

        // The earlier task was moved out and has finished, so the run can be reused. The item is
        // read again to open the sheet on its stored state.
        run = openEditor(f, f.item(held.id));
        // Moves the cursor to the end without selecting, so backspace removes one character. That
        // single change makes the title count as edited.
        run.editor->titleField()->end(false);
        run.editor->titleField()->backspace();
        run.editor->saveButton()->click();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
        ItemsFixture::settle();
        // What was on screen is now the whole title: the limit less the one deleted character,
        // with the hidden rest gone. The untouched note keeps its full length.
        QCOMPARE(f.item(held.id).title, text.left(RecordLimits::kTitleChars - 1));
        QCOMPARE(f.item(held.id).note, std::optional<QString>(text));
    }

    // The weekend chip means the coming Saturday, and a Saturday counts as its own. On Sunday 16
    // March the weekend is taken as over, so the result is six days on, 22 March.
    void weekendChip_data()
    {
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<QString>("deadline");
        QTest::addRow("monday") << ItemsFixture::at(3, 10, 9, 0) << "3月15日 18:00";
        QTest::addRow("saturday") << ItemsFixture::at(3, 15, 9, 0) << "3月15日 18:00";
        QTest::addRow("sunday") << ItemsFixture::at(3, 16, 9, 0) << "3月22日 18:00";
        // Monday 31 March plus five days is 5 April, across the month's end. One minute before
        // midnight still counts as the 31st, as days are counted by date and not by hours.
        QTest::addRow("month end, calendar days") << ItemsFixture::at(3, 31, 23, 59) << "4月5日 18:00";
    }
    void weekendChip()
    {
        QFETCH(DateTime, now);
        QFETCH(QString, deadline);
        ItemsFixture f;
        // Set before the sheet opens, so that the row's day holds from the moment the sheet is
        // built.
        f.clock.set(now);
        EditorRun run = openEditor(f);
        run.editor->deadlineChip(QuickDay::weekend)->click();
        QCOMPARE(run.editor->deadlineTile()->value(), deadline);
        f.overlay<AppSheet>()->dismiss();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
    }

    // At 19:00 the chip for today gives a deadline of 18:00, an hour ago. It is saved as it is and
    // no bar appears; the warning about a past time belongs to absolute reminders.
    void pastDeadlineChipIsSavedWithoutWarning()
    {
        ItemsFixture f;
        f.clock.set(ItemsFixture::at(3, 10, 19, 0));
        EditorRun run = openEditor(f);
        run.editor->titleField()->setText(QStringLiteral("晚了"));
        run.editor->deadlineChip(QuickDay::today)->click();
        // Two days after 10 March, at the schedule's usual 09:00.
        run.editor->scheduleChip(QuickDay::dayAfter)->click();
        run.editor->saveButton()->click();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
        const Item added = f.state->items().first();
        QCOMPARE(added.deadline, OptDateTime(ItemsFixture::at(3, 10, 18, 0)));
        QCOMPARE(added.scheduledAt, OptDateTime(ItemsFixture::at(3, 12, 9, 0)));
        QVERIFY(!f.bar());
    }

    void pickerSteps()
    {
        ItemsFixture f;
        EditorRun run = openEditor(f);
        ItemEditor* e = run.editor;
        // The time step cancelled: 09:00 of the picked date.
        auto pick = e->pickDeadline();
        QVERIFY(f.answerDate(QDate(2025, 3, 20)));
        // An empty answer stands for cancelling the dialog. Cancelling the time keeps the date
        // already chosen, whereas cancelling the date gives up the whole pick.
        QVERIFY(f.answerTime(std::nullopt));
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        QCOMPARE(e->draft().deadline, OptDateTime(ItemsFixture::at(3, 20, 9, 0)));
        // The date step cancelled: nothing changes.
        pick = e->pickDeadline();
        QVERIFY(f.answerDate(std::nullopt));
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        QCOMPARE(e->draft().deadline, OptDateTime(ItemsFixture::at(3, 20, 9, 0)));
        // The sheet closes while the date is being picked: no time step, no change, no crash.
        pick = e->pickSchedule();
        // Gives the date dialog time to appear, so the sheet is dismissed while the pick is really
        // under way.
        ItemsFixture::settle();
        f.overlay<AppSheet>()->dismiss();
        // The date is still answered after the sheet has gone, which resumes the picker coroutine
        // at a point where its editor may no longer exist.
        QVERIFY(f.answerDate(QDate(2025, 3, 21)));
        QVERIFY(!f.window->findChild<WheelTimePicker*>());
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
        QVERIFY(f.state->items().isEmpty());
    }

    // A reminder is either relative, an anchor with a lead, or an absolute time, and the draft
    // holds at most one kind. This test walks through the changes between them and the ways each
    // is removed.
    void reminderRules()
    {
        ItemsFixture f;
        EditorRun run = openEditor(f);
        ItemEditor* e = run.editor;
        e->scheduleChip(QuickDay::tomorrow)->click();
        e->presetChips()->chip(1)->click();
        QVERIFY(e->presetChips()->chip(1)->isChecked());
        // A second tap keeps it selected.
        e->presetChips()->chip(1)->click();
        QVERIFY(e->presetChips()->chip(1)->isChecked());
        // Clearing the schedule takes the relative reminder with it.
        e->scheduleTile()->clearButton()->click();
        QCOMPARE(e->reminderTile()->value(), QStringLiteral("未设置"));
        QVERIFY(!e->reminderTile()->isClearable());
        // With the schedule gone and no deadline set, the presets have nothing to count from and
        // are disabled again.
        QVERIFY(!e->presetChips()->chip(1)->isEnabled());

        // An absolute time deselects the preset; a preset afterwards drops the time.
        e->scheduleChip(QuickDay::tomorrow)->click();
        // The first preset has no lead and reminds at the scheduled time itself.
        e->presetChips()->chip(0)->click();
        auto pick = e->pickReminder();
        QVERIFY(f.answerDate(QDate(2025, 3, 11)));
        QVERIFY(f.answerTime(QTime(8, 15)));
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        QCOMPARE(e->reminderTile()->value(), QStringLiteral("3月11日 08:15"));
        QVERIFY(!e->presetChips()->chip(0)->isChecked());
        // Choosing a preset again must empty remindAt as well as change the tile's text; otherwise
        // the draft would carry both kinds of reminder.
        e->presetChips()->chip(0)->click();
        QCOMPARE(e->reminderTile()->value(), QStringLiteral("排期时"));
        QVERIFY(!e->draft().remindAt);
        // The reminder's own clear removes it whatever its kind.
        e->reminderTile()->clearButton()->click();
        QVERIFY(!e->draft().hasReminder());
        f.overlay<AppSheet>()->dismiss();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
    }

    // The stored item has a reminder one hour before a deadline it does not have. Opening the
    // sheet drops that reminder from the draft, and a save with no other edits writes the removal
    // back.
    void danglingAnchorIsDroppedOnOpen()
    {
        ItemsFixture f;
        Item item = f.add(QStringLiteral("无截止"));
        item.remindAnchor = Item::anchorDeadline;
        item.remindLeadMinutes = 60;
        await(f.state->updateItem(item));
        EditorRun run = openEditor(f, f.item(item.id));
        QVERIFY(!run.editor->presetChips()->chip(2)->isChecked());
        QCOMPARE(run.editor->reminderTile()->value(), QStringLiteral("未设置"));
        run.editor->saveButton()->click();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
        ItemsFixture::settle();
        QVERIFY(!f.item(item.id).remindAnchor);
        // The lead is reset together with the anchor, so no 60 minutes are left behind without a
        // meaning.
        QCOMPARE(f.item(item.id).remindLeadMinutes, 0);
    }

    // The reminder is set for 08:00 with the clock at 09:00. It is not refused: the item is stored
    // with that time, and the bar then tells the user that it will not fire.
    void pastAbsoluteReminderIsWarnedAfterSaving()
    {
        ItemsFixture f;
        EditorRun run = openEditor(f);
        run.editor->titleField()->setText(QStringLiteral("早会"));
        auto pick = run.editor->pickReminder();
        QVERIFY(f.answerDate(QDate(2025, 3, 10)));
        QVERIFY(f.answerTime(QTime(8, 0)));
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        run.editor->saveButton()->click();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
        QCOMPARE(f.state->items().first().remindAt, OptDateTime(ItemsFixture::at(3, 10, 8, 0)));
        QCOMPARE(f.barText(), QStringLiteral("设置的提醒时间已经过了，这条提醒不会触发"));
    }

    void tagInput()
    {
        ItemsFixture f;
        EditorRun run = openEditor(f);
        TagEditor* tags = run.editor->tagEditor();
        tags->input()->setText(QStringLiteral("工作"));
        tags->addButton()->click();
        // Equal to the first tag once trimmed, so it is not added again, yet the field is emptied
        // as after a successful entry.
        tags->input()->setText(QStringLiteral(" 工作 "));
        QTest::keyClick(tags->input(), Qt::Key_Return);
        QCOMPARE(run.editor->draft().tags, QStringList{QStringLiteral("工作")});
        QCOMPARE(tags->input()->text(), QString());
        tags->input()->setText(QStringLiteral("  "));
        QTest::keyClick(tags->input(), Qt::Key_Return);
        // Blank input adds nothing and, unlike a duplicate, is left standing in the field.
        QCOMPARE(tags->input()->text(), QStringLiteral("  "));
        // This text is replaced before Return is pressed, so it is never entered; setting text
        // alone adds no tag, even with a space at its end.
        tags->input()->setText(QStringLiteral("工作 "));
        tags->input()->setText(QStringLiteral("Work"));
        QTest::keyClick(tags->input(), Qt::Key_Return);
        QCOMPARE(run.editor->draft().tags, (QStringList{QStringLiteral("工作"), QStringLiteral("Work")}));
        f.overlay<AppSheet>()->dismiss();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
    }

    // An item holding its most tags takes no new one, typed or suggested, and says so. Suggestions leave out a tag
    // longer than tags are (held from before the limits); its chip shows the beginning and removes it whole.
    void tagsStopAtTheirCount()
    {
        ItemsFixture f;
        QStringList most;
        // Fills the item to exactly the limit, so that one more tag is the first to be refused.
        for (int i = 0; i < RecordLimits::kTagsPerItem; ++i)
            most.append(QStringLiteral("标签%1").arg(i));
        const Item full = f.hold(QStringLiteral("满了"), [&most](Item& item) { item.tags = most; });
        // Five characters repeated 100 times, 500 in all.
        const QString longTag = QStringLiteral("很长的标签").repeated(100);
        const Item tagged = f.hold(QStringLiteral("长标签"), [&longTag](Item& item) {
            item.tags = QStringList{longTag, QStringLiteral("常用")};
        });
        EditorRun run = openEditor(f, full);
        TagEditor* tags = run.editor->tagEditor();
        // Three rules meet here: the item's own tags are not suggested, the overlong one is left
        // out, and only the ordinary tag of the other item remains.
        QCOMPARE(tags->suggestions(), QStringList{QStringLiteral("常用")});
        tags->input()->setText(QStringLiteral("再一个"));
        QTest::keyClick(tags->input(), Qt::Key_Return);
        tags->suggestionChips().at(0)->click();
        QCOMPARE(run.editor->draft().tags, most);
        // The refused text stays in the field, so the user can remove another tag and try again
        // without retyping.
        QCOMPARE(tags->input()->text(), QStringLiteral("再一个"));
        QCOMPARE(f.barText(), QStringLiteral("每项最多 %1 个标签").arg(RecordLimits::kTagsPerItem));
        f.overlay<AppSheet>()->dismiss();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());

        run = openEditor(f, tagged);
        // The chip is looked up by the full tag although its label is shortened, which is why a
        // click can remove the whole tag.
        RemovableTag* chip = run.editor->tagEditor()->chipFor(longTag);
        QVERIFY(chip);
        // The label may run one character past the tag limit, still far short of the tag's 500.
        QVERIFY(chip->label().size() <= RecordLimits::kTagChars + 1);
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(run.editor->draft().tags, QStringList{QStringLiteral("常用")});
        f.overlay<AppSheet>()->dismiss();
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
    }

    // A child does not inherit its parent's quadrant: the parent is important and urgent, while
    // the child starts and is saved as unsorted.
    void newChildStartsUnsorted()
    {
        ItemsFixture f;
        NewItemFields fields;
        fields.quadrant = Quadrant::importantUrgent;
        const Item parent = f.add(QStringLiteral("装修"), fields);
        EditorRun run = openEditor(f, std::nullopt, parent.id);
        QCOMPARE(run.editor->heading(), QStringLiteral("添加子事项"));
        QVERIFY(run.editor->quadrantChips()->chip(Quadrant::unsorted)->isChecked());
        QVERIFY(!run.editor->statusControl()->findChildren<QPushButton*>().contains(nullptr));
        QCOMPARE(run.editor->statusControl()->findChildren<QPushButton*>().size(), 2); // no "已完成" for new items
        run.editor->titleField()->setText(QStringLiteral("买瓷砖"));
        // Return in the title field saves, just as the button does.
        QTest::keyClick(run.editor->titleField(), Qt::Key_Return);
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
        const QList<Item> children = f.state->childrenOf(parent.id);
        QCOMPARE(children.size(), 1);
        QCOMPARE(children.first().quadrant, Quadrant::unsorted);
    }

    void planSourceLine()
    {
        ItemsFixture f;
        const ItemsFixture::PlanSetup plan = f.addPlan();
        EditorRun run = openEditor(f, plan.task);
        PlanSourceLine* line = run.editor->sourceLine();
        QVERIFY(line->isVisibleTo(run.editor));
        QCOMPARE(line->firstLine(), QStringLiteral("来自心愿「学会游泳」的计划 · 第 1 阶段"));
        QCOMPARE(line->secondLine(), QStringLiteral("改了名字或时间后，之后调整计划时不会再动这一条"));
        // "查看计划" opens the plan's page on the navigator, in place of the sheet.
        auto* navigator = new AppNavigator(new QWidget, f.screen);
        // The button reaches the navigator through this shared key, so it has to be attached
        // before the click.
        appNavigatorKey().attach(navigator);
        line->viewButton()->click();
        // Nobody saves or dismisses here; the task ends because the plan's page takes the place of
        // the sheet.
        QVERIFY(!waitOutcome(std::move(run.task)).failed());
        QCOMPARE(navigator->top()->objectName(), QStringLiteral("wish_plan:plan-1"));

        Item edited = plan.task;
        // Turns the link into one whose item was changed by hand, which switches the second line
        // from a notice of what an edit will do to a statement that it has happened.
        edited.planLink = edited.planLink->copyWith(std::nullopt, true);
        PlanSourceLine editedLine(*f.state, edited.planLink);
        QCOMPARE(editedLine.secondLine(), QStringLiteral("你手动改过它，之后调整计划时不会动这一条"));
        // The project's link belongs to the plan as a whole, so the line names no stage and has no
        // second line.
        PlanSourceLine container(*f.state, plan.project.planLink);
        QCOMPARE(container.firstLine(), QStringLiteral("来自心愿「学会游泳」的计划"));
        QVERIFY(container.secondLine().isEmpty());
    }

    // The limit is eight characters. Ten are cut to the first eight with an ellipsis added after
    // them, so the result is nine long; exactly eight stay whole.
    void wishTagNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addRow("ten characters") << "一二三四五六七八九十" << "一二三四五六七八…";
        QTest::addRow("eight characters") << "一二三四五六七八" << "一二三四五六七八";
        // One swimmer is a sequence of five UTF-16 units joined into a single visible character.
        // Cutting by units would split it, so the name is measured in visible characters and eight
        // swimmers are kept.
        QTest::addRow("emoji count as one") << "🏊‍♀️🏊‍♀️🏊‍♀️🏊‍♀️🏊‍♀️🏊‍♀️🏊‍♀️🏊‍♀️🏊‍♀️" << "🏊‍♀️🏊‍♀️🏊‍♀️🏊‍♀️🏊‍♀️🏊‍♀️🏊‍♀️🏊‍♀️…";
    }
    void wishTagNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(WishTag::shortName(text, 8), shown);
    }

    // The tag looks its wish up in the state instead of keeping a copy of the name. The
    // nine-character name is cut to eight and an ellipsis, and after the wish is deleted the same
    // tag object shows the general label and has no valid tint.
    void wishTagFollowsTheWish()
    {
        ItemsFixture f;
        const ItemsFixture::PlanSetup plan = f.addPlan(QStringLiteral("环游世界一周的梦想"));
        WishTag tag(*f.state, *plan.task.planLink);
        QCOMPARE(tag.label(), QStringLiteral("环游世界一周的梦…"));
        QVERIFY(tag.tint().isValid());
        await(f.state->deleteLifeGoal(plan.wishId));
        QCOMPARE(tag.label(), QStringLiteral("心愿计划"));
        QVERIFY(!tag.tint().isValid());
    }
};

// The .moc file is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
PLINDO_TEST(TstItemEditor)
#include "tst_item_editor.moc"
