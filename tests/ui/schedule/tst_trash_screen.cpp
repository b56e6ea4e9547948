/*
 * Opens the trash page over a real app state with a fake clock, deletes things at chosen moments,
 * and checks the rows, texts and dialogs along with what the state then holds. Flows that ask a
 * question are started as tasks: the case finds the dialog in the window, answers it, and waits
 * for the task to end. Before that answer the state must be untouched, and a cancelled or
 * dismissed question must leave it so. Rows stand for deletions, not records, so one row can cover
 * a whole tree, while the pending purges are counted by record.
 */
#include "../items/items_fixture.h"
#include "kit/controls/empty_state.h"
#include "kit/pages/page_bar.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/item_actions_menu.h"
#include "schedule/trash_auto_clean_sheet.h"
#include "schedule/trash_row.h"
#include "schedule/trash_screen.h"
#include "test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The trash page in a shown window over the items fixture's state (Monday 10 March 2025, 09:00).
struct TrashFixture : ItemsFixture {
    // The window owns the page once it is in the layout. The pointer is replaced on reopening, and
    // a case that deletes the page itself has to set it to null.
    TrashScreen* trash = nullptr;

    // The base fixture is complete by the time this body runs, so the window and the state that
    // the page needs already exist.
    TrashFixture() { open(); }

    // Can be called again in the middle of a case to get a new page over the same state, as if the
    // user had left and come back.
    void open()
    {
        // Deleting null does nothing on the first call. Later, the old page leaves the layout as
        // it is destroyed, and the layout itself is kept because a widget takes only one.
        delete trash;
        if (!window->layout()) {
            auto* layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
        }
        trash = new TrashScreen(*state);
        window->layout()->addWidget(trash);
        settle();
    }

    // An item with children, deleted at the moment given.
    Item deleteTree(const QString& title, const QStringList& children, const DateTime& when)
    {
        const Item parent = add(title);
        NewItemFields child;
        child.parentId = parent.id;
        for (const QString& c : children)
            add(c, child);
        // Only the deletion happens at the given moment. The clock is then put back, so the texts
        // count from the case's present: deleted on 9 February and seen on 10 March gives 29 days.
        const DateTime now = clock.now();
        clock.set(when);
        await(state->deleteItem(parent.id));
        clock.set(now);
        settle();
        return parent;
    }

    // Gathers the text of all labels in the dialog, so callers look for a sentence without relying
    // on its place.
    QStringList dialogTexts(ModalOverlay* dialog) const
    {
        QStringList out;
        for (QLabel* label : dialog->panel()->findChildren<QLabel*>())
            out << label->text();
        return out;
    }

    // Sends a real press and release to the centre, which works for a widget of any kind, where
    // click() exists only on buttons.
    static void tap(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        settle();
    }
};

// Keeps the order of the rows, so a comparison checks sorting as well as content.
QStringList titles(const QList<TrashRow*>& rows)
{
    QStringList out;
    for (TrashRow* row : rows)
        out << row->title();
    return out;
}

} // namespace

// Rows are looked up again after each change and not held, since a change of the bin or filter may
// replace them.
class TstTrashScreen : public QObject {
    Q_OBJECT
private slots:
    // With nothing to search or empty, the tools are hidden or disabled, and the large form of the
    // empty notice is used. The compact one is for a filter without matches.
    void emptyBin()
    {
        TrashFixture f;
        QCOMPARE(f.trash->bar()->title(), QStringLiteral("回收站"));
        QVERIFY(!f.trash->emptyButton()->isEnabled());
        QVERIFY(!f.trash->searchField()->isVisible());
        QVERIFY(!f.trash->chips().first()->isVisible());
        QVERIFY(f.trash->emptyState());
        QCOMPARE(f.trash->emptyState()->content().title, QStringLiteral("回收站是空的"));
        QCOMPARE(f.trash->emptyState()->content().subtitle,
                 QStringLiteral("删掉的事项、例行、日子、愿望和灵感会先放在这里"));
        QVERIFY(!f.trash->emptyState()->content().compact);
        QCOMPARE(f.trash->autoCleanValue(), QStringLiteral("从不"));
    }

    void searchAndKindFilter()
    {
        TrashFixture f;
        f.deleteTree(QStringLiteral("Buy Milk"), {}, f.clock.now());
        await(f.state->addRoutine(Routine(QStringLiteral("r1"), QStringLiteral("晨跑"), RecurrenceType::daily, {}, 7, 0,
                                          f.clock.now())));
        // A minute between deletions gives each its own time, so the newest-first order below has
        // one right answer.
        f.clock.advanceMinutes(1);
        await(f.state->deleteRoutine(QStringLiteral("r1")));
        f.clock.advanceMinutes(1);
        // The note has two lines, and its row is titled with the first alone.
        const Inspiration note = await(f.state->addInspiration(QStringLiteral("milk tea 店\n第二行")));
        await(f.state->deleteInspiration(note.id));
        ItemsFixture::settle();
        QCOMPARE(titles(f.trash->rows()).size(), 3);
        QVERIFY(f.trash->searchField()->isVisible());
        QCOMPARE(f.trash->searchField()->placeholderText(), QStringLiteral("搜索回收站"));
        QStringList chipLabels;
        for (QPushButton* chip : f.trash->chips())
            chipLabels << chip->text();
        QCOMPARE(chipLabels, (QStringList{"全部", "事项", "例行", "日子", "愿望", "灵感"}));
        QVERIFY(f.trash->chip(std::nullopt)->isChecked());

        // The query is trimmed and compared without regard to case, so it finds both the note and
        // the item. The routine deleted between them drops out.
        f.trash->searchField()->setText(QStringLiteral(" MILK "));
        QCOMPARE(titles(f.trash->rows()), (QStringList{"milk tea 店", "Buy Milk"}));
        f.trash->chip(TrashKind::item)->click();
        // Search and kind apply together: the note matches the text but is not an item.
        QCOMPARE(titles(f.trash->rows()), QStringList{"Buy Milk"});
        // Tapping the selected chip keeps it.
        f.trash->chip(TrashKind::item)->click();
        QVERIFY(f.trash->chip(TrashKind::item)->isChecked());
        QCOMPARE(f.trash->kindFilter(), std::optional(TrashKind::item));

        f.trash->searchField()->setText(QStringLiteral("咖啡"));
        QVERIFY(f.trash->rows().isEmpty());
        QCOMPARE(f.trash->emptyState()->content().title, QStringLiteral("没有符合的记录"));
        QVERIFY(f.trash->emptyState()->content().compact);
        // The button depends on the bin having entries, not on the list showing them.
        QVERIFY(f.trash->emptyButton()->isEnabled());

        // "清空" empties the whole bin, not only what the filter shows.
        auto task = f.trash->_emptyTrash(3);
        auto* dialog = f.overlay<DangerConfirmDialog>();
        QVERIFY(dialog);
        QVERIFY(f.dialogTexts(dialog).contains(QStringLiteral("清空回收站")));
        QVERIFY(f.dialogTexts(dialog).contains(QStringLiteral("回收站里的 3 条会被彻底删除，不能恢复。")));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("清空"));
        dialog->confirmButton()->click();
        // The dialog was answered first, as the task stays suspended until then.
        QVERIFY(!waitOutcome(std::move(task)).failed());
        QVERIFY(f.state->trashEntries().isEmpty());
        QCOMPARE(f.barText(), QStringLiteral("回收站已清空"));
        QCOMPARE(f.state->pendingPurges().size(), 3);
        QCOMPARE(f.trash->emptyState()->content().title, QStringLiteral("回收站是空的"));
    }

    // A long bin shows a batch of rows, the next batch when the reader nears the end of the list (not when the
    // value is moved for them), and fills a tall window.
    void longBinComesInBatches()
    {
        TrashFixture f;
        // Two full batches and 10 more, so after one growth there are still rows left and the list
        // cannot simply have run out.
        const int count = TrashScreen::kBatch * 2 + 10;
        for (int i = 0; i < count; ++i) {
            const Item item = f.add(QStringLiteral("旧事 %1").arg(i));
            await(f.state->deleteItem(item.id));
        }
        ItemsFixture::settle();
        QCOMPARE(f.trash->rows().size(), TrashScreen::kBatch);
        // The page may hold more than one scroll area, so the list is taken to be the one with the
        // longest way to scroll.
        QScrollArea* list = nullptr;
        for (QScrollArea* scroll : f.trash->findChildren<QScrollArea*>()) {
            if (!list || scroll->verticalScrollBar()->maximum() > list->verticalScrollBar()->maximum())
                list = scroll;
        }
        QVERIFY(list && list->verticalScrollBar()->maximum() > 0);
        // Moves the bar without the signal a reader's scrolling gives, so no further batch may
        // come even at the very end.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        ItemsFixture::settle();
        QCOMPARE(f.trash->rows().size(), TrashScreen::kBatch);
        list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        ItemsFixture::settle();
        QCOMPARE(f.trash->rows().size(), TrashScreen::kBatch * 2);
        // A change of the bin keeps the rows shown.
        await(f.state->deleteItem(f.add(QStringLiteral("又一件")).id));
        ItemsFixture::settle();
        // The bin has one entry more, but the number of rows stays at two batches and does not
        // fall back to one.
        QCOMPARE(f.trash->rows().size(), TrashScreen::kBatch * 2);

        // A search starts over with one batch; a window taller than a batch gets rows until it is full.
        f.trash->searchField()->setText(QStringLiteral("旧事"));
        ItemsFixture::settle();
        QCOMPARE(f.trash->rows().size(), TrashScreen::kBatch);
        // At 80 pixels of height per row of a batch, one batch no longer fills the window, so more
        // rows have to come without any scrolling.
        f.window->resize(1000, 80 * TrashScreen::kBatch);
        ItemsFixture::settle();
        const QScrollBar* bar = list->verticalScrollBar();
        QVERIFY(f.trash->rows().size() > TrashScreen::kBatch);
        // Filling stops in one of two ways: all matches are shown, or more than 400 pixels remain
        // below the view. The entry added above does not match the search, so count is still the
        // full number.
        QVERIFY(f.trash->rows().size() == count || bar->maximum() - bar->value() > 400);
    }

    void emptyingCancelledKeepsEverything()
    {
        TrashFixture f;
        f.deleteTree(QStringLiteral("写周报"), {}, f.clock.now());
        f.trash->emptyButton()->click();
        ItemsFixture::settle();
        f.overlay<DangerConfirmDialog>()->cancelButton()->click();
        ItemsFixture::settle();
        QCOMPARE(f.state->trashEntries().size(), 1);
        QVERIFY(!f.bar());
    }

    // Deleting a parent takes its children along as one entry, and purging that entry has to
    // remove them all.
    void treeEntryAndItsPurge()
    {
        TrashFixture f;
        const Item parent = f.deleteTree(QStringLiteral("搬家"), {QStringLiteral("打包"), QStringLiteral("叫车")},
                                         f.clock.now());
        QCOMPARE(f.trash->rows().size(), 1);
        TrashRow* row = f.trash->rows().first();
        QCOMPARE(row->objectName(), QStringLiteral("trash-item-") + parent.id);
        // The subtitle tells how many children the single row stands for, and the confirmation
        // below repeats the number.
        QCOMPARE(row->subtitle(), QStringLiteral("事项 · 含 2 个子事项 · 今天删除"));
        QCOMPARE(row->menu()->actions().size(), 1);
        QCOMPARE(row->menu()->actions().first().label, QStringLiteral("彻底删除"));
        QVERIFY(row->menu()->actions().first().destructive);

        row->menu()->openPopup()->choose(0);
        ItemsFixture::settle();
        auto* dialog = f.overlay<DangerConfirmDialog>();
        QVERIFY(dialog);
        QVERIFY(f.dialogTexts(dialog).contains(QStringLiteral("「搬家」和它的 2 个子事项会被彻底删除，不能恢复。")));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("彻底删除"));
        dialog->confirmButton()->click();
        QTRY_VERIFY(f.state->trashEntries().isEmpty());
        QCOMPARE(f.barText(), QStringLiteral("已彻底删除"));
        // One row, but three records to purge: the parent and its two children.
        QCOMPARE(f.state->pendingPurges().size(), 3);
    }

    // With the parent still in place there is nothing to ask, and the restored item goes back
    // under it.
    void subItemRestoresAloneWhileItsParentIsVisible()
    {
        TrashFixture f;
        const Item parent = f.add(QStringLiteral("搬家"));
        NewItemFields child;
        child.parentId = parent.id;
        const Item packing = f.add(QStringLiteral("打包"), child);
        await(f.state->deleteItem(packing.id));
        ItemsFixture::settle();
        TrashRow* row = f.trash->row(packing.id);
        QCOMPARE(row->subtitle(), QStringLiteral("事项 · 来自「搬家」 · 今天删除"));
        row->restoreButton()->click();
        ItemsFixture::settle();
        QVERIFY(!f.overlay<ChoiceDialog>());
        QTRY_VERIFY(f.state->itemById(packing.id));
        QCOMPARE(f.barText(), QStringLiteral("已恢复「打包」"));
        QCOMPARE(f.item(packing.id).parentId, std::optional(parent.id));
    }

    // The three ways out of the question: take the parent along, restore only this one, or leave
    // without choosing.
    void restoreAsksWhenTheParentIsInTheBin_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addRow("with the parent") << "一起恢复上级";
        QTest::addRow("alone") << "只恢复这一条";
        QTest::addRow("dismissed") << "";
    }
    void restoreAsksWhenTheParentIsInTheBin()
    {
        QFETCH(QString, answer);
        TrashFixture f;
        // Three levels, so that restoring with the parent can be seen to reach further than the
        // direct one.
        const Item grand = f.add(QStringLiteral("新家"));
        NewItemFields underGrand;
        underGrand.parentId = grand.id;
        const Item parent = f.add(QStringLiteral("搬家"), underGrand);
        NewItemFields child;
        child.parentId = parent.id;
        const Item packing = f.add(QStringLiteral("打包"), child);
        // Deleted from the bottom up, a minute apart, so each becomes an entry of its own.
        // Deleting the top one first would have taken the others with it as a single entry.
        await(f.state->deleteItem(packing.id));
        f.clock.advanceMinutes(1);
        await(f.state->deleteItem(parent.id));
        f.clock.advanceMinutes(1);
        await(f.state->deleteItem(grand.id));
        ItemsFixture::settle();
        QCOMPARE(f.trash->rows().size(), 3);

        auto task = f.trash->_restore(f.trash->row(packing.id)->entry());
        ItemsFixture::settle();
        auto* dialog = f.overlay<ChoiceDialog>();
        QVERIFY(dialog);
        QVERIFY(f.dialogTexts(dialog).contains(QStringLiteral("上级也在回收站")));
        QVERIFY(f.dialogTexts(dialog).contains(QStringLiteral("「打包」的上级「搬家」也在回收站。")));
        QVERIFY(dialog->button(QStringLiteral("只恢复这一条")));
        if (answer.isEmpty())
            dialog->dismiss();
        else
            dialog->button(answer)->click();
        QVERIFY(!waitOutcome(std::move(task)).failed());
        if (answer.isEmpty()) {
            // Leaving the question restores nothing, and no bar claims otherwise.
            QCOMPARE(f.state->trashEntries().size(), 3);
            QVERIFY(!f.bar());
            return;
        }
        QCOMPARE(f.barText(), QStringLiteral("已恢复「打包」"));
        QVERIFY(f.state->itemById(packing.id));
        if (answer == QStringLiteral("一起恢复上级")) {
            // Every deleted ancestor comes back with it.
            QVERIFY(f.state->itemById(parent.id));
            QVERIFY(f.state->itemById(grand.id));
            QCOMPARE(f.item(packing.id).parentId, std::optional(parent.id));
        } else {
            QVERIFY(!f.state->itemById(parent.id));
            // Its parent is still in the bin, so the item comes back at the top level and not
            // pointing at something that cannot be seen.
            QVERIFY(!f.item(packing.id).parentId);
        }
    }

    void restoreOfAnEntryNoLongerInTheBin()
    {
        TrashFixture f;
        f.deleteTree(QStringLiteral("写周报"), {}, f.clock.now());
        // Copied before the bin is emptied, since the row it comes from goes away with its entry.
        // It plays the part of a row tapped just too late.
        const TrashEntry entry = f.trash->rows().first()->entry();
        await(f.state->emptyTrash());
        await(f.trash->_restore(entry));
        QCOMPARE(f.barText(), QStringLiteral("这条已不在回收站了"));
    }

    // Day texts around midnight: dates count, not 24-hour spans.
    void dayTextsAroundMidnight()
    {
        TrashFixture f;
        f.clock.set(ItemsFixture::at(3, 9, 23, 59));
        f.deleteTree(QStringLiteral("昨晚删的"), {}, f.clock.now());
        QCOMPARE(f.trash->rows().first()->subtitle(), QStringLiteral("事项 · 今天删除"));
        // One minute turns 9 March 23:59 into 10 March 00:00. The page is then reopened, and a
        // deletion only a minute old already reads as yesterday.
        f.clock.advanceMinutes(1);
        f.open();
        QCOMPARE(f.trash->rows().first()->subtitle(), QStringLiteral("事项 · 昨天删除"));

        f.deleteTree(QStringLiteral("早前的"), {}, ItemsFixture::at(2, 9, 0, 0));
        f.deleteTree(QStringLiteral("十天前"), {}, ItemsFixture::at(2, 28, 23, 59));
        // Both older entries are under 30 days old, so turning cleaning on here removes neither
        // and only adds the remaining time to their texts.
        await(f.state->setTrashAutoCleanDays(30));
        ItemsFixture::settle();
        QCOMPARE(f.trash->autoCleanValue(), QStringLiteral("30 天"));
        // Sorted by the time of deletion and not by the order of the calls: the one from 28
        // February comes before the one from 9 February, though it was deleted later in this case.
        QCOMPARE(titles(f.trash->rows()), (QStringList{"昨晚删的", "十天前", "早前的"}));
        QCOMPARE(f.trash->row(f.trash->rows().at(1)->entry().id)->subtitle(),
                 QStringLiteral("事项 · 10 天前删除 · 20 天后清理"));
        // February 2025 has 28 days, so from 9 February to 10 March is 29, which leaves 1 of the
        // 30, shown as tomorrow. The row above works the same way: 10 days gone, 20 left.
        QCOMPARE(f.trash->rows().at(2)->subtitle(), QStringLiteral("事项 · 29 天前删除 · 明天清理"));
    }

    // Shortening the period can remove entries at once, so it asks first and names how many. Here
    // two are 40 days old, within 90 but past 30, and one is from yesterday.
    void autoCleanAsksWhenEntriesWouldGoAtOnce()
    {
        TrashFixture f;
        await(f.state->setTrashAutoCleanDays(90));
        // Clears the mark left by setting the 90 days, so a mark seen later can only come from the
        // choice made in the sheet.
        f.state->markTrashSettingSynced();
        f.deleteTree(QStringLiteral("四十天前一"), {}, f.clock.now().addDays(-40));
        f.deleteTree(QStringLiteral("四十天前二"), {}, f.clock.now().addDays(-40));
        f.deleteTree(QStringLiteral("昨天"), {}, f.clock.now().addDays(-1));
        QCOMPARE(f.trash->autoCleanValue(), QStringLiteral("90 天"));

        // Not confirmed: nothing changes.
        auto declined = f.trash->_pickAutoClean();
        auto* sheet = f.window->findChild<TrashAutoCleanSheet*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->checkedPeriod(), 90);
        TrashFixture::tap(sheet->rowFor(30));
        auto* dialog = f.overlay<DangerConfirmDialog>();
        QVERIFY(dialog);
        QVERIFY(f.dialogTexts(dialog).contains(QStringLiteral("开启自动清理")));
        QVERIFY(f.dialogTexts(dialog).contains(
            QStringLiteral("回收站里有 2 条删除超过 30 天，设好后会马上彻底删除，不能恢复。")));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("确定"));
        dialog->cancelButton()->click();
        QVERIFY(!waitOutcome(std::move(declined)).failed());
        QCOMPARE(f.state->trashAutoCleanDays(), std::optional(90));
        QCOMPARE(f.state->trashEntries().size(), 3);
        // Declining must not leave the setting waiting for upload either.
        QVERIFY(!f.state->trashSettingDirty());

        auto confirmed = f.trash->_pickAutoClean();
        TrashFixture::tap(f.window->findChild<TrashAutoCleanSheet*>()->rowFor(30));
        f.overlay<DangerConfirmDialog>()->confirmButton()->click();
        QVERIFY(!waitOutcome(std::move(confirmed)).failed());
        QCOMPARE(f.state->trashAutoCleanDays(), std::optional(30));
        QVERIFY(f.state->trashSettingDirty()); // the next background pass uploads it
        // The cleaning runs as part of the choice: the two old entries are already gone and
        // yesterday's stays.
        QCOMPARE(titles(f.trash->rows()), QStringList{"昨天"});
        QCOMPARE(f.trash->autoCleanValue(), QStringLiteral("30 天"));

        // "从不" never asks; the same period again changes nothing.
        f.state->markTrashSettingSynced();
        auto never = f.trash->_pickAutoClean();
        TrashFixture::tap(f.window->findChild<TrashAutoCleanSheet*>()->rowFor(0));
        QVERIFY(!waitOutcome(std::move(never)).failed());
        QVERIFY(!f.overlay<DangerConfirmDialog>());
        // The sheet uses 0 for never, while the state stores no value at all.
        QCOMPARE(f.state->trashAutoCleanDays(), std::nullopt);
        QCOMPARE(f.trash->autoCleanValue(), QStringLiteral("从不"));
        auto same = f.trash->_pickAutoClean();
        QCOMPARE(f.window->findChild<TrashAutoCleanSheet*>()->checkedPeriod(), 0);
        // Choosing never has marked the setting as changed. With the mark cleared again, choosing
        // the same period must leave it clear.
        f.state->markTrashSettingSynced();
        TrashFixture::tap(f.window->findChild<TrashAutoCleanSheet*>()->rowFor(0));
        QVERIFY(!waitOutcome(std::move(same)).failed());
        QVERIFY(!f.state->trashSettingDirty());
        // Dismissed: nothing.
        auto dismissed = f.trash->_pickAutoClean();
        f.overlay<AppSheet>()->dismiss();
        QVERIFY(!waitOutcome(std::move(dismissed)).failed());
        QCOMPARE(f.state->trashAutoCleanDays(), std::nullopt);
    }

    // The page goes away while its confirmation is open. A yes given after that must not purge
    // anything, and the task must still end without an error.
    void pageClosedBeforeTheAnswer()
    {
        TrashFixture f;
        f.deleteTree(QStringLiteral("写周报"), {}, f.clock.now());
        auto task = f.trash->_purgeOne(f.trash->rows().first()->entry());
        ItemsFixture::settle();
        auto* dialog = f.overlay<DangerConfirmDialog>();
        delete f.trash;
        // The fixture's open() deletes whatever this points to, so a pointer left to the deleted
        // page would be deleted twice.
        f.trash = nullptr;
        // The dialog outlives the page, so its button can still be pressed.
        dialog->confirmButton()->click();
        QVERIFY(!waitOutcome(std::move(task)).failed());
        QCOMPARE(f.state->trashEntries().size(), 1);
    }
};

PLINDO_TEST(TstTrashScreen)
#include "tst_trash_screen.moc"
