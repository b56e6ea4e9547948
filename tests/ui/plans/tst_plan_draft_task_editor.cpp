/*
 * Tests the sheet that edits one task of a draft plan, using hand-made tasks and a fixed phase,
 * with no app state behind it. Each test opens the editor through a small coroutine that waits for
 * the sheet and writes its result into a shared outcome. The test then clicks and types in the
 * editor, and reads the outcome once the sheet has closed. Events must be settled after each
 * opening or click, because sheets appear, finish and are deleted through the event queue.
 */
#include "../moments/life/overlay_find.h"
#include "account/auth_form_widgets.h"
#include "kit/controls/wheel_column.h"
#include "kit/controls/wheel_time_picker.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/date_picker_dialog.h"
#include "plans/plan_draft_task_editor.h"
#include "plans/repeat_schedule_rows.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Deferred deletions are sent explicitly because processEvents alone does not deliver them when no
// event loop is running. Several rounds are made because handling one event may post another.
void settle()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The two fields tell three states apart: still open (done is false), closed without saving (done
// is true, saved is empty) and saved (both set).
struct Outcome {
    std::optional<PlanDraftTask> saved;
    bool done = false;
};

// Everything but the context is taken by value, so the coroutine frame owns it while the sheet is
// open. The shared pointer keeps the outcome alive even if the fixture has moved on to another
// one.
QCoro::Task<void> openEditor(QWidget* context, PlanDraftTask task, PlanPhase phase, bool isNew,
                             std::shared_ptr<Outcome> out)
{
    out->saved = co_await showPlanDraftTaskEditor(context, std::move(task), std::move(phase), isNew);
    // Set after the wait ends, whether by saving or by closing, so it says nothing about which of
    // the two happened.
    out->done = true;
}

// Phase 1 "打基础", Wednesday 12 March to Monday 31 March 2025.
PlanPhase basics()
{
    return PlanPhase{0, QStringLiteral("打基础"), QString(), QDate(2025, 3, 12), QDate(2025, 3, 31)};
}

// Weekly at 20:00, with no month day set. Weekdays are passed as given, so tests can hand in empty
// or repeated lists.
PlanDraftTask routineTask(const QString& title, int minutes, QList<int> weekdays)
{
    PlanDraftTask task;
    task.key = QStringLiteral("strum");
    task.kind = PlanTaskKind::routine;
    task.title = title;
    task.minutes = minutes;
    task.recurrence = RecurrenceType::weekly;
    task.weekdays = std::move(weekdays);
    task.time = QTime(20, 0);
    return task;
}

// The date is left unset on purpose: which day the editor fills in depends on the milestone flag.
PlanDraftTask itemTask(bool milestone)
{
    PlanDraftTask task;
    task.key = QStringLiteral("buy");
    task.kind = PlanTaskKind::item;
    task.title = QStringLiteral("买一把入门吉他");
    task.minutes = 60;
    task.milestone = milestone;
    return task;
}

} // namespace

class TstPlanDraftTaskEditor : public QObject {
    Q_OBJECT
private:
    // Parent of all sheets; the overlay lookups search below it.
    std::unique_ptr<QWidget> m_window;
    std::shared_ptr<Outcome> m_out;

    // Starts the editor without awaiting it and returns the form inside the sheet, or null if none
    // opened. Each call replaces the outcome, so read the result of one editor before opening the
    // next.
    PlanDraftTaskEditor* open(PlanDraftTask task, bool isNew = false, PlanPhase phase = basics())
    {
        m_out = std::make_shared<Outcome>();
        (void)openEditor(m_window.get(), std::move(task), std::move(phase), isNew, m_out);
        settle();
        auto* sheet = openOverlay<AppSheet>(m_window.get());
        return sheet ? sheet->findChild<PlanDraftTaskEditor*>() : nullptr;
    }

    static void click(QWidget* widget)
    {
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }

    // Aborts the run instead of using QVERIFY, which expands to a plain return and does not fit a
    // function that returns a value.
    PlanDraftTask saved()
    {
        if (!m_out->done || !m_out->saved)
            qFatal("the editor did not save");
        return *m_out->saved;
    }

private slots:
    void init()
    {
        // A global switch, so cleanup has to turn it back off.
        motion::setReduceMotion(true);
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 800);
        m_window->show();
        settle();
    }
    void cleanup()
    {
        // The window goes first and its pending deletions are settled before the motion switch is
        // restored, so no sheet of this test outlives the setting it ran under.
        m_window.reset();
        settle();
        motion::setReduceMotion(false);
    }

    // The editor must show the task exactly as handed over, even a new one with an empty title,
    // and have no date row for a routine.
    void newRoutineTaskOpensAsMade()
    {
        PlanDraftTaskEditor* editor = open(routineTask(QString(), 20, {3}), true);
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), QStringLiteral("加一件重复做的事"));
        QCOMPARE(editor->phaseLine()->text(), QStringLiteral("第 1 阶段 · 打基础"));
        QCOMPARE(editor->titleEdit()->placeholderText(), QStringLiteral("如：练右手扫弦 20 分钟"));
        QCOMPARE(editor->titleEdit()->maxLength(), 40);
        // The choice buttons are numbered 0 daily, 1 weekly, 2 monthly.
        QCOMPARE(editor->schedule()->recurrenceChoice()->current(), 1);
        QVERIFY(editor->schedule()->weekdayRow()->isVisible());
        QVERIFY(!editor->schedule()->monthRow()->isVisible());
        // Days run from Monday as 1 to Sunday as 7, and only the given Wednesday may be checked.
        for (int day = 1; day <= 7; ++day)
            QCOMPARE(editor->schedule()->weekdayChip(day)->isChecked(), day == 3);
        QCOMPARE(editor->schedule()->weekdayChip(3)->text(), QStringLiteral("周三"));
        QCOMPARE(editor->schedule()->timeValue()->text(), QStringLiteral("20:00"));
        QVERIFY(editor->minuteChip(20)->isChecked());
        QCOMPARE(editor->minuteChip(20)->text(), QStringLiteral("20 分钟"));
        QCOMPARE(editor->saveButton()->text(), QStringLiteral("加上"));
        QVERIFY(!editor->dateRow());
    }

    // A title of blanks counts as empty: saving leaves the sheet open with an error, which typing
    // clears.
    void blankTitleIsRefusedUntilTyped()
    {
        PlanDraftTaskEditor* editor = open(routineTask(QStringLiteral("   "), 20, {3}), true);
        click(editor->saveButton());
        QVERIFY(!m_out->done);
        QVERIFY(editor->titleError()->isVisible());
        QCOMPARE(editor->titleError()->text(), QStringLiteral("写下要做的事"));
        QTest::keyClicks(editor->titleEdit(), QStringLiteral("go"));
        QVERIFY(!editor->titleError()->isVisible());
        click(editor->saveButton());
        // The field began with three blanks, so equality with the bare word also shows that they
        // do not reach the saved title.
        QCOMPARE(saved().title, QStringLiteral("go"));
    }

    // Choosing a new length rewrites the old length inside the title. Starting from 20, only the
    // first match changes, and the 20 at the end of 120 is not a match because it is part of a
    // longer number.
    void minuteChipRetitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::addRow("spaced") << QStringLiteral("练右手扫弦 20 分钟") << QStringLiteral("练右手扫弦 30 分钟");
        QTest::addRow("first only") << QStringLiteral("练琴20分钟，休息20分钟") << QStringLiteral("练琴30分钟，休息20分钟");
        QTest::addRow("longer number") << QStringLiteral("跑步 120 分钟") << QStringLiteral("跑步 120 分钟");
        QTest::addRow("no minutes") << QStringLiteral("练琴") << QStringLiteral("练琴");
    }
    void minuteChipRetitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        PlanDraftTaskEditor* editor = open(routineTask(title, 20, {3}));
        click(editor->minuteChip(30));
        QCOMPARE(editor->titleEdit()->text(), expected);
        // The length changes in every row, including those whose title has nothing to replace.
        QCOMPARE(editor->minutes(), 30);
        click(editor->saveButton());
        QCOMPARE(saved().title, expected);
        QCOMPARE(saved().minutes, 30);
    }

    // A length outside the standard seven, here 25, gets a chip in its sorted place while it is
    // chosen. Picking 30 removes it, and asking for that chip then gives null.
    void oddMinutesShowOnlyWhileChosen()
    {
        PlanDraftTaskEditor* editor = open(routineTask(QStringLiteral("练琴"), 25, {3}));
        QCOMPARE(editor->offeredMinutes(), (QList<int>{10, 15, 20, 25, 30, 45, 60, 90}));
        QVERIFY(editor->minuteChip(25)->isChecked());
        click(editor->minuteChip(30));
        QCOMPARE(editor->offeredMinutes(), (QList<int>{10, 15, 20, 30, 45, 60, 90}));
        QVERIFY(!editor->minuteChip(25));
        QVERIFY(editor->minuteChip(30)->isChecked());
    }

    // Starting from Wednesday alone, the first click on 3 is refused since one day must remain.
    // Adding 6 and 1 and then removing 3 leaves 1 and 6, in ascending order although 6 was clicked
    // first.
    void weekdaysKeepOneAndSortOnSave()
    {
        PlanDraftTaskEditor* editor = open(routineTask(QStringLiteral("练琴"), 20, {3}));
        click(editor->schedule()->weekdayChip(3)); // the only day stays on
        QVERIFY(editor->schedule()->weekdayChip(3)->isChecked());
        QCOMPARE(editor->weekdays(), QList<int>{3});
        click(editor->schedule()->weekdayChip(6));
        click(editor->schedule()->weekdayChip(1));
        click(editor->schedule()->weekdayChip(3));
        QCOMPARE(editor->weekdays(), (QList<int>{1, 6}));
        click(editor->schedule()->recurrenceChoice()->button(0));
        QVERIFY(!editor->schedule()->weekdayRow()->isVisible());
        click(editor->saveButton());
        QCOMPARE(saved().recurrence, RecurrenceType::daily);
        // Switching to daily hides the weekday row but keeps its days, and they are saved along
        // with the task.
        QCOMPARE(saved().weekdays, (QList<int>{1, 6}));
    }

    // With no weekday given, the editor takes that of the phase start: 12 March 2025 is a
    // Wednesday, hence 3.
    void weeklyWithoutWeekdaysTakesThePhaseStart()
    {
        PlanDraftTaskEditor* editor = open(routineTask(QStringLiteral("练琴"), 20, {}));
        click(editor->saveButton());
        QCOMPARE(saved().weekdays, QList<int>{3});
        QCOMPARE(saved().recurrence, RecurrenceType::weekly);
    }

    // Starts from a repeated weekday to show that saving removes duplicates even when the task
    // ends up monthly: 2, 2, 5 becomes 2, 5.
    void monthlyDayAndTime()
    {
        PlanDraftTaskEditor* editor = open(routineTask(QStringLiteral("练琴"), 20, {2, 2, 5}));
        click(editor->schedule()->recurrenceChoice()->button(2));
        QVERIFY(editor->schedule()->monthRow()->isVisible());
        QComboBox* box = editor->schedule()->monthDayBox();
        QCOMPARE(box->count(), 31);
        box->setCurrentIndex(14);
        // QComboBox emits activated for user choices and not for setCurrentIndex, so the test
        // sends it by hand. Index 14 is day 15, as the list starts at day 1.
        emit box->activated(14);
        QCOMPARE(editor->schedule()->monthDay(), 15);

        click(editor->schedule()->timeRow());
        // The time picker is a second sheet over the editor, so it is looked up again; confirming
        // it must leave the editor open for the save below.
        auto* sheet = openOverlay<AppSheet>(m_window.get());
        auto* picker = sheet ? sheet->findChild<WheelTimePicker*>() : nullptr;
        QVERIFY(picker);
        picker->hourWheel()->setValue(7);
        picker->minuteWheel()->setValue(30);
        click(picker->confirmButton());
        QCOMPARE(editor->schedule()->timeValue()->text(), QStringLiteral("07:30"));
        click(editor->saveButton());
        const PlanDraftTask task = saved();
        QCOMPARE(task.recurrence, RecurrenceType::monthly);
        QCOMPARE(task.monthDay, 15);
        QCOMPARE(task.time, QTime(7, 30));
        QCOMPARE(task.weekdays, (QList<int>{2, 5}));
        // The key identifies the task and must survive the edit unchanged.
        QCOMPARE(task.key, QStringLiteral("strum"));
    }

    // Without a date, a milestone falls on the last day of the phase and a plain item on the
    // first, and the picker is limited to the phase.
    void itemDatesStayInThePhase()
    {
        PlanDraftTaskEditor* milestone = open(itemTask(true), true);
        QCOMPARE(milestone->heading()->text(), QStringLiteral("加一件做一次的事"));
        QCOMPARE(milestone->titleEdit()->placeholderText(), QStringLiteral("如：买一把入门吉他"));
        QVERIFY(!milestone->schedule());
        QCOMPARE(milestone->dateValue()->text(), QStringLiteral("3月31日 周一"));
        QVERIFY(milestone->dateRow()->findChildren<QLabel*>().size() >= 2);
        click(milestone->saveButton());
        QCOMPARE(saved().date, std::optional(QDate(2025, 3, 31)));
        QCOMPARE(saved().minutes, 60);

        PlanDraftTaskEditor* plain = open(itemTask(false));
        QCOMPARE(plain->heading()->text(), QStringLiteral("改这一条"));
        QCOMPARE(plain->saveButton()->text(), QStringLiteral("保存"));
        QCOMPARE(plain->dateValue()->text(), QStringLiteral("3月12日 周三"));
        click(plain->dateRow());
        auto* picker = openOverlay<DatePickerDialog>(m_window.get());
        QVERIFY(picker);
        QCOMPARE(picker->helpText(), QStringLiteral("第 1 阶段之内"));
        // Both ends are selectable, so the bounds are the phase's own first and last day.
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2025, 3, 12));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2025, 3, 31));
        picker->pick(QDate(2025, 3, 20));
        settle();
        QCOMPARE(plain->dateValue()->text(), QStringLiteral("3月20日 周四"));
        click(plain->saveButton());
        QCOMPARE(saved().date, std::optional(QDate(2025, 3, 20)));
    }

    // Edits live in the form until saved: after title, length and weekday were all changed,
    // closing must end the wait with an empty result.
    void closingWithoutSavingKeepsTheTask()
    {
        PlanDraftTaskEditor* editor = open(routineTask(QStringLiteral("练琴 20 分钟"), 20, {3}));
        editor->titleEdit()->setText(QStringLiteral("别的"));
        click(editor->minuteChip(45));
        click(editor->schedule()->weekdayChip(5));
        auto* sheet = openOverlay<AppSheet>(m_window.get());
        sheet->dismiss();
        settle();
        QVERIFY(m_out->done);
        QVERIFY(!m_out->saved);
    }
};

PLINDO_TEST(TstPlanDraftTaskEditor)
#include "tst_plan_draft_task_editor.moc"
