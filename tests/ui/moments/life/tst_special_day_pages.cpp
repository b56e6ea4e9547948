/*
 * Takes special days through the editor sheet, the detail page and the router, and checks what
 * reaches rig.state and the planned notifications. Saving in the editor changes the state; from
 * there an open detail page and the reminder plan follow by themselves, so the tests edit at one
 * end and read at the other. The helpers open the editor, pick a date through the real picker and
 * turn the plan into comparable strings. Day counts are worked out from the rig's today, 10 March
 * 2025, and change if that does.
 */
#include "accessible_names.h"
#include "app/app_pages.h"
#include "app/app_router.h"
#include "kit/controls/app_switch.h"
#include "kit/pages/page_bar.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/date_picker_dialog.h"
#include "life_rig.h"
#include "models/record_limits.h"
#include "moments/special_day_detail_screen.h"
#include "moments/special_day_editor.h"
#include "overlay_find.h"
#include "services/platform/notification_service.h"
#include "shell/home_shell.h"
#include "test_registry.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// With `existing` the form edits that day; without it the form is for a new one, and `kind`
// chooses what it starts on. Tests that pass neither rely on birthday being the starting kind.
SpecialDayEditorForm* openEditor(LifeRig& rig, std::optional<SpecialDay> existing = {},
                                 std::optional<SpecialDayKind> kind = {})
{
    (void)showSpecialDayEditor(rig.nav(), *rig.state, std::move(existing), kind);
    settle();
    return openOverlay<AppSheet>(rig.root.get())->findChild<SpecialDayEditorForm*>();
}

// Goes through the date card as a user would and checks the picker's range on the way, which is
// the same for all three kinds. A failed check returns from this helper only; the calling test
// runs on.
void pickDate(LifeRig& rig, SpecialDayEditorForm* form, QDate date, const QString& expectedHelp = {})
{
    form->dateCard()->click();
    settle();
    auto* picker = openOverlay<DatePickerDialog>(rig.root.get());
    QVERIFY(picker);
    // An empty help text means that the caller does not care which wording the picker shows.
    if (!expectedHelp.isEmpty())
        QCOMPARE(picker->helpText(), expectedHelp);
    QCOMPARE(picker->calendar()->minimumDate(), QDate(1900, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2085, 1, 1));
    picker->pick(date);
    settle();
}

bool sheetOpen(LifeRig& rig)
{
    return openOverlay<AppSheet>(rig.root.get()) != nullptr;
}

// The id is made from the title, so two days in one test need different titles. An empty `year`
// stands for a year that is not known. The creation time lies in January 2025, before the rig's
// today.
SpecialDay stored(SpecialDayKind kind, const QString& title, std::optional<int> year, int month, int day,
                  bool repeat = true)
{
    return SpecialDay(QStringLiteral("sd-") + title, title, kind, year, month, day, repeat,
                      FakeClock::at(2025, 1, 5, 8, 0));
}

// Keeps the special-day reminders and leaves other payloads out, in the order of the plan. An
// entry reads "specialday:<id>@03-13 09:00", so one comparison covers the day, the date and the
// time.
QStringList reminderPayloads(LifeRig& rig)
{
    QStringList out;
    for (const auto& reminder : rig.notifications.plan()) {
        if (reminder.payload.startsWith(u"specialday:"))
            out.append(reminder.payload + u'@' + reminder.time.toQDateTime().toString(QStringLiteral("MM-dd HH:mm")));
    }
    return out;
}

} // namespace

class TstSpecialDayPages : public QObject {
    Q_OBJECT
private slots:
    // A day its list refuses (the state says why) leaves the sheet open with what was typed; once there is room
    // the same press saves it.
    void aRefusedDayKeepsTheSheetAndWhatWasTyped()
    {
        LifeRig rig;
        // Filling the list directly skips the adding path with its limit check and its signals.
        // `days` is a reference into the state, so the later reads see what the form has saved.
        QList<SpecialDay>& days = AppStateTestAccess::specialDays(*rig.state);
        for (int i = 0; i < RecordLimits::kSpecialDays.records; ++i)
            days.append(SpecialDay(QStringLiteral("d%1").arg(i), QStringLiteral("旧日子"), SpecialDayKind::anniversary,
                                   2020, 5, 20, true, rig.clock.now()));
        // The spy has to be connected before the button is pressed, or it would miss the signal.
        QSignalSpy refused(rig.state.get(), &AppState::addRefused);
        SpecialDayEditorForm* form = openEditor(rig);
        form->titleEdit()->setText(QStringLiteral("妈妈"));
        form->noteEdit()->setPlainText(QStringLiteral("买花"));
        form->saveButton()->click();
        settle();
        QCOMPARE(refused.count(), 1);
        QVERIFY(openOverlay<AppSheet>(rig.root.get()));
        QCOMPARE(form->titleEdit()->text(), QStringLiteral("妈妈"));
        QCOMPARE(form->noteEdit()->toPlainText(), QStringLiteral("买花"));
        QCOMPARE(days.size(), RecordLimits::kSpecialDays.records);

        // Removing one day makes room for exactly one, and the form still holds the typed text for
        // the second press.
        days.removeLast();
        form->saveButton()->click();
        QTRY_VERIFY(!openOverlay<AppSheet>(rig.root.get()));
        // A new day is appended, so it is found at the end of the list.
        QCOMPARE(days.constLast().title, QStringLiteral("妈妈"));
    }

    void kindsSetRepeatAndYearRules()
    {
        LifeRig rig;
        SpecialDayEditorForm* form = openEditor(rig, std::nullopt, SpecialDayKind::countdown);
        QCOMPARE(form->heading()->text(), QStringLiteral("记录一个日子"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("记录这个日子"));
        QVERIFY(form->kindButton(SpecialDayKind::countdown)->isChecked());
        // A countdown starts without repetition and lets the user switch it on. A birthday turns
        // this round: it repeats, hides that switch and offers the year switch and the relation
        // chips instead.
        QVERIFY(!form->repeatYearly());
        QVERIFY(form->repeatRow()->isVisibleTo(form));
        QVERIFY(!form->yearRow()->isVisibleTo(form));
        QCOMPARE(form->titleCaption()->text(), QStringLiteral("倒数日名称（如：高考、旅行出发）"));
        QCOMPARE(form->dateCaption()->text(), QStringLiteral("目标日期 · 就是今天"));

        form->kindButton(SpecialDayKind::birthday)->click();
        QVERIFY(form->repeatYearly());
        QVERIFY(form->yearRow()->isVisibleTo(form));
        QVERIFY(!form->repeatRow()->isVisibleTo(form));
        QVERIFY(form->relationChip(0)->isVisibleTo(form));
        QCOMPARE(form->titleCaption()->text(), QStringLiteral("寿星（如：妈妈、Kiwa）"));

        // Year off for a birthday, then another kind: the year is known again.
        form->yearRow()->toggle()->click();
        // Without the year the label shows month and day only. The date itself keeps 2025, which
        // is why the label can show it again for the anniversary.
        QVERIFY(!form->yearKnown());
        QCOMPARE(form->dateLabel()->text(), QStringLiteral("3月10日"));
        form->kindButton(SpecialDayKind::anniversary)->click();
        QVERIFY(form->yearKnown());
        QCOMPARE(form->dateLabel()->text(), QStringLiteral("2025年3月10日"));
        QVERIFY(!form->relationChip(0)->isVisibleTo(form));
    }

    // A screen reader hears what every control of the editor is, for each kind: the switches, the title
    // and note fields, the date card and the colour dots.
    void editorNamesEveryControl()
    {
        LifeRig rig;
        SpecialDayEditorForm* form = openEditor(rig);
        QCOMPARE(form->yearRow()->toggle()->accessibleName(), QStringLiteral("记录出生年份"));
        AppSheet* sheet = openOverlay<AppSheet>(rig.root.get());
        // The kinds show different rows, so each is selected and settled before the names are
        // gathered. Names must be present and also differ from one another within the sheet.
        for (const SpecialDayKind kind : {SpecialDayKind::birthday, SpecialDayKind::anniversary, SpecialDayKind::countdown}) {
            form->kindButton(kind)->click();
            settle();
            const QStringList unnamed = accessibleNames::unnamedControls(sheet);
            QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
            const QStringList repeated = accessibleNames::repeatedNames(sheet);
            QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(u'\n')));
        }
        // The loop ends on countdown, so the title field has to carry that kind's caption as its
        // name.
        QCOMPARE(form->titleEdit()->accessibleName(), QStringLiteral("倒数日名称（如：高考、旅行出发）"));
    }

    // On a low window the form scrolls inside the sheet while its button stays in view below it.
    void saveStaysInViewOnALowWindow_data()
    {
        QTest::addColumn<int>("height");
        QTest::addRow("720 px") << 720;
        QTest::addRow("560 px") << 560;
    }
    void saveStaysInViewOnALowWindow()
    {
        QFETCH(int, height);
        LifeRig rig;
        rig.root->resize(1000, height);
        SpecialDayEditorForm* form = openEditor(rig);
        auto* sheet = openOverlay<AppSheet>(rig.root.get());
        // Waits until the panel rests on the window's lower edge. QRect::bottom() is top + height
        // - 1, so a window 720 high gives 719.
        QTRY_COMPARE(sheet->panel()->geometry().bottom(), height - 1);
        auto* scroll = sheet->findChild<QScrollArea*>();
        // A maximum above 0 means that the content is taller than its viewport. Without this the
        // test would pass on a form that has nothing to scroll.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QPushButton* save = form->saveButton();
        QVERIFY(save->isVisible());
        QVERIFY(!scroll->isAncestorOf(save));
        // The button's rectangle is moved into the window's coordinates, since geometry() of a
        // nested widget counts from its own parent.
        const QRect shown(save->mapTo(rig.root.get(), QPoint(0, 0)), save->size());
        QVERIFY2(sheet->panel()->geometry().contains(shown), qPrintable(QString::number(shown.bottom())));
        QVERIFY(shown.bottom() < height);
        form->titleEdit()->setText(QStringLiteral("妈妈"));
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(rig.state->specialDays().size(), 1);
        QTRY_VERIFY(!sheetOpen(rig));
    }

    void emptyTitleShowsTheKindsErrorUntilTyping()
    {
        LifeRig rig;
        SpecialDayEditorForm* form = openEditor(rig);
        form->saveButton()->click();
        settle();
        QVERIFY(sheetOpen(rig));
        QVERIFY(form->errorLabel()->isVisibleTo(form));
        QCOMPARE(form->errorLabel()->text(), QStringLiteral("请输入寿星名字"));
        form->titleEdit()->setText(QStringLiteral("x"));
        // Changing the title takes the message away at once, without another press on save.
        QVERIFY(!form->errorLabel()->isVisibleTo(form));
        // Blanks count as no title, and the message follows the kind chosen at the time of saving.
        form->titleEdit()->setText(QStringLiteral("   "));
        form->kindButton(SpecialDayKind::countdown)->click();
        form->saveButton()->click();
        QCOMPARE(form->errorLabel()->text(), QStringLiteral("请输入名称"));
        QVERIFY(rig.state->specialDays().isEmpty());
    }

    // The kind travels as a number and is cast back in the test: 0 is birthday, 1 anniversary and
    // 2 countdown.
    void previewsAroundToday_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("yearKnown");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QString>("caption");
        QTest::addRow("birthday today") << 0 << QDate(1990, 3, 10) << true << true << "生日日期 · 就是今天";
        // The age is the one reached on the coming birthday: 2025 - 1990 = 35.
        QTest::addRow("birthday tomorrow with age") << 0 << QDate(1990, 3, 11) << true << true
                                                    << "生日日期 · 还有 1 天（35 岁）";
        // 2026 has no 29 February, so the next birthday counts as the 28th. A full year to 10
        // March 2026 is 365 days, less 10 gives 355.
        QTest::addRow("29 February, year unknown") << 0 << QDate(2000, 2, 29) << false << true
                                                   << "生日日期 · 还有 355 天";
        // An anniversary counts both ways. 11 March 2024 to 10 March 2025 is one day short of a
        // year, so 364 days have gone and 1 is left.
        QTest::addRow("anniversary under way") << 1 << QDate(2024, 3, 11) << true << true
                                               << "起始日期 · 已 364 天 · 下个周年还有 1 天";
        QTest::addRow("passed countdown") << 2 << QDate(2025, 3, 1) << true << false << "目标日期 · 已过去 9 天";
        // The same date as in the row above, but repeating: instead of 9 days gone it counts to 1
        // March 2026, which is 365 - 9 = 356, and 2026 - 2025 gives the 1.
        QTest::addRow("yearly countdown") << 2 << QDate(2025, 3, 1) << true << true << "目标日期 · 还有 356 天（1 岁）";
    }
    void previewsAroundToday()
    {
        QFETCH(int, kind);
        QFETCH(QDate, date);
        QFETCH(bool, yearKnown);
        QFETCH(bool, repeat);
        QFETCH(QString, caption);
        LifeRig rig;
        SpecialDayEditorForm* form = openEditor(rig, std::nullopt, SpecialDayKind(kind));
        pickDate(rig, form, date, kind == 2 ? QStringLiteral("选择目标日期") : QStringLiteral("选择日期"));
        // A click flips the switch, so it is made only where the form differs from the row. The
        // date is picked first, while the year is still known.
        if (form->yearKnown() != yearKnown)
            form->yearRow()->toggle()->click();
        if (form->repeatYearly() != repeat)
            form->repeatRow()->toggle()->click();
        QCOMPARE(form->dateCaption()->text(), caption);
    }

    void newBirthdaySavesWhatTheFormHolds()
    {
        LifeRig rig;
        SpecialDayEditorForm* form = openEditor(rig);
        form->titleEdit()->setText(QStringLiteral("  妈妈 "));
        form->relationChip(1)->click(); // 家人
        QCOMPARE(form->relation(), std::optional<QString>(QStringLiteral("家人")));
        pickDate(rig, form, QDate(1968, 3, 20));
        form->reminderChip(0)->click(); // 当天 off
        // Pressed as 7 and then 1, the reminders are expected in rising order, so the form or the
        // state has to sort them.
        form->reminderChip(3)->click(); // 提前 7 天
        form->reminderChip(1)->click(); // 提前 1 天
        form->colorDot(4)->click();
        form->colorDot(4)->click(); // the chosen dot again: no colour
        form->colorDot(1)->click();
        form->noteEdit()->setPlainText(QStringLiteral("  买花  "));
        // The detour through another kind has to leave the relation, date, reminders, colour and
        // note as they were.
        form->kindButton(SpecialDayKind::anniversary)->click();
        form->kindButton(SpecialDayKind::birthday)->click();
        form->saveButton()->click();
        settle();
        QVERIFY(!sheetOpen(rig));
        QCOMPARE(rig.state->specialDays().size(), 1);
        const SpecialDay day = rig.state->specialDays().first();
        QCOMPARE(day.title, QStringLiteral("妈妈"));
        QCOMPARE(day.kind, SpecialDayKind::birthday);
        QCOMPARE(day.relation, std::optional<QString>(QStringLiteral("家人")));
        QCOMPARE(day.year, std::optional<int>(1968));
        QCOMPARE(day.month, 3);
        QCOMPARE(day.day, 20);
        QCOMPARE(day.remindDaysBefore, (QList<int>{1, 7}));
        QCOMPARE(day.colorValue, std::optional<qint64>(0xFFD6409F));
        QCOMPARE(day.note, std::optional<QString>(QStringLiteral("买花")));
        QVERIFY(day.repeatYearly);
        // The birthday falls on 20 March: 7 days before is the 13th and 1 day before the 19th,
        // both at 09:00. The same-day reminder was switched off and must not appear.
        QCOMPARE(reminderPayloads(rig), (QStringList{QStringLiteral("specialday:") + day.id + u"@03-13 09:00",
                                                     QStringLiteral("specialday:") + day.id + u"@03-19 09:00"}));
    }

    void relationSurvivesAKindChangeAndEmptyRemindersStayEmpty()
    {
        LifeRig rig;
        SpecialDayEditorForm* form = openEditor(rig);
        form->titleEdit()->setText(QStringLiteral("在一起"));
        form->relationChip(2)->click();
        // The second press on a chosen chip clears the relation; the chips do not work like radio
        // buttons, where one stays chosen.
        form->relationChip(2)->click(); // deselected
        QVERIFY(!form->relation());
        form->relationChip(1)->click();
        // The relation chips are hidden for an anniversary, yet the chosen relation stays in the
        // form and is saved with the day.
        form->kindButton(SpecialDayKind::anniversary)->click();
        form->reminderChip(0)->click();
        QVERIFY(form->reminders().isEmpty());
        form->saveButton()->click();
        settle();
        const SpecialDay day = rig.state->specialDays().first();
        QCOMPARE(day.kind, SpecialDayKind::anniversary);
        QCOMPARE(day.relation, std::optional<QString>(QStringLiteral("家人")));
        // An empty list is a valid choice: saving must not put the same-day reminder back, and
        // nothing may be planned.
        QVERIFY(day.remindDaysBefore.isEmpty());
        QVERIFY(!day.colorValue);
        QVERIFY(!day.note);
        QVERIFY(reminderPayloads(rig).isEmpty());
    }

    void editingKeepsWhatTheFormDoesNotShow()
    {
        LifeRig rig;
        SpecialDay day = stored(SpecialDayKind::birthday, QStringLiteral("阿杰"), std::nullopt, 2, 29);
        // The numbers are out of order, and 5 has no chip in the form. Saving has to sort them and
        // still keep the 5.
        day.remindDaysBefore = {5, 0};
        day.pinned = true;
        day.colorValue = 0xFF2BA84A;
        day.note = QStringLiteral("蛋糕");
        // Stands for a key this code does not know; it has to come through an edit unchanged.
        day.extra.insert(QStringLiteral("futureKey"), 7);
        // The test goes on with the day that the state returned, so the id and creation time
        // compared later are the stored ones.
        day = await(rig.state->addSpecialDay(day));

        SpecialDayEditorForm* form = openEditor(rig, day);
        QCOMPARE(form->heading()->text(), QStringLiteral("编辑日子"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("保存修改"));
        QVERIFY(!form->yearKnown());
        QCOMPARE(form->date(), QDate(2025, 2, 28)); // this year, which has no 29 February
        QCOMPARE(form->dateLabel()->text(), QStringLiteral("2月28日"));
        QVERIFY(form->reminderChip(0)->isChecked());
        QVERIFY(!form->reminderChip(1)->isChecked());
        QVERIFY(form->colorDot(3)->isChecked());
        QCOMPARE(form->noteEdit()->toPlainText(), QStringLiteral("蛋糕"));

        form->colorDot(3)->click(); // cleared
        // A note of blanks is saved as no note at all, not as an empty text.
        form->noteEdit()->setPlainText(QStringLiteral("  "));
        form->titleEdit()->setText(QStringLiteral("阿杰哥"));
        form->saveButton()->click();
        settle();
        const SpecialDay saved = *rig.state->specialDayById(day.id);
        QCOMPARE(saved.title, QStringLiteral("阿杰哥"));
        QVERIFY(!saved.year);
        QCOMPARE(saved.day, 29); // the date was not touched: 29 February stays
        QCOMPARE(saved.remindDaysBefore, (QList<int>{0, 5})); // an unknown number stays
        QVERIFY(!saved.colorValue);
        QVERIFY(!saved.note);
        // The form shows neither the pin, the creation time nor the extra keys, so they can only
        // survive if saving starts from the existing day and not from an empty one.
        QVERIFY(saved.pinned);
        QCOMPARE(saved.createdAt, day.createdAt);
        QCOMPARE(saved.extra.value(QStringLiteral("futureKey")).toInt(), 7);
    }

    void detailShowsTheDayAndFollowsChanges()
    {
        LifeRig rig;
        const SpecialDay day =
            await(rig.state->addSpecialDay(stored(SpecialDayKind::birthday, QStringLiteral("妈妈"), 1968, 3, 20)));
        rig.push(AppPages::specialDayDetail(day.id));
        auto* page = rig.top<SpecialDayDetailScreen>();
        QVERIFY(page);
        QCOMPARE(page->headlineLabel()->text(), QStringLiteral("距离妈妈的生日还有"));
        // From 10 to 20 March are 10 days, and the age in the info line is 2025 - 1968 = 57.
        QCOMPARE(page->figureLabel()->text(), QStringLiteral("10"));
        QCOMPARE(page->unitLabel()->text(), QStringLiteral("天"));
        QCOMPARE(page->infoLabel()->text(), QStringLiteral("2025年3月20日 星期四 · 57 岁生日"));
        // The day was stored without a colour, so the page falls back to one of its own.
        QCOMPARE(page->dayColor(), QColor(0xF5, 0xA6, 0x23));
        QVERIFY(!page->noteLabel()->isVisibleTo(page));

        QCOMPARE(page->pinAction()->toolTip(), QStringLiteral("置顶"));
        // The tooltip names what the next press will do, so it changes together with the stored
        // flag.
        page->pinAction()->click();
        settle();
        QVERIFY(rig.state->specialDayById(day.id)->pinned);
        QCOMPARE(page->pinAction()->toolTip(), QStringLiteral("取消置顶"));

        page->editAction()->click();
        settle();
        auto* form = openOverlay<AppSheet>(rig.root.get())->findChild<SpecialDayEditorForm*>();
        QCOMPARE(form->titleEdit()->text(), QStringLiteral("妈妈"));
        // The birthday moves to the rig's today. The number gives way to the word for today, and
        // the unit has to go with it.
        pickDate(rig, form, QDate(1968, 3, 10));
        form->saveButton()->click();
        settle();
        // This is the same page object as before the edit: it follows the state and is not pushed
        // again.
        QCOMPARE(page->headlineLabel()->text(), QStringLiteral("妈妈的生日"));
        QCOMPARE(page->figureLabel()->text(), QStringLiteral("今天"));
        QVERIFY(!page->unitLabel()->isVisibleTo(page));
        QCOMPARE(page->infoLabel()->text(), QStringLiteral("2025年3月10日 星期一"));
    }

    void passedCountdownReadsAsDaysGone()
    {
        LifeRig rig;
        const SpecialDay day = await(
            rig.state->addSpecialDay(stored(SpecialDayKind::countdown, QStringLiteral("高考"), 2025, 3, 1, false)));
        // The day does not repeat, so the page counts the 9 days since 1 March and not those to
        // the next one.
        rig.push(AppPages::specialDayDetail(day.id));
        auto* page = rig.top<SpecialDayDetailScreen>();
        QCOMPARE(page->headlineLabel()->text(), QStringLiteral("高考已过去"));
        QCOMPARE(page->figureLabel()->text(), QStringLiteral("9"));
    }

    void deleteWithUndoRestoresTheDayAndItsReminders()
    {
        LifeRig rig;
        SpecialDay input = stored(SpecialDayKind::anniversary, QStringLiteral("入职"), 2020, 3, 20);
        input.remindDaysBefore = {0, 3};
        const SpecialDay day = await(rig.state->addSpecialDay(input));
        // Kept for the comparison after the undo. 20 March with the numbers 0 and 3 gives two
        // reminders.
        const QStringList planned = reminderPayloads(rig);
        QCOMPARE(planned.size(), 2);
        rig.push(AppPages::specialDayDetail(day.id));
        auto* page = rig.top<SpecialDayDetailScreen>();
        QCOMPARE(page->headlineLabel()->text(), QStringLiteral("「入职」已经"));

        // Cancelled: nothing happens.
        page->deleteAction()->click();
        settle();
        auto* dialog = openOverlay<DangerConfirmDialog>(rig.root.get());
        QVERIFY(dialog);
        // Cancelling has to leave the day in the state; the dialog is opened a second time for the
        // real deletion.
        dialog->cancelButton()->click();
        settle();
        QVERIFY(rig.state->specialDayById(day.id));

        page->deleteAction()->click();
        settle();
        dialog = openOverlay<DangerConfirmDialog>(rig.root.get());
        QVERIFY(dialog->findChildren<QLabel*>().size() >= 2);
        // The texts are gathered from the labels whatever their order, so the check does not
        // depend on the dialog's layout.
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts.append(label->text());
        QVERIFY(texts.contains(QStringLiteral("删除日子")));
        QVERIFY(texts.contains(QStringLiteral("确定删除「入职」？删除后可在「设置 → 回收站」找回。")));
        dialog->confirmButton()->click();
        settle();
        // A depth of 1 is the root page alone: deleting closes the detail page too.
        QCOMPARE(rig.nav()->depth(), 1);
        QVERIFY(!rig.state->specialDayById(day.id));
        QVERIFY(reminderPayloads(rig).isEmpty());
        QCOMPARE(rig.barText(), QStringLiteral("已删除「入职」，可在回收站找回"));
        rig.pressBarAction();
        QCOMPARE(rig.state->specialDayById(day.id)->title, QStringLiteral("入职"));
        // The payloads contain the id, so equal lists prove that the day came back under its old
        // id with both reminders at their old times.
        QCOMPARE(reminderPayloads(rig), planned);
    }

    void missingDayClosesThePage()
    {
        LifeRig rig;
        // No day has this id, so the page has to close itself right after being pushed.
        rig.push(AppPages::specialDayDetail(QStringLiteral("nothing")));
        QCOMPARE(rig.nav()->depth(), 1);

        const SpecialDay day =
            await(rig.state->addSpecialDay(stored(SpecialDayKind::countdown, QStringLiteral("旅行"), 2025, 5, 1)));
        rig.push(AppPages::specialDayDetail(day.id));
        QCOMPARE(rig.nav()->depth(), 2);
        await(rig.state->deleteSpecialDay(day.id)); // from elsewhere, a sync for example
        settle();
        QCOMPARE(rig.nav()->depth(), 1);
    }

    void remindersAndMomentLinksOpenTheDetail()
    {
        auto* shell = new HomeShell();
        LifeRig rig(shell);
        AppRouter router(*rig.state, [] { return true; });
        const SpecialDay day =
            await(rig.state->addSpecialDay(stored(SpecialDayKind::birthday, QStringLiteral("小米"), 2000, 4, 2)));
        // The payload has the form that reminderPayloads reads from the plan, so this is the tap
        // on a real reminder.
        router._handleNotificationTap(QStringLiteral("specialday:") + day.id, std::nullopt, std::nullopt);
        settle();
        settle();
        QCOMPARE(shell->currentTab(), int(HomeShell::momentsTab));
        QCOMPARE(rig.top<SpecialDayDetailScreen>()->specialDayId(), day.id);

        shell->switchTab(HomeShell::todayTab);
        router._handleAppLink(QUrl(QStringLiteral("tavrel://moments?day=") + day.id));
        settle();
        settle();
        // Still one page above the root: the link does not leave the detail page from the
        // notification underneath, which would make 3.
        QCOMPARE(rig.nav()->depth(), 2);
        QCOMPARE(rig.top<SpecialDayDetailScreen>()->specialDayId(), day.id);

        // A reminder can outlive its day. Such a tap has to end on the root page, without a detail
        // page for the missing id or the earlier one.
        router._handleNotificationTap(QStringLiteral("specialday:gone"), std::nullopt, std::nullopt);
        settle();
        settle();
        QCOMPARE(rig.nav()->depth(), 1);
    }
};

PLINDO_TEST(TstSpecialDayPages)
#include "tst_special_day_pages.moc"
