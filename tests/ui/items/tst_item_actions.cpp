/*
 * Drives the item menu and the delete and schedule commands through real widgets, then checks the
 * state, the feedback bar and the undo behind its button. A delete runs as a task that stops at a
 * dialog: the test starts it, finds the dialog as an overlay of the fixture, answers it, and only
 * then awaits the outcome. Ordinary items get the generic confirmation, items of a live plan get a
 * choice dialog instead. Expected dates are literal because the fixture's clock stands on 10 March
 * 2025.
 */
#include "items/item_commands.h"
#include "items_fixture.h"
#include "kit/icons/item_icons.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/item_actions_menu.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QPointer>

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row it added.
class TstItemActions : public QObject {
    Q_OBJECT
private slots:
    // The callbacks append to ran, so comparing the whole list shows both that the chosen entry
    // ran and that no other one did.
    void menuRunsTheChosenEntryOnly()
    {
        ItemsFixture f;
        QStringList ran;
        auto* menu = new ItemActionsMenu(
            {{QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit), [&ran] { ran << QStringLiteral("edit"); }},
             {QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline), [&ran] { ran << QStringLiteral("delete"); },
              true}},
            false, ItemActionsMenu::kDefaultTooltip, f.screen);
        menu->show();
        QCOMPARE(menu->toolTip(), QStringLiteral("更多操作"));
        QCOMPARE(menu->sizeHint(), QSize(40, 40));

        menu->click();
        ItemActionsPopup* popup = menu->popup();
        QVERIFY(popup && popup->isVisible());
        QCOMPARE(popup->count(), 2);
        QCOMPARE(popup->labelAt(0), QStringLiteral("编辑"));
        QCOMPARE(popup->rowRect(1).height(), 48);
        // Only the destructive entry takes the error colour.
        QCOMPARE(popup->colorAt(1), currentTheme().scheme.error);
        QVERIFY(popup->colorAt(0) != currentTheme().scheme.error);

        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->rowRect(1).center());
        ItemsFixture::settle();
        QCOMPARE(ran, QStringList{QStringLiteral("delete")});
        // Choosing an entry ends the popup and popup() turns null, so the old pointer is not used
        // again; openPopup() gives a new one.
        QVERIFY(!menu->popup());

        // Dismissed with Esc: nothing runs.
        popup = menu->openPopup();
        QTest::keyClick(popup, Qt::Key_Escape);
        ItemsFixture::settle();
        QCOMPARE(ran, QStringList{QStringLiteral("delete")});

        // The popup shows the entries of the row's last rebuild; the keyboard picks them too.
        menu->setActions({{QStringLiteral("今天做"), QIcon(), [&ran] { ran << QStringLiteral("today"); }}});
        popup = menu->openPopup();
        QCOMPARE(popup->count(), 1);
        // Down followed by Return runs row 0, the single entry set just before; the two earlier
        // entries are no longer reachable.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        ItemsFixture::settle();
        QCOMPARE(ran.last(), QStringLiteral("today"));
    }

    // The second constructor argument selects the compact trigger, 24 by 24 against 40 by 40
    // above. The tooltip text also serves as the accessible name. No popup is opened, so an empty
    // action list is enough.
    void compactTriggerIsSmall()
    {
        ItemActionsMenu menu({}, true, QStringLiteral("编辑或删除"));
        QCOMPARE(menu.sizeHint(), QSize(24, 24));
        QCOMPARE(menu.accessibleName(), QStringLiteral("编辑或删除"));
    }

    // The menu is a child of the row, so the callback destroys the menu whose entry was chosen.
    // Choosing must survive that; the QPointer turns null once the row is gone.
    void entryMayRemoveItsOwnRow()
    {
        ItemsFixture f;
        auto* row = new QWidget(f.screen);
        QPointer<QWidget> guard(row);
        auto* menu = new ItemActionsMenu({{QStringLiteral("删除"), QIcon(), [row] { delete row; }, true}}, true,
                                         ItemActionsMenu::kDefaultTooltip, row);
        menu->openPopup()->choose(0);
        ItemsFixture::settle();
        QVERIFY(!guard);
    }

    void deleteConfirmedAndUndone()
    {
        ItemsFixture f;
        const Item parent = f.add(QStringLiteral("搬家"));
        NewItemFields child;
        child.parentId = parent.id;
        f.add(QStringLiteral("打包"), child);
        f.add(QStringLiteral("叫车"), child);

        // The dialog is already up when the call returns, and the task waits for its answer.
        // Awaiting the task before a button is clicked would never finish.
        auto task = confirmDeleteItem(f.screen, *f.state, parent);
        auto* dialog = f.overlay<DangerConfirmDialog>();
        QVERIFY(dialog);
        QVERIFY(!f.overlay<ChoiceDialog>());
        QVERIFY(ItemsFixture::click(dialog->panel(), QStringLiteral("删除事项")) == false); // the title is no button
        const QStringList texts = [dialog] {
            QStringList out;
            for (QLabel* label : dialog->panel()->findChildren<QLabel*>())
                out << label->text();
            return out;
        }();
        QVERIFY(texts.contains(QStringLiteral("删除事项")));
        QVERIFY(texts.contains(
            QStringLiteral("确定删除「搬家」？其子事项也会一并删除。\n删除后可在「设置 → 回收站」找回。")));
        dialog->confirmButton()->click();
        QVERIFY(!waitOutcome(std::move(task)).failed());
        QVERIFY(f.state->items().isEmpty());
        QCOMPARE(f.barText(), QStringLiteral("已删除「搬家」，可在回收站找回"));
        // The undo stays on offer for 10 seconds after a delete, against 3 seconds after a move to
        // today further down.
        QCOMPARE(f.bar()->request().durationMs, 10000);

        f.bar()->actionButton()->click();
        // The undo brings back the parent and both children, 3 items in all. It completes later
        // than the click, hence the polling.
        QTRY_COMPARE(f.state->items().size(), 3);
    }

    void deleteCancelledOrScreenGone()
    {
        ItemsFixture f;
        const Item item = f.add(QStringLiteral("写周报"));
        auto cancelled = confirmDeleteItem(f.screen, *f.state, item);
        f.overlay<DangerConfirmDialog>()->cancelButton()->click();
        QVERIFY(!waitOutcome(std::move(cancelled)).failed());
        QCOMPARE(f.state->items().size(), 1);
        QVERIFY(!f.bar());

        // The row that asked is gone by the time the user confirms: nothing is deleted.
        auto* row = new QWidget(f.window.get());
        // The dialog does not belong to the row that asked, so it can still be confirmed after the
        // row is deleted. The task then has to notice the loss and end without a failure and
        // without deleting.
        auto gone = confirmDeleteItem(row, *f.state, item);
        auto* dialog = f.overlay<DangerConfirmDialog>();
        delete row;
        dialog->confirmButton()->click();
        QVERIFY(!waitOutcome(std::move(gone)).failed());
        QCOMPARE(f.state->items().size(), 1);
    }

    void planItemReachesThePlanChoice()
    {
        ItemsFixture f;
        const ItemsFixture::PlanSetup plan = f.addPlan();

        auto task = confirmDeleteItem(f.screen, *f.state, plan.task);
        QVERIFY(!f.overlay<DangerConfirmDialog>());
        auto* dialog = f.overlay<ChoiceDialog>();
        QVERIFY(dialog);
        QStringList buttons;
        for (QPushButton* b : dialog->buttons())
            buttons << b->text();
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("暂停整个计划"), QStringLiteral("只删这一条")}));
        const QString message =
            QStringLiteral("「第一次下水」是心愿「学会游泳」的计划排出来的。\n如果只是这阵子顾不上，可以先暂停整个计划，回来再接着做。");
        bool found = false;
        for (QLabel* label : dialog->panel()->findChildren<QLabel*>())
            found = found || label->text() == message;
        QVERIFY(found);

        dialog->button(QStringLiteral("暂停整个计划"))->click();
        QVERIFY(!waitOutcome(std::move(task)).failed());
        // Nothing deleted; the plan paused from today with its routine off.
        QVERIFY(f.state->itemById(plan.task.id));
        const std::optional<WishPlan> paused = f.state->planOf(plan.task.planLink);
        QCOMPARE(paused->status, WishPlanStatus::paused);
        QCOMPARE(paused->pauses.size(), 1);
        QCOMPARE(paused->pauses.first().from, QDate(2025, 3, 10));
        // A pause without an end date is still running.
        QVERIFY(!paused->pauses.first().to);
        QVERIFY(!f.state->routines().first().enabled);
        QCOMPARE(f.barText(), QStringLiteral("计划已暂停，计划里的事先不出现、不提醒"));

        // Pausing again changes nothing: only an active plan pauses.
        const DateTime touched = paused->updatedAt;
        // With the clock moved on, a second write would carry a different updatedAt. At an
        // unchanged time it would go unnoticed.
        f.clock.advanceMinutes(5);
        await(f.state->pauseWishPlan(plan.planId));
        QCOMPARE(f.state->planOf(plan.task.planLink)->updatedAt, touched);
        QCOMPARE(f.state->planOf(plan.task.planLink)->pauses.size(), 1);
    }

    void planContainerDeletesOnlyAfterTheChoice()
    {
        ItemsFixture f;
        const ItemsFixture::PlanSetup plan = f.addPlan();

        auto task = confirmDeleteItem(f.screen, *f.state, plan.project);
        auto* dialog = f.overlay<ChoiceDialog>();
        bool noted = false;
        // This tail names the contents that go along with a container; the message for a single
        // plan item, checked in the previous test, does not have it.
        for (QLabel* label : dialog->panel()->findChildren<QLabel*>())
            noted = noted || label->text().contains(QStringLiteral("的计划排出来的。里面的计划待办和里程碑会一起删掉。\n"));
        QVERIFY(noted);
        dialog->button(QStringLiteral("只删这一条"))->click();
        QVERIFY(!waitOutcome(std::move(task)).failed());
        QVERIFY(f.state->items().isEmpty()); // the container takes the plan's items with it
        QCOMPARE(f.barText(), QStringLiteral("已删除「学会游泳」，可在回收站找回"));
        f.bar()->actionButton()->click();
        QTRY_COMPARE(f.state->items().size(), 2);
        QCOMPARE(f.state->planOf(plan.task.planLink)->status, WishPlanStatus::active);
    }

    void itemOfADeletedPlanGetsTheGenericDialog()
    {
        ItemsFixture f;
        const ItemsFixture::PlanSetup plan = f.addPlan();
        // Marks the plan itself as deleted in the state's own list while its items stay, so the
        // item still carries its link but no longer counts as a plan item.
        AppStateTestAccess::wishPlans(*f.state).first().deletedAt = f.clock.now();
        QVERIFY(!f.state->isPlanTaskItem(plan.task));

        auto task = confirmDeleteItem(f.screen, *f.state, plan.task);
        QVERIFY(!f.overlay<ChoiceDialog>());
        QVERIFY(f.overlay<DangerConfirmDialog>());
        f.overlay<DangerConfirmDialog>()->cancelButton()->click();
        QVERIFY(!waitOutcome(std::move(task)).failed());
    }

    void canOfferDoToday_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("scheduledDaysAgo"); // -1: not scheduled
        QTest::addColumn<bool>("deadlineToday");
        QTest::addColumn<bool>("offered");
        // The rows show the rule: a done item or one already scheduled for today gets no offer,
        // while one scheduled on an earlier day or due today does. For the third row, 10 March
        // 14:30 less one day gives 9 March 14:30.
        QTest::addRow("done") << int(ItemStatus::done) << -1 << false << false;
        QTest::addRow("scheduled today") << int(ItemStatus::todo) << 0 << false << false;
        QTest::addRow("doing, scheduled yesterday") << int(ItemStatus::doing) << 1 << false << true;
        QTest::addRow("due today, not scheduled") << int(ItemStatus::todo) << -1 << true << true;
    }
    void canOfferDoToday()
    {
        QFETCH(int, status);
        QFETCH(int, scheduledDaysAgo);
        QFETCH(bool, deadlineToday);
        QFETCH(bool, offered);
        ItemsFixture f;
        Item item = f.add(QStringLiteral("报税"));
        // From here on the changes are made to the local copy and are not written to the state;
        // the copy is what the command gets to judge.
        item.status = ItemStatus(status);
        if (scheduledDaysAgo >= 0)
            item.scheduledAt = ItemsFixture::at(3, 10, 14, 30).addDays(-scheduledDaysAgo);
        if (deadlineToday)
            item.deadline = ItemsFixture::at(3, 10, 18, 0);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::canOfferDoToday(*f.state, item), offered);
    }

    void scheduleTodayWithUndo_data()
    {
        // An item without a schedule lands at 09:00, one with a schedule keeps its time of day: 7
        // March 14:30 becomes 10 March 14:30.
        QTest::addColumn<OptDateTime>("before");
        QTest::addColumn<QString>("time");
        QTest::addRow("unscheduled") << OptDateTime() << QStringLiteral("09:00");
        QTest::addRow("three days ago at 14:30") << OptDateTime(ItemsFixture::at(3, 7, 14, 30))
                                                 << QStringLiteral("14:30");
    }
    void scheduleTodayWithUndo()
    {
        QFETCH(OptDateTime, before);
        QFETCH(QString, time);
        ItemsFixture f;
        NewItemFields fields;
        fields.scheduledAt = before;
        const Item item = f.add(QStringLiteral("取快递"), fields);

        QVERIFY(!waitOutcome(scheduleItemToday(f.screen, *f.state, item)).failed());
        const Item moved = f.item(item.id);
        QCOMPARE(moved.scheduledAt->date(), QDate(2025, 3, 10));
        QCOMPARE(moved.scheduledAt->toQDateTime().toString(u"HH:mm"), time);
        QCOMPARE(f.barText(), QStringLiteral("已把「取快递」排到今天 ") + time + QStringLiteral("，去今日页就能看到"));
        QCOMPARE(f.bar()->request().durationMs, 3000);

        f.bar()->actionButton()->click();
        // The undo restores the exact earlier value, which for the first row means no schedule at
        // all.
        QTRY_COMPARE(f.item(item.id).scheduledAt, before);
    }

    void scheduleTodayFollowsTheDayStart()
    {
        ItemsFixture f;
        // A day that starts 120 minutes after midnight begins at 02:00. At 01:00 on 11 March the
        // previous day is still running, so the item must be dated the 10th.
        LogicalDay::setDayStartMinute(120);
        f.clock.set(ItemsFixture::at(3, 11, 1, 0)); // still the logical 10 March
        const Item item = f.add(QStringLiteral("夜宵"));
        QVERIFY(!waitOutcome(scheduleItemToday(f.screen, *f.state, item)).failed());
        QCOMPARE(f.item(item.id).scheduledAt->date(), QDate(2025, 3, 10));
    }
};

PLINDO_TEST(TstItemActions)
#include "tst_item_actions.moc"
