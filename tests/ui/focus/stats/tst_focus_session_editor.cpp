/*
 * Drives the focus session editor through its own widgets under a fake clock and checks what it
 * shows, what draft it holds and what reaches the state. A test sets the clock and seeds its
 * sessions before it opens the editor, because the prefilled span depends on the time at opening.
 * Saving, deleting and closing the sheet finish asynchronously, so settle() stands between such an
 * action and the check of its result. Deletion with undo is tested here too; it needs no editor
 * and works through the state and the feedback bar.
 */
#include "focus_stats_rig.h"
#include "kit/sheets/app_sheet.h"
#include "render_shot.h"
#include "sheet_fit.h"
#include "test_registry.h"

namespace {

QString statusOf(FocusSessionEditor* editor)
{
    return editor->statusLine()->text();
}

} // namespace

class FocusSessionEditorTest final : public QObject {
    Q_OBJECT

private slots:
    // The rows show where the prefilled span comes from. With no day given, the end is the current
    // time rounded down to five minutes: 14:37 gives 14:35, and 25 minutes less gives the start,
    // 14:10. With a past day given, the start is 09:00 instead.
    void defaults_data()
    {
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<int>("daysBack"); // -1: no day given
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("status");
        QTest::addRow("today") << 0 << FakeClock::at(2025, 3, 10, 14, 37) << -1 << "3月10日 周一"
                               << "14:10 开始，14:35 结束，共 25 分钟";
        QTest::addRow("another day") << 0 << FakeClock::at(2025, 3, 10, 14, 37) << 2 << "3月8日 周六"
                                     << "09:00 开始，09:25 结束，共 25 分钟";
        // 00:10 less 25 minutes reaches back over midnight to 23:45, so the date shown, 9 March,
        // is that of the start and not of the end.
        QTest::addRow("just after midnight") << 0 << FakeClock::at(2025, 3, 10, 0, 10) << -1 << "3月9日 周日"
                                             << "23:45 开始，00:10 结束，共 25 分钟";
        // A day start of 120 minutes moves the change of day to 02:00. The start 00:45 is on 10
        // March by the calendar but still belongs to the logical day 9 March, and that is the date
        // shown.
        QTest::addRow("after midnight under a 02:00 day start")
            << 120 << FakeClock::at(2025, 3, 10, 1, 10) << -1 << "3月9日 周日" << "00:45 开始，01:10 结束，共 25 分钟";
    }
    // The add mode's title, explanation, rows and status line as the sheet opens.
    void defaults()
    {
        QFETCH(int, dayStart);
        QFETCH(DateTime, now);
        QFETCH(int, daysBack);
        QFETCH(QString, date);
        QFETCH(QString, status);
        FocusStatsRig rig;
        // The day start is set through a static call, so each row sets it, even to 0. It and the
        // clock have to be in place before LogicalDay::today() is read below, as both decide which
        // day that is.
        LogicalDay::setDayStartMinute(dayStart);
        rig.clock.set(now);
        const std::optional<QDate> day =
            daysBack < 0 ? std::nullopt : std::optional(LogicalDay::today().addDays(-daysBack));
        FocusSessionEditor* editor = rig.openEditor(day);
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), QStringLiteral("补录一条专注"));
        QVERIFY(editor->explanation()->text().startsWith(QStringLiteral("忘了开计时")));
        QCOMPARE(editor->targetText()->text(), QStringLiteral("不指定"));
        QCOMPARE(editor->dateText()->text(), date);
        QCOMPARE(editor->minutesField()->text(), QStringLiteral("25"));
        QCOMPARE(statusOf(editor), status);
        QCOMPARE(editor->saveButton()->text(), QStringLiteral("补录"));
        QVERIFY(editor->saveButton()->isEnabled());
        // Chip 1 is the 25-minute preset; it is checked because it matches the prefilled length.
        QVERIFY(editor->presetChips().at(1)->isChecked());
        QVERIFY(editor->overlapWarning()->isHidden());
    }

    // Buttons step by 5 within 1..720; typing keeps its text while the length clamps; chips rewrite the field.
    void lengthEdits()
    {
        FocusStatsRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 10, 23, 0));
        // A past day puts the start at 09:00, so even the longest length, 720 minutes, ends at
        // 21:00 on 9 March. That is well before the clock's time, so the limits below are tested
        // without the rule against future ends getting in the way.
        FocusSessionEditor* editor = rig.openEditor(QDate(2025, 3, 9));
        QLineEdit* field = editor->minutesField();
        // 23 is no multiple of five, which shows that the buttons add or take five without
        // snapping to a grid: 23, 28, 23, 18.
        field->setText(QStringLiteral("23"));
        editor->plusButton()->click();
        QCOMPARE(editor->draft().minutes, 28);
        QCOMPARE(field->text(), QStringLiteral("28"));
        editor->minusButton()->click();
        editor->minusButton()->click();
        QCOMPARE(field->text(), QStringLiteral("18"));

        // 3 less 5 would be below the range, so the length stops at 1 and the minus button turns
        // off.
        field->setText(QStringLiteral("3"));
        editor->minusButton()->click();
        QCOMPARE(editor->draft().minutes, 1);
        QVERIFY(!editor->minusButton()->isEnabled());

        // 718 plus 5 would be 723; the length stops at 720 and the plus button turns off.
        field->setText(QStringLiteral("718"));
        editor->plusButton()->click();
        QCOMPARE(editor->draft().minutes, 720);
        QVERIFY(!editor->plusButton()->isEnabled());

        // Field and draft may differ while typing: 999 counts as 720 but stays in the field as
        // entered.
        field->setText(QStringLiteral("999"));
        QCOMPARE(editor->draft().minutes, 720);
        QCOMPARE(field->text(), QStringLiteral("999"));
        // Empty text and 0 are not lengths, so the draft keeps the last one it had, the 720 from
        // above. In particular 0 is not raised to 1.
        field->setText(QString());
        QCOMPARE(editor->draft().minutes, 720);
        field->setText(QStringLiteral("0"));
        QCOMPARE(editor->draft().minutes, 720);
        // Key events are needed here because setText() bypasses a validator on a QLineEdit. The
        // checks leave open which digits remain and fix just the limit of three characters and the
        // missing letter.
        QTest::keyClicks(field, QStringLiteral("12a34"));
        QVERIFY(field->text().size() <= 3);
        QVERIFY(!field->text().contains(u'a'));

        editor->presetChips().at(3)->click(); // 45
        QCOMPARE(editor->draft().minutes, 45);
        QCOMPARE(field->text(), QStringLiteral("45"));
        QVERIFY(editor->presetChips().at(3)->isChecked());
        QVERIFY(!editor->presetChips().at(1)->isChecked());
        QCOMPARE(editor->presetChips().at(4)->text(), QStringLiteral("1 小时"));
        QCOMPARE(statusOf(editor), QStringLiteral("09:00 开始，09:45 结束，共 45 分钟"));
    }

    void future_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("refused");
        // 09:01 plus 30 minutes is 09:31:00, half a minute past the clock and still accepted. 32
        // minutes give 09:33:00, which is 150 seconds past it and refused. The tolerance therefore
        // lies somewhere between the two.
        QTest::addRow("ends 30 s after now") << 30 << false;
        QTest::addRow("ends 2 min after now") << 32 << true;
    }
    // The clock stands at 09:30:30; the record starts at 09:01.
    void future()
    {
        QFETCH(int, minutes);
        QFETCH(bool, refused);
        FocusStatsRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 10, 9, 30, 30));
        FocusSessionEditor* editor = rig.openEditor();
        editor->startRow()->click();
        QVERIFY(rig.answerTime(QTime(9, 1)));
        editor->minutesField()->setText(QString::number(minutes));
        QCOMPARE(editor->saveButton()->isEnabled(), !refused);
        QCOMPARE(statusOf(editor) == QStringLiteral("结束时间不能晚于现在，改一下开始时刻或时长。"), refused);
        editor->saveButton()->click(); // disabled buttons do nothing; the save checks again anyway
        (void)editor->_save();
        rig.settle();
        // Both the click and the direct call ask for a save. In the refused row neither may store
        // a record, and in the accepted row the second request must not add a second one.
        QCOMPARE(rig.state->focusSessions().size(), refused ? 0 : 1);
    }

    // Touching spans never warn; an overlap names the other record; the edited record never counts.
    void overlap()
    {
        FocusStatsRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 10, 12, 0));
        const FocusSession reading =
            rig.addSession(FakeClock::at(2025, 3, 10, 9, 25), 35, FocusStatsRig::itemTarget("i1", "读书"));
        FocusSessionEditor* editor = rig.openEditor();
        editor->startRow()->click();
        // 09:00 plus the prefilled 25 minutes ends at 09:25, exactly where the other record
        // starts, so the spans just touch. With 30 minutes the end is 09:30 and they share five
        // minutes.
        QVERIFY(rig.answerTime(QTime(9, 0)));
        QVERIFY(editor->overlapWarning()->isHidden());
        editor->minutesField()->setText(QStringLiteral("30"));
        QVERIFY(!editor->overlapWarning()->isHidden());
        QCOMPARE(editor->overlapWarning()->text(), QStringLiteral("和 09:25–10:00「读书」有重叠，确认没有记重吗？"));
        // The warning is advice and does not block saving.
        QVERIFY(editor->saveButton()->isEnabled());

        // The warning follows the state: the other record loses its target.
        await(rig.state->updateFocusSession(reading.id, 35, reading.startedAt, std::nullopt));
        rig.settle();
        QCOMPARE(editor->overlapWarning()->text(), QStringLiteral("和 09:25–10:00 的那条记录有重叠，确认没有记重吗？"));

        // The first editor is closed before the next one opens, because openEditor() replaces the
        // task it holds and returns the last editor found in the window.
        editor->cancelButton()->click();
        rig.settle();
        // The record is read again because the local copy dates from before the update and still
        // carries the target. The editor now covers the very span that is stored, so comparing the
        // record with itself would raise the warning.
        FocusSessionEditor* edit = rig.openEditor(std::nullopt, *rig.session(reading.id));
        QVERIFY(edit->overlapWarning()->isHidden());
        QCOMPARE(edit->heading()->text(), QStringLiteral("修改专注记录"));
        QCOMPARE(edit->explanation()->text(), QStringLiteral("这条是「番茄钟」记下的，可以改对象、开始时刻和时长。"));
    }

    // Saving in add mode records a manual session; the bar names its length.
    void addRecordsAManualSession()
    {
        FocusStatsRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 10, 14, 37));
        FocusSessionEditor* editor = rig.openEditor();
        // The form is saved untouched, which ties the stored span to the prefilled one.
        editor->saveButton()->click();
        rig.settle();
        QCOMPARE(rig.state->focusSessions().size(), 1);
        const FocusSession added = rig.state->focusSessions().first();
        QCOMPARE(added.mode, FocusMode::manual);
        QCOMPARE(added.startedAt, FakeClock::at(2025, 3, 10, 14, 10));
        QCOMPARE(added.completedAt, FakeClock::at(2025, 3, 10, 14, 35));
        QCOMPARE(rig.barText(), QStringLiteral("已补录 25 分钟"));
        QVERIFY(!rig.overlay<AppSheet>());
    }

    // Editing drops the seconds of the start, keeps the mode and stamps the edit.
    void editKeepsModeAndDropsSeconds()
    {
        FocusStatsRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 10, 12, 0));
        // The start has 40 seconds so that there is something to drop. The mode is neither the
        // rig's default nor the manual mode of added records, so a save that reset it would be
        // noticed.
        const FocusSession timed = rig.addSession(FakeClock::at(2025, 3, 10, 9, 12, 40), 25, std::nullopt,
                                                  FocusMode::stopwatch);
        FocusSessionEditor* editor = rig.openEditor(std::nullopt, timed);
        QCOMPARE(editor->saveButton()->text(), QStringLiteral("保存"));
        editor->plusButton()->click();
        editor->saveButton()->click();
        rig.settle();
        // The lookup uses the original id, so the edit has to change the record in place and not
        // store a new one.
        const FocusSession saved = *rig.session(timed.id);
        QCOMPARE(saved.startedAt, FakeClock::at(2025, 3, 10, 9, 12));
        QCOMPARE(saved.minutes, 30);
        QCOMPARE(saved.mode, FocusMode::stopwatch);
        QVERIFY(saved.editedAt);
        QCOMPARE(rig.barText(), QStringLiteral("已保存"));
    }

    // The tallest form (an overlap warning under the rows) in a low window: the sheet stays inside the
    // window, "取消" and "补录" show whole without scrolling, and "补录" saves.
    void buttonsShowInASmallWindow_data()
    {
        addWindowSizeRows();
    }
    void buttonsShowInASmallWindow()
    {
        QFETCH(QSize, size);
        FocusStatsRig rig;
        // The size is set before the editor opens, so the sheet is first laid out in the small
        // window.
        rig.window->resize(size);
        rig.clock.set(FakeClock::at(2025, 3, 10, 12, 0));
        rig.addSession(FakeClock::at(2025, 3, 10, 9, 25), 35, FocusStatsRig::itemTarget("i1", "读一本很厚的书"));
        FocusSessionEditor* editor = rig.openEditor();
        QVERIFY(editor);
        editor->startRow()->click();
        QVERIFY(rig.answerTime(QTime(9, 0)));
        // 09:00 plus 30 minutes runs five minutes into the record from 09:25, which brings up the
        // warning and makes the form taller.
        editor->minutesField()->setText(QStringLiteral("30"));
        rig.settle();
        QVERIFY(!editor->overlapWarning()->isHidden());

        AppSheet* sheet = rig.overlay<AppSheet>();
        for (QWidget* button :
             {static_cast<QWidget*>(editor->cancelButton()), static_cast<QWidget*>(editor->saveButton())}) {
            // An empty string means the button passed; otherwise the text becomes the failure
            // message.
            const QString fault = sheetActionFault(rig.window.get(), sheet, button);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        const QStringList covered = renderShot::coveredControls(sheet->panel());
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u", ")));
        renderShot::save(rig.window.get(),
                         QStringLiteral("focus-session-editor-%1x%2").arg(size.width()).arg(size.height()));

        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        rig.settle();
        // The seeded record and the new one: the sheet saved despite the overlap.
        QCOMPARE(rig.state->focusSessions().size(), 2);
        QVERIFY(!rig.overlay<AppSheet>());
    }

    // Deleting offers "撤销" for 10 s, which brings the record back as it was; a missing record gives no bar.
    void deleteWithUndo()
    {
        FocusStatsRig rig;
        rig.clock.set(FakeClock::at(2025, 3, 10, 12, 0));
        const FocusSession s = rig.addSession(FakeClock::at(2025, 3, 10, 9, 0), 25,
                                              FocusStatsRig::itemTarget("i1", "读书"));
        // The task is kept in a local and not awaited, so the test can go on and press the undo
        // button itself.
        auto deleting = deleteFocusSessionWithUndo(rig.screen, *rig.state, s);
        rig.settle();
        QVERIFY(rig.state->focusSessions().isEmpty());
        QCOMPARE(rig.barText(), QStringLiteral("已删除这条专注记录（25 分钟）"));
        QVERIFY(rig.bar()->actionButton());
        QCOMPARE(rig.bar()->actionButton()->text(), QStringLiteral("撤销"));
        QCOMPARE(rig.bar()->request().durationMs, 10'000);
        rig.clock.advanceSecs(5);
        rig.bar()->actionButton()->click();
        rig.settle();
        // The record has to return under its old id, with deletedAt empty and dirty set, and not
        // as a fresh copy.
        const std::optional<FocusSession> back = rig.session(s.id);
        QVERIFY(back);
        QCOMPARE(back->startedAt, s.startedAt);
        QCOMPARE(back->target, s.target);
        QVERIFY(back->dirty);
        QVERIFY(!back->deletedAt);

        // The bar of the first deletion has to go first; otherwise the check below could not tell
        // it from one raised for the missing record.
        if (rig.bar())
            rig.bar()->close(FeedbackBar::CloseReason::dismissed);
        FocusSession ghost = s;
        ghost.id = QStringLiteral("none");
        auto missing = deleteFocusSessionWithUndo(rig.screen, *rig.state, ghost);
        rig.settle();
        QVERIFY(!rig.bar() || rig.bar()->isClosed());
        QCOMPARE(rig.state->focusSessions().size(), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output is included after it.
PLINDO_TEST(FocusSessionEditorTest)
#include "tst_focus_session_editor.moc"
