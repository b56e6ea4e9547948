/*
 * Exercises the routine editor sheet from opening to saving, for a new routine, an existing one
 * and one that belongs to a plan. Each test sets fields through the editor's own controls, presses
 * save, and then reads the state again to see what was stored. A refused or invalid save leaves
 * the sheet open with its input, while a good one closes it. The editor lives inside the sheet, so
 * after a save the tests open a new one and take a new pointer.
 */
#include "account/auth_form_widgets.h"
#include "kit/sheets/app_sheet.h"
#include "models/record_limits.h"
#include "plan_page_rig.h"
#include "plans/repeat_schedule_rows.h"
#include "plans/routine_editor.h"
#include "plans/wish_tag.h"
#include "render_shot.h"
#include "sheet_fit.h"
#include "test_registry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

// Opens the sheet for a new routine when existing is empty, otherwise for editing that one. The
// editor is looked up inside the open sheet, so the result is null when no sheet came up, and the
// pointer is good only as long as the sheet exists.
RoutineEditor* openEditor(LifeRig& rig, std::optional<Routine> existing)
{
    (void)showRoutineEditor(rig.root.get(), *rig.state, std::move(existing));
    settle();
    AppSheet* sheet = openOverlay<AppSheet>(rig.root.get());
    return sheet ? sheet->findChild<RoutineEditor*>() : nullptr;
}

// Returns a copy of the first routine with this title, or nothing. A new routine's id is not known
// to the test, so it is found by title.
std::optional<Routine> routineTitled(LifeRig& rig, const QString& title)
{
    for (const Routine& routine : rig.state->routines()) {
        if (routine.title == title)
            return routine;
    }
    return std::nullopt;
}

} // namespace

class TstRoutineEditor : public QObject {
    Q_OBJECT
private slots:
    // A routine its list refuses (the state says why) leaves the sheet open with what was typed; once there is
    // room the same press saves it.
    void aRefusedRoutineKeepsTheSheetAndWhatWasTyped()
    {
        LifeRig rig;
        // This is a reference to the state's own list, so filling it here brings it straight to
        // its limit, and the size checked below is the live one.
        QList<Routine>& routines = AppStateTestAccess::mutableRoutines(*rig.state);
        for (int i = 0; i < RecordLimits::kRoutines.records; ++i)
            routines.append(Routine(QStringLiteral("r%1").arg(i), QStringLiteral("旧例行"), RecurrenceType::daily, {}, 8,
                                    0, rig.clock.now()));
        // The spy starts after the list is full and before the press, so the one signal it counts
        // comes from the refused save.
        QSignalSpy refused(rig.state.get(), &AppState::addRefused);
        RoutineEditor* editor = openEditor(rig, std::nullopt);
        editor->titleEdit()->setText(QStringLiteral("晨跑"));
        editor->saveButton()->click();
        settle();
        QCOMPARE(refused.count(), 1);
        QVERIFY(openOverlay<AppSheet>(rig.root.get()));
        QCOMPARE(editor->titleEdit()->text(), QStringLiteral("晨跑"));
        QCOMPARE(routines.size(), RecordLimits::kRoutines.records);

        // Dropping one entry leaves room for exactly one more, and the second press uses the text
        // still in the field.
        routines.removeLast();
        editor->saveButton()->click();
        QTRY_VERIFY(!openOverlay<AppSheet>(rig.root.get()));
        QVERIFY(routineTitled(rig, QStringLiteral("晨跑")));
    }

    void newRoutineNeedsATitleAndKeepsOneWeekday()
    {
        LifeRig rig;
        RoutineEditor* editor = openEditor(rig, std::nullopt);
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), QStringLiteral("新增例行"));
        QCOMPARE(editor->saveButton()->text(), QStringLiteral("添加"));
        QVERIFY(editor->sourceLine()->isHidden());
        // Weekday 1 is Monday, and a new routine starts with it chosen, together with no lead time
        // and the important, not urgent quadrant.
        QVERIFY(editor->schedule()->weekdayChip(1)->isChecked());
        QVERIFY(editor->leadChip(0)->isChecked());
        QVERIFY(editor->quadrantChip(Quadrant::importantNotUrgent)->isChecked());

        // Blanks alone count as no title: the error shows and the sheet stays open.
        editor->titleEdit()->setText(QStringLiteral("   "));
        editor->saveButton()->click();
        settle();
        QCOMPARE(editor->titleError()->text(), QStringLiteral("请输入例行名称"));
        QVERIFY(editor->titleError()->isVisibleTo(editor));
        QVERIFY(openOverlay<AppSheet>(rig.root.get()));
        editor->titleEdit()->setText(QStringLiteral("晨跑"));
        // The error goes away as soon as the title changes, without another press on save.
        QVERIFY(!editor->titleError()->isVisibleTo(editor));

        // The only chosen day stays chosen; the set keeps the order the days were picked in.
        editor->schedule()->weekdayChip(1)->click();
        QVERIFY(editor->schedule()->weekdayChip(1)->isChecked());
        editor->schedule()->weekdayChip(5)->click();
        editor->schedule()->weekdayChip(1)->click();
        editor->schedule()->weekdayChip(1)->click();
        // Starting from {1}, the click on 1 changes nothing; 5 gives {1, 5}, the next click on 1
        // leaves {5}, and the last one puts 1 back at the end: {5, 1}.
        QCOMPARE(editor->schedule()->weekdays(), (QList<int>{5, 1}));
        editor->leadChip(30)->click();
        editor->quadrantChip(Quadrant::importantUrgent)->click();
        editor->schedule()->setTime(QTime(6, 45));
        editor->saveButton()->click();
        settle();
        QVERIFY(!openOverlay<AppSheet>(rig.root.get()));

        const std::optional<Routine> saved = routineTitled(rig, QStringLiteral("晨跑"));
        QVERIFY(saved);
        QCOMPARE(saved->recurrenceType, RecurrenceType::weekly);
        QCOMPARE(saved->weekdays, (QList<int>{5, 1}));
        QCOMPARE(saved->hour, 6);
        QCOMPARE(saved->minute, 45);
        QCOMPARE(saved->advanceMinutes, 30);
        QCOMPARE(saved->quadrant, Quadrant::importantUrgent);
        QVERIFY(!saved->planLink);
        // The stored list keeps the picking order {5, 1}, but the summary names Monday before
        // Friday.
        QCOMPARE(saved->scheduleSummary().contains(QStringLiteral("周一、周五")), true);
    }

    // Saving must carry over values that no control shows. The routine is given a lead time and a
    // quadrant without a checked chip, a month day although it is weekly, and an extra key, and
    // all of them have to come through the save.
    void editingKeepsWhatTheChipsDoNotOffer()
    {
        LifeRig rig;
        Routine routine(QStringLiteral("r1"), QStringLiteral("读书"), RecurrenceType::weekly, {3, 6}, 21, 30,
                        rig.clock.now());
        routine.advanceMinutes = 10;
        routine.quadrant = Quadrant::unsorted;
        routine.monthDay = 31;
        routine.extra.insert(QStringLiteral("futureKey"), 7);
        await(rig.state->addRoutine(routine));

        RoutineEditor* editor = openEditor(rig, rig.state->routines().first());
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), QStringLiteral("编辑例行"));
        // Ten minutes is not among the offered lead times, so no chip is checked. None being
        // checked has to mean keep the old value, not zero.
        for (int minutes : RoutineEditor::kLeadMinutes)
            QVERIFY(!editor->leadChip(minutes)->isChecked());
        QVERIFY(!editor->quadrantChip(Quadrant::importantNotUrgent)->isChecked());
        QVERIFY(editor->schedule()->weekdayRow()->isVisibleTo(editor));
        QVERIFY(!editor->schedule()->monthRow()->isVisibleTo(editor));

        // Daily now: the weekday list and the month day are kept as they stand.
        editor->schedule()->recurrenceChoice()->button(0)->click();
        QVERIFY(!editor->schedule()->weekdayRow()->isVisibleTo(editor));
        editor->saveButton()->click();
        settle();
        const Routine saved = rig.state->routines().first();
        QCOMPARE(saved.recurrenceType, RecurrenceType::daily);
        QCOMPARE(saved.weekdays, (QList<int>{3, 6}));
        QCOMPARE(saved.monthDay, 31);
        QCOMPARE(saved.advanceMinutes, 10);
        QCOMPARE(saved.quadrant, Quadrant::unsorted);
        QCOMPARE(saved.extra.value(QStringLiteral("futureKey")).toInt(), 7);

        // Monthly on the 31st.
        editor = openEditor(rig, saved);
        // The choice's buttons go by position: 0 was daily above and 2 is monthly. The box opens
        // on 31 because the month day survived both the weekly form and the daily save.
        editor->schedule()->recurrenceChoice()->button(2)->click();
        QVERIFY(editor->schedule()->monthRow()->isVisibleTo(editor));
        QCOMPARE(editor->schedule()->monthDayBox()->currentText(), QStringLiteral("31"));
        editor->saveButton()->click();
        settle();
        QCOMPARE(rig.state->routines().first().recurrenceType, RecurrenceType::monthly);
        QCOMPARE(rig.state->routines().first().monthDay, 31);
    }

    // The edited flag guards a routine against later plan adjustments, as the source line tells
    // the user. An untouched save must leave the flag and the plan's version alone, while a new
    // time and title set the flag.
    void savingAPlanRoutineMarksItsLinkOnlyWhenTheScheduleChanged()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        const Routine routine = rig.state->planRoutines(plan.id).first();
        QVERIFY(!routine.planLink->edited);

        RoutineEditor* editor = openEditor(rig, routine);
        QVERIFY(editor);
        QVERIFY(editor->sourceLine()->isVisibleTo(editor));
        QVERIFY(editor->sourceLine()->firstLine().startsWith(QStringLiteral("来自心愿「学会日语」的计划 · 第 ")));
        QCOMPARE(editor->sourceLine()->secondLine(), QStringLiteral("改了名字或时间后，之后调整计划时不会再动这一条"));
        editor->saveButton()->click();
        settle();
        QVERIFY(!rig.state->planRoutines(plan.id).first().planLink->edited);
        QCOMPARE(rig.plan(plan.id).version, plan.version);

        editor = openEditor(rig, rig.state->planRoutines(plan.id).first());
        // The new hour differs from the old one whatever the plan generated: a routine at 7 moves
        // to 8:05, and one at 20 moves to 7:05.
        editor->schedule()->setTime(QTime(routine.hour == 7 ? 8 : 7, 5));
        editor->titleEdit()->setText(QStringLiteral("背五十个单词"));
        editor->saveButton()->click();
        settle();
        const Routine saved = rig.state->planRoutines(plan.id).first();
        QVERIFY(saved.planLink->edited);
        QCOMPARE(saved.title, QStringLiteral("背五十个单词"));
        // The plan keeps its own title for the task, so a rename in the editor has to reach that
        // copy too.
        QCOMPARE(rig.plan(plan.id).taskByKey(saved.planLink->taskKey)->title, QStringLiteral("背五十个单词"));

        editor = openEditor(rig, saved);
        QCOMPARE(editor->sourceLine()->secondLine(), QStringLiteral("你手动改过它，之后调整计划时不会动这一条"));
    }
    // The tallest form (a plan's routine with its source line, weekdays and the title's error line) in a low
    // window: the sheet stays inside the window and its button shows whole without scrolling, and saves.
    void saveShowsInASmallWindow_data()
    {
        addWindowSizeRows();
    }
    void saveShowsInASmallWindow()
    {
        QFETCH(QSize, size);
        PlanPageRig rig;
        rig.root->resize(size);
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        const Routine routine = rig.state->planRoutines(plan.id).first();
        RoutineEditor* editor = openEditor(rig, routine);
        QVERIFY(editor);
        QVERIFY(editor->sourceLine()->isVisibleTo(editor));
        // Button 1 is the weekly choice, which adds the weekday row. The empty title then brings
        // the error line, so the form has its extra rows before it is measured.
        editor->schedule()->recurrenceChoice()->button(1)->click();
        editor->titleEdit()->clear();
        editor->saveButton()->click();
        settle();
        QVERIFY(editor->titleError()->isVisibleTo(editor));

        AppSheet* sheet = openOverlay<AppSheet>(rig.root.get());
        // The helper returns a description of what is wrong, and an empty string means the button
        // passes. The text goes into the failure message.
        const QString fault = sheetActionFault(rig.root.get(), sheet, editor->saveButton());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QStringList covered = renderShot::coveredControls(sheet->panel());
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u", ")));
        renderShot::save(rig.root.get(), QStringLiteral("routine-editor-%1x%2").arg(size.width()).arg(size.height()));

        editor->titleEdit()->setText(QStringLiteral("背三十个单词"));
        // A mouse click is sent to the middle of the button here, where the other tests call
        // click() on it directly.
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        settle();
        QVERIFY(!openOverlay<AppSheet>(rig.root.get()));
        QCOMPARE(rig.state->planRoutines(plan.id).first().title, QStringLiteral("背三十个单词"));
    }
};

PLINDO_TEST(TstRoutineEditor)
#include "tst_routine_editor.moc"
