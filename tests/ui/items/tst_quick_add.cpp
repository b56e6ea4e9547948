/*
 * Tests adding items from one line of text, through the bar and through the sheet for a chosen
 * day. A line goes into the field, is submitted by Enter, the button or submit(), and the tests
 * then compare the stored item with the feedback the user sees. Expected dates rest on the
 * fixture's calendar, where today is Monday, March 10, 2025. Additions run asynchronously, so the
 * tests settle or poll before they read results, and tests that open a sheet dismiss it and wait
 * for its task at the end.
 */
#include "accessible_names.h"
#include "fakes/held_worker_pool.h"
#include "items/quick_add_bar.h"
#include "items/quick_add_sheet.h"
#include "items_fixture.h"
#include "kit/sheets/app_sheet.h"
#include "test_registry.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace {

// Types a line into the field and presses Enter, then lets the addition finish.
void typeAndEnter(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
    // One turn of the event loop lets the work started by the key press get going before settle()
    // waits for the rest.
    QTest::qWait(0);
    ItemsFixture::settle();
}

} // namespace

class TstQuickAdd : public QObject {
    Q_OBJECT
private slots:
    // Spaces count as blank for both ways of submitting. Enter is tried as well as the disabled
    // button, since a key press does not pass through the button, and the refused text stays in
    // the field.
    void blankLineAddsNothing()
    {
        ItemsFixture f;
        auto* bar = new QuickAddBar(*f.state, f.screen);
        bar->show();
        QVERIFY(!bar->sendButton()->isEnabled());
        bar->field()->setText(QStringLiteral("   "));
        QVERIFY(!bar->sendButton()->isEnabled());
        typeAndEnter(bar->field(), QStringLiteral("   "));
        QVERIFY(f.state->items().isEmpty());
        QCOMPARE(bar->field()->text(), QStringLiteral("   "));
        // A single letter is enough to enable the button, which proves that it was the blank text
        // that held it back.
        bar->field()->setText(QStringLiteral("a"));
        QVERIFY(bar->sendButton()->isEnabled());
        QCOMPARE(bar->sendButton()->toolTip(), QStringLiteral("添加"));
    }

    // The "+" in front of the field is a button to screen readers: it has a name of its own, and a click
    // on it puts the cursor in the field.
    void plusInFrontIsNamed()
    {
        ItemsFixture f;
        auto* bar = new QuickAddBar(*f.state, f.screen);
        bar->show();
        // hasFocus() is true only inside the active window, so the focus check at the end depends
        // on this call.
        f.window->activateWindow();
        bar->field()->setText(QStringLiteral("a"));
        const QStringList unnamed = accessibleNames::unnamedControls(bar);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        // The button is searched for inside the line edit itself, so the send button of the bar
        // cannot be found by mistake.
        QToolButton* plus = bar->field()->findChild<QToolButton*>();
        QVERIFY(plus);
        QCOMPARE(plus->accessibleName(), QStringLiteral("输入新事项"));
        QVERIFY(accessibleNames::repeatedNames(bar).isEmpty());
        // Focus is first moved away from the field, so that its return can be credited to the
        // click on the plus.
        bar->sendButton()->setFocus();
        plus->click();
        QTRY_VERIFY(bar->field()->hasFocus());
    }

    void barWithoutDates()
    {
        ItemsFixture f;
        auto* bar = new QuickAddBar(*f.state, f.screen);
        bar->show();
        f.window->activateWindow();
        bar->field()->setText(QStringLiteral("买牛奶"));
        bar->sendButton()->click();
        // The click returns before the item is stored, so the result is polled. Clearing the field
        // and giving back the focus are polled separately, as they need not happen at the same
        // moment.
        QTRY_COMPARE(f.state->items().size(), 1);
        const Item item = f.state->items().first();
        QCOMPARE(item.title, QStringLiteral("买牛奶"));
        QVERIFY(!item.scheduledAt && !item.deadline);
        QCOMPARE(item.quadrant, Quadrant::unsorted);
        QTRY_VERIFY(bar->field()->text().isEmpty());
        QTRY_VERIFY(bar->field()->hasFocus());
        // Feedback with actions on the time belongs to lines with a date; a plain line shows none.
        QVERIFY(!f.bar());
    }

    // 明天下午3点 is read as March 11 at 15:00 and cut from the title, which leaves 开会. A bare time
    // counts as a schedule, so the second action offers to turn it into a deadline.
    void barScheduleActions()
    {
        ItemsFixture f;
        auto* bar = new QuickAddBar(*f.state, f.screen);
        bar->show();
        typeAndEnter(bar->field(), QStringLiteral("明天下午3点开会"));
        QCOMPARE(f.state->items().size(), 1);
        const Item item = f.state->items().first();
        QCOMPARE(item.title, QStringLiteral("开会"));
        QCOMPARE(item.scheduledAt, OptDateTime(ItemsFixture::at(3, 11, 15, 0)));
        QVERIFY(!item.deadline);
        QCOMPARE(f.barText(), QStringLiteral("已排期到 3月11日 15:00"));
        QCOMPARE(f.bar()->actionButton()->text(), QStringLiteral("撤销时间"));
        QCOMPARE(f.bar()->secondaryButton()->text(), QStringLiteral("改为截止"));

        // An edit made before the tap stays: the swap starts from the stored item.
        Item renamed = f.item(item.id);
        renamed.title = QStringLiteral("开周会");
        renamed.tags = {QStringLiteral("工作")};
        await(f.state->updateItem(renamed));
        f.bar()->secondaryButton()->click();
        QTRY_VERIFY(f.item(item.id).deadline.has_value());
        // Read again from the state, because the earlier copies do not follow later changes. The
        // swap moves the same moment, 15:00 on March 11, from one field to the other and leaves
        // the schedule empty.
        Item swapped = f.item(item.id);
        QCOMPARE(swapped.deadline, OptDateTime(ItemsFixture::at(3, 11, 15, 0)));
        QVERIFY(!swapped.scheduledAt);
        QCOMPARE(swapped.title, QStringLiteral("开周会"));
        QCOMPARE(swapped.tags, QStringList{QStringLiteral("工作")});
    }

    // 周五前 makes a deadline instead of a schedule: counted from Monday, March 10, the next Friday
    // is March 14. The expected text stops before the time of day, so the hour of such a deadline
    // is not fixed here.
    void barDeadlineActions()
    {
        ItemsFixture f;
        auto* bar = new QuickAddBar(*f.state, f.screen);
        bar->show();
        typeAndEnter(bar->field(), QStringLiteral("周五前交报告"));
        const Item item = f.state->items().first();
        QVERIFY(item.deadline && !item.scheduledAt);
        QVERIFY(f.barText().startsWith(QStringLiteral("已设为截止：3月14日 ")));
        QCOMPARE(f.bar()->secondaryButton()->text(), QStringLiteral("改为排期"));
        const QString barText = f.barText();

        f.bar()->actionButton()->click(); // 撤销时间
        QTRY_VERIFY(!f.item(item.id).deadline);
        QVERIFY(!f.item(item.id).scheduledAt);
        // Undoing the time does not restore the typed line: the title stays 交报告, without the date
        // words.
        QCOMPARE(f.item(item.id).title, item.title);
        Q_UNUSED(barText);
    }

    void barActionsLeaveADeletedItemAlone()
    {
        ItemsFixture f;
        auto* bar = new QuickAddBar(*f.state, f.screen);
        bar->show();
        typeAndEnter(bar->field(), QStringLiteral("明天下午3点开会"));
        const QString id = f.state->items().first().id;
        // Taken before the delete, so that the click reaches the feedback of the addition even if
        // another bar is up by then.
        QPointer<FeedbackBar> shown = f.bar();
        await(f.state->deleteItem(id));
        shown->secondaryButton()->click();
        ItemsFixture::settle();
        QVERIFY(f.state->items().isEmpty());
        // Still in the trash exactly as deleted: the swap did not write the old copy back.
        const QList<Item> stored = f.storedItems();
        // Deleting only marks the item, so it is gone from the state's list but still in storage.
        // A swap that wrote its old copy back would show here as a missing deletion mark or a
        // moved time.
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.first().deletedAt);
        QCOMPARE(stored.first().scheduledAt, OptDateTime(ItemsFixture::at(3, 11, 15, 0)));
    }

    // The coroutine of an addition may outlive the bar that started it. After the bar is deleted
    // it has to finish the save without touching the widget, and it shows no feedback.
    void barGoneWhileAdding()
    {
        ItemsFixture f;
        f.fillForSlowSaves();
        auto* bar = new QuickAddBar(*f.state, f.screen);
        bar->field()->setText(QStringLiteral("明天下午3点开会"));
        // The worker threads are held until the bar is gone: on a busy machine the save could otherwise end
        // before the add waits for it, and the add would finish while the bar still stands.
        HeldWorkerPool workers;
        // The order matters: submit while the workers are held, delete the bar, then release them.
        // This forces the save to finish after the bar is gone.
        auto task = bar->submit();
        delete bar;
        workers.release();
        QVERIFY(!waitOutcome(std::move(task)).failed());
        // The fixture filled the list with 220 items, and the new one makes 221.
        QCOMPARE(f.state->items().size(), 221); // the item is still created
        QVERIFY(!f.bar());
    }

    // The rows cover how the sheet's day, March 12, mixes with the typed words. No time gives
    // 09:00 on that day, a time alone keeps the day, and a deadline word adds a deadline beside
    // the 09:00 schedule. A day in the text wins over the sheet: 明天 gives March 11. If cutting the
    // date words would leave no title, the whole text is kept.
    void sheetPlansOnItsDay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<OptDateTime>("scheduled");
        QTest::addColumn<bool>("deadline");
        QTest::addColumn<QString>("line");
        QTest::addRow("no date words") << "买牛奶" << "买牛奶" << OptDateTime(ItemsFixture::at(3, 12, 9, 0)) << false
                                       << "已添加「买牛奶」 · 排在 3月12日 09:00";
        QTest::addRow("time of day") << "下午3点开会" << "开会" << OptDateTime(ItemsFixture::at(3, 12, 15, 0)) << false
                                     << "已添加「开会」 · 排在 3月12日 15:00";
        QTest::addRow("deadline word") << "周五前交报告" << "交报告" << OptDateTime(ItemsFixture::at(3, 12, 9, 0))
                                       << true << "已添加「交报告」 · 排在 3月12日 09:00 · 截止 3月14日 ";
        QTest::addRow("only a time: the whole text") << "明天下午3点" << "明天下午3点"
                                                     << OptDateTime(ItemsFixture::at(3, 11, 15, 0)) << false
                                                     << "已添加「明天下午3点」 · 排在 3月11日 15:00";
    }
    void sheetPlansOnItsDay()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(OptDateTime, scheduled);
        QFETCH(bool, deadline);
        QFETCH(QString, line);
        ItemsFixture f;
        // The sheet's day is two days after the fixture's today, so an item planned for today by
        // mistake would be noticed.
        auto task = showQuickAddSheet(f.screen, *f.state, QDate(2025, 3, 12), quickAddSheetTitle(QDate(2025, 3, 12)));
        auto* sheet = f.window->findChild<QuickAddSheet*>();
        QVERIFY(sheet);
        QVERIFY(sheet->lastAdded().isEmpty());
        typeAndEnter(sheet->field(), text);
        QCOMPARE(f.state->items().size(), 1);
        const Item item = f.state->items().first();
        QCOMPARE(item.title, title);
        QCOMPARE(item.scheduledAt, scheduled);
        QCOMPARE(item.deadline.has_value(), deadline);
        // Compared as a prefix because the deadline row ends before its time of day.
        QVERIFY2(sheet->lastAdded().startsWith(line), qPrintable(sheet->lastAdded()));
        QVERIFY(sheet->field()->text().isEmpty());
        QVERIFY(!f.overlay<AppSheet>()->isFinished()); // stays open
        f.overlay<AppSheet>()->dismiss();
        QVERIFY(!waitOutcome(std::move(task)).failed());
    }

    // The second addition replaces the first in the line instead of being appended. 晚上8点 becomes
    // 20:00 on the sheet's own day.
    void sheetLineDescribesTheLatest()
    {
        ItemsFixture f;
        auto task = showQuickAddSheet(f.screen, *f.state, QDate(2025, 3, 10), quickAddSheetTitle(QDate(2025, 3, 10)));
        auto* sheet = f.window->findChild<QuickAddSheet*>();
        QVERIFY(f.window->findChild<QLabel*>(QString()) != nullptr);
        typeAndEnter(sheet->field(), QStringLiteral("买牛奶"));
        typeAndEnter(sheet->field(), QStringLiteral("晚上8点跑步"));
        QCOMPARE(f.state->items().size(), 2);
        QCOMPARE(sheet->lastAdded(), QStringLiteral("已添加「跑步」 · 排在 3月10日 20:00"));
        f.overlay<AppSheet>()->dismiss();
        QVERIFY(!waitOutcome(std::move(task)).failed());
    }

    // Today gets a word of its own; another day is written with month, day and weekday, even when
    // it is in the past, as March 5 is here.
    void sheetTitles()
    {
        ItemsFixture f;
        QCOMPARE(quickAddSheetTitle(QDate(2025, 3, 10)), QStringLiteral("添加到今天"));
        QCOMPARE(quickAddSheetTitle(QDate(2025, 3, 5)), QStringLiteral("添加到 3月5日 星期三"));
    }
};

PLINDO_TEST(TstQuickAdd)
#include "tst_quick_add.moc"
