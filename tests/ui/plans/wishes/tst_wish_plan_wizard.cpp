#include "account/auth_form_widgets.h"
#include "kit/controls/brand_mark.h"
#include "kit/sheets/date_picker_dialog.h"
#include "kit/sheets/sheet_list_row.h"
#include "plans/plan_draft_task_editor.h"
#include "test_registry.h"
#include "wish_rig.h"

#include <QCalendarWidget>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// A draft with just enough in it to be adopted: one phase and one routine that belongs to it. The
// phase ends 60 days after the start, so a draft from 10 March ends on 9 May 2025.
PlanDraft tinyDraft(QDate start)
{
    PlanDraft draft;
    draft.phases = {PlanPhase{0, QStringLiteral("开始"), QString(), start, start.addDays(60)}};
    PlanDraftTask task;
    task.key = QStringLiteral("p0-evening");
    task.kind = PlanTaskKind::routine;
    task.title = QStringLiteral("练习 30 分钟");
    task.minutes = 30;
    task.weekdays = {1, 3};
    draft.tasks = {task};
    return draft;
}

// Joins the text of every label in the dialog, so a test can look for a phrase without knowing
// which label holds it. It needs a dialog, and its callers check for one first.
QString dialogText(ChoiceDialog* dialog)
{
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts.append(label->text());
    return texts.join(u'\n');
}

// Replaces the field's content through a key event and not through setText(), because QLineEdit
// reports an edit by the user only for real input. A view that listens for typing would not notice
// the other.
void typeInto(QLineEdit* field, const QString& text)
{
    // On failure QVERIFY leaves only this helper. The failure is recorded, but the calling test
    // goes on to its next line.
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    // Typed as one input event, as an input method delivers Chinese text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    // The field's old text is selected at this point, so the whole string takes its place in one
    // go.
    QCoreApplication::sendEvent(field, &press);
    settle();
}

} // namespace

class TstWishPlanWizard : public QObject {
    Q_OBJECT
private:
    // One rig for each test, with its own state, clock, storage and service. The wizard and its
    // views belong to it, so they are asked for through the rig and not kept across a closing.
    std::unique_ptr<WishRig> rig;

    // From the conditions through the questions to the preview, the chosen values left as they are.
    void reachPreview(const LifeGoal& wish, bool skipQuestions = false)
    {
        rig->start(wish);
        // start() returns before the status reply, so both the wizard and its first view are
        // waited for.
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        rig->press(rig->wizard()->conditionsView()->nextButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->questionsView() != nullptr; }));
        WishPlanQuestionsView* questions = rig->wizard()->questionsView();
        // Either button starts generation. Skipping sends no answers, while generating sends those
        // given.
        rig->press(skipQuestions ? questions->skipButton() : questions->generateButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->previewView() != nullptr; }));
    }

    // Opens the editor for a task by clicking its card near the top left corner. The number is the
    // card's place on the page; cardTasks() gives the matching index in the draft's task list, and
    // the two need not be equal. Returns null when the click opened no sheet.
    PlanDraftTaskEditor* openEditorOnCard(int card)
    {
        WishPlanPreviewView* preview = rig->wizard()->previewView();
        QTest::mouseClick(preview->cards().at(card), Qt::LeftButton, {}, QPoint(20, 20));
        settle();
        return rig->sheet() ? rig->sheet()->findChild<PlanDraftTaskEditor*>() : nullptr;
    }

    // Reads the pending plan from the state and waits for the answer. Empty means that no draft is
    // kept for this wish.
    std::optional<PendingPlan> stored(const QString& wishId) { return await(rig->state->pendingPlanFor(wishId)); }

private slots:
    void init() { rig = std::make_unique<WishRig>(); }
    void cleanup()
    {
        rig.reset();
        settle();
        // The setting is global and some tests end with it on, so it is put back after the rig is
        // gone.
        motion::setReduceMotion(false);
    }

    // The whole way in one test: choose conditions, answer questions, change the preview in three
    // ways, adopt, and meet the resulting plan again. Later checks build on earlier choices, so a
    // change near the top shifts the expected values below.
    void plansAWishEndToEnd()
    {
        rig->state->setLifeSettings(QDate(1995, 6, 1), 78);
        const LifeGoal wish = rig->addWish(QStringLiteral("学会弹吉他"), LifeGoalCategory::learning, 31);
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        // One screen serves all steps, so this pointer stays valid until the adoption closes it.
        // The views inside it come and go with the steps and are fetched anew.
        WishPlanWizardScreen* wizard = rig->wizard();
        WishPlanConditionsView* conditions = wizard->conditionsView();
        QCOMPARE(wizard->titleLabel()->text(), QStringLiteral("帮我规划"));
        // The wish's own target (1 June 2026) is at least a week away: its chip is there and chosen.
        QCOMPARE(conditions->deadlineChip(WizardDeadline::wishAge)->text(), QStringLiteral("31 岁前"));
        QVERIFY(conditions->deadlineChip(WizardDeadline::wishAge)->isChecked());
        QVERIFY(!conditions->passedWarning()->isVisible());
        QVERIFY(conditions->privacyNote()->text().contains(QStringLiteral("发给本地规划服务。")));

        // Six months from 10 March is 10 September, 184 days away. That is a little over 26 weeks,
        // hence 26 weekends.
        rig->press(conditions->deadlineChip(WizardDeadline::m6));
        QCOMPARE(conditions->spanLine()->text(), QStringLiteral("到 2025年9月10日，还有 6 个月，约 26 个周末"));
        // Weekend and morning are added to the evening slot, which is on from the start.
        rig->press(conditions->slotChip(QStringLiteral("weekend")));
        rig->press(conditions->slotChip(QStringLiteral("morning")));
        rig->press(conditions->budgetChip(3));
        QVERIFY(conditions->budgetChip(3)->isChecked());

        // Clicked directly, with no settling, so that the working step can be looked at before the
        // reply replaces it.
        conditions->nextButton()->click();
        QCOMPARE(wizard->step(), WishPlanWizardScreen::Step::working);
        QCOMPARE(wizard->workingMessage(), QStringLiteral("正在想几个要问你的问题…"));
        // There is no way to close while a request is running; the button returns with the next
        // step.
        QVERIFY(!wizard->closeButton()->isVisibleTo(wizard));
        QVERIFY(rig->waitFor([&] { return wizard->questionsView() != nullptr; }));
        QCOMPARE(rig->lastBody(QStringLiteral("/ai/wish-plan/questions")).value(u"timeLeft").toString(),
                 QStringLiteral("6 个月"));

        WishPlanQuestionsView* questions = wizard->questionsView();
        // The test answers the questions at 0 and 1, so it needs at least two of them.
        QVERIFY(wizard->questions().size() >= 2);
        rig->press(questions->optionChip(0, 0));
        rig->press(questions->optionChip(1, 1));
        // Typing an answer of one's own unticks the chosen option: a question has one answer, and
        // the last one given counts. The spaces around it are trimmed before sending.
        typeInto(questions->answerField(1), QStringLiteral("  每天都能练  "));
        QVERIFY(!questions->optionChip(1, 1)->isChecked());
        questions->generateButton()->click();
        QCOMPARE(wizard->workingMessage(), QStringLiteral("正在为你排计划…"));
        QVERIFY(rig->waitFor([&] { return wizard->previewView() != nullptr; }));
        QCOMPARE(wizard->titleLabel()->text(), QStringLiteral("计划预览"));

        const QJsonObject sent = rig->lastBody(QStringLiteral("/ai/wish-plan/generate"));
        // The slots go out in a fixed order, morning, evening, weekend, and not in the order of
        // pressing.
        QCOMPARE(sent.value(u"preferredSlots").toArray(),
                 (QJsonArray{QStringLiteral("morning"), QStringLiteral("evening"), QStringLiteral("weekend")}));
        QCOMPARE(sent.value(u"weeklyBudgetMinutes").toInt(), 420);
        // The start is the rig clock's today, and the target is the date shown on the conditions
        // page.
        QCOMPARE(sent.value(u"startDate").toString(), QStringLiteral("2025-03-10"));
        QCOMPARE(sent.value(u"targetDate").toString(), QStringLiteral("2025-09-10"));
        const QJsonArray answers = sent.value(u"answers").toArray();
        QCOMPARE(answers.size(), 2);
        // A ticked option is sent as its text, not as its number.
        QCOMPARE(answers.at(0).toObject().value(u"answer").toString(), wizard->questions().at(0).options.at(0));
        QCOMPARE(answers.at(1).toObject().value(u"answer").toString(), QStringLiteral("每天都能练"));

        // Stored at once, as shown.
        QCOMPARE(stored(wish.id), wizard->pendingPlan());
        QCOMPARE(wizard->pendingPlan()->targetDate, QDate(2025, 9, 10));
        QCOMPARE(wizard->pendingPlan()->weeklyBudgetMinutes, 420);

        // Edit the first task.
        PlanDraftTaskEditor* editor = openEditorOnCard(0);
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), QStringLiteral("改这一条"));
        editor->titleEdit()->setText(QStringLiteral("爬格子 30 分钟"));
        rig->press(editor->saveButton());
        // The preview is asked again after saving, and the card is translated to its place in the
        // draft before the task is compared.
        const int firstTask = wizard->previewView()->cardTasks().at(0);
        QCOMPARE(wizard->pendingPlan()->draft.tasks.at(firstTask).title, QStringLiteral("爬格子 30 分钟"));
        QCOMPARE(stored(wish.id)->draft.tasks.at(firstTask).title, QStringLiteral("爬格子 30 分钟"));
        // The edit was written with the same time stamp that the page holds, so the page and the
        // storage have the same version.
        QCOMPARE(stored(wish.id)->savedAt, wizard->pendingPlan()->savedAt);

        // Remove the second card's task.
        const int before = int(wizard->pendingPlan()->draft.tasks.size());
        // The key is taken before the removal, because every index behind the removed task changes
        // with it. A key stays with its task and can be searched for afterwards.
        const QString removedKey = wizard->pendingPlan()->draft.tasks.at(wizard->previewView()->cardTasks().at(1)).key;
        rig->press(wizard->previewView()->cards().at(1)->removeButton());
        QCOMPARE(wizard->pendingPlan()->draft.tasks.size(), before - 1);
        // Kept in a variable of its own. Looping straight over the result of stored() would walk a
        // list inside a temporary that, before C++23, is already destroyed.
        const std::optional<PendingPlan> afterRemoval = stored(wish.id);
        for (const PlanDraftTask& task : afterRemoval->draft.tasks)
            QVERIFY(task.key != removedKey);

        // Add a routine to the first phase; dismissing the editor would add nothing.
        const PlanPhase first = wizard->pendingPlan()->draft.phases.at(0);
        rig->press(wizard->previewView()->addButton(first.index));
        QVERIFY(rig->sheet() && rig->sheet()->findChild<QWidget*>(QStringLiteral("addTaskSheet")));
        const QList<SheetListRow*> kinds = rig->sheet()->findChildren<SheetListRow*>();
        // The sheet offers two kinds of task, and the first is the one that repeats.
        QCOMPARE(kinds.size(), 2);
        QCOMPARE(kinds.at(0)->title(), QStringLiteral("重复做的事"));
        rig->press(kinds.at(0));
        // Choosing a kind swaps the sheet's content for the task editor, so the editor is looked
        // up again in whatever sheet is open now.
        editor = rig->sheet() ? rig->sheet()->findChild<PlanDraftTaskEditor*>() : nullptr;
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), QStringLiteral("加一件重复做的事"));
        // A new routine is preset to the weekday its phase starts on. A phase starting on 10 March
        // 2025, a Monday, gives {1}.
        QCOMPARE(editor->weekdays(), QList<int>{first.start.dayOfWeek()});
        editor->titleEdit()->setText(QStringLiteral("每周录一段视频"));
        rig->press(editor->saveButton());
        const PlanDraftTask added = wizard->pendingPlan()->draft.tasks.last();
        QCOMPARE(added.title, QStringLiteral("每周录一段视频"));
        // Tasks added by hand get keys that begin with "u", and the new task is placed last in the
        // list.
        QVERIFY(added.key.startsWith(u'u'));
        QCOMPARE(added.phase, first.index);
        QCOMPARE(stored(wish.id)->draft.tasks.last(), added);

        // Adopt: the page closes, the plan's page opens and the draft is gone.
        rig->press(wizard->previewView()->adoptButton());
        // The plan is stored and the page closes in separate steps, so the wait covers both before
        // either is relied on.
        QVERIFY(rig->waitFor([&] { return rig->state->openPlanForWish(wish.id).has_value() && !rig->wizard(); }));
        const WishPlan plan = *rig->state->openPlanForWish(wish.id);
        QCOMPARE(rig->nav()->top()->objectName(), QStringLiteral("wish_plan:") + plan.id);
        QCOMPARE(rig->barText(), QStringLiteral("计划已加入日程，今天要做的在今日页"));
        QVERIFY(!stored(wish.id));
        QStringList routineTitles;
        for (const Routine& routine : rig->state->planRoutines(plan.id))
            routineTitles.append(routine.title);
        // Whether the first card was a routine or a dated item depends on the generated draft, so
        // its title may turn up in either list. The task added above was made as a routine and has
        // to be among the routines.
        QVERIFY(routineTitles.contains(QStringLiteral("爬格子 30 分钟")) ||
                titlesOf(rig->state->planItems(plan.id)).contains(QStringLiteral("爬格子 30 分钟")));
        QVERIFY(routineTitles.contains(QStringLiteral("每周录一段视频")));

        // With an open plan, planning the wish again opens that plan.
        rig->nav()->pop();
        settle();
        rig->start(*rig->state->lifeGoalById(wish.id));
        // No wait is needed: an open plan is found in the state, and its page is shown at once.
        QCOMPARE(rig->nav()->top()->objectName(), QStringLiteral("wish_plan:") + plan.id);
    }

    // "不会发送生日": the page and the plan keep the wish's own date (the 31st birthday, 1 June 2026); only
    // the generate request carries a date counted from today (14 whole months: 10 May), and neither request
    // carries the birthday.
    void ageDeadlineKeepsItsDateAndSendsNoBirthDate()
    {
        rig->state->setLifeSettings(QDate(1995, 6, 1), 78);
        const LifeGoal wish = rig->addWish(QStringLiteral("学会弹吉他"), LifeGoalCategory::learning, 31);
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        WishPlanConditionsView* conditions = rig->wizard()->conditionsView();
        QVERIFY(conditions->deadlineChip(WizardDeadline::wishAge)->isChecked());
        // From 10 March 2025 to 1 June 2026 are 14 whole months and 22 days. The line names the
        // whole months, and 448 days make exactly 64 weeks.
        QCOMPARE(conditions->spanLine()->text(), QStringLiteral("到 2026年6月1日，还有 1 年 2 个月，约 64 个周末"));
        rig->press(conditions->nextButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->questionsView() != nullptr; }));
        rig->press(rig->wizard()->questionsView()->skipButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->previewView() != nullptr; }));
        const QJsonObject questions = rig->lastBody(QStringLiteral("/ai/wish-plan/questions"));
        const QJsonObject generate = rig->lastBody(QStringLiteral("/ai/wish-plan/generate"));
        QCOMPARE(questions.value(u"timeLeft").toString(), QStringLiteral("1 年 2 个月"));
        // Today plus the 14 whole months, with the 22 days over left out. A request carrying 1
        // June would give away the day and month of birth.
        QCOMPARE(generate.value(u"targetDate").toString(), QStringLiteral("2026-05-10"));
        // Both bodies are searched as text, so the birthday would be found in any field, also one
        // that this test does not know of. "06-01" covers day and month, "1995" the year.
        for (const QJsonObject& body : {questions, generate}) {
            const QString text = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
            QVERIFY2(!text.contains(QStringLiteral("06-01")) && !text.contains(QStringLiteral("1995")), qPrintable(text));
        }
        // The real date stays on the device, in the page's draft and in the stored one.
        QCOMPARE(rig->wizard()->pendingPlan()->targetDate, QDate(2026, 6, 1));
        QCOMPARE(stored(wish.id)->targetDate, QDate(2026, 6, 1));

        // The preview plans to that same day: its end, the last phase and the last milestone, the summary's
        // day count; dates of another year say which.
        const PendingPlan pending = *rig->wizard()->pendingPlan();
        const QDate start = pending.startDate;
        // The service was told 10 May, yet the draft ends on 1 June: after the reply the plan is
        // fitted to the wish's own date.
        QCOMPARE(WishPlanWizardRules::draftEnd(pending.draft), QDate(2026, 6, 1));
        // Starts as a null QDate, which sorts before every valid one, so the first dated milestone
        // replaces it. Without any milestone it stays null and the comparison fails.
        QDate lastMilestone;
        for (const PlanDraftTask& task : pending.draft.tasks) {
            if (task.milestone && task.date)
                lastMilestone = std::max(lastMilestone, *task.date);
        }
        QCOMPARE(lastMilestone, QDate(2026, 6, 1));
        // The summary counts both the first and the last day, hence the one added. A start on 10
        // March gives 448 + 1 = 449 days.
        const QString days = QString::number(start.daysTo(QDate(2026, 6, 1)) + 1) + QStringLiteral(" 天");
        QVERIFY2(pending.draft.summary.startsWith(days), qPrintable(pending.draft.summary));
        WishPlanPreviewView* preview = rig->wizard()->previewView();
        QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("draftEnd"))->text(), QStringLiteral("到 2026年6月1日"));
        const QList<QLabel*> phaseDates = preview->findChildren<QLabel*>(QStringLiteral("phaseDates"));
        QVERIFY(!phaseDates.isEmpty());
        // The last phase ends in 2026, a year other than today's, and so its date is written with
        // the year. The first phase starts with a bare month.
        QVERIFY2(phaseDates.last()->text().endsWith(QStringLiteral("—2026年6月1日")), qPrintable(phaseDates.last()->text()));
        QVERIFY2(phaseDates.first()->text().startsWith(QString::number(start.month()) + u'月'),
                 qPrintable(phaseDates.first()->text()));
        QStringList details;
        for (const QLabel* detail : preview->findChildren<QLabel*>(QStringLiteral("taskDetail")))
            details.append(detail->text());
        // A milestone is shown as due before its day, again with the year because it is not the
        // current one.
        QVERIFY2(details.contains(QStringLiteral("2026年6月1日前（里程碑）")), qPrintable(details.join(u'|')));

        rig->press(rig->wizard()->previewView()->adoptButton());
        QVERIFY(rig->waitFor([&] { return rig->state->openPlanForWish(wish.id).has_value() && !rig->wizard(); }));
        const WishPlan plan = *rig->state->openPlanForWish(wish.id);
        // Adopting carries over the target, the end and the summary as the preview had them; the
        // earlier date sent to the service leaves no trace in the plan.
        QCOMPARE(plan.targetDate, QDate(2026, 6, 1));
        QCOMPARE(plan.endDate(), QDate(2026, 6, 1));
        QVERIFY(plan.summary.startsWith(days));
    }

    // A wish target exactly a week ahead: the age chip shows, is chosen and names that day.
    void ageDeadlineAWeekAhead()
    {
        // Turning 30 on 17 March 2025, seven days after today. This is the nearest target that is
        // still offered; the test with a target five days ahead gets no chip.
        rig->state->setLifeSettings(QDate(1995, 3, 17), 78);
        const LifeGoal wish = rig->addWish(QStringLiteral("三十岁前跑个半马"), LifeGoalCategory::health, 30);
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        WishPlanConditionsView* conditions = rig->wizard()->conditionsView();
        QVERIFY(conditions->deadlineChip(WizardDeadline::wishAge)->isVisibleTo(conditions));
        QVERIFY(conditions->deadlineChip(WizardDeadline::wishAge)->isChecked());
        QVERIFY(!conditions->passedWarning()->isVisibleTo(conditions));
        QCOMPARE(conditions->spanLine()->text(), QStringLiteral("到 2025年3月17日，还有 1 周，约 1 个周末"));
        QCOMPARE(rig->wizard()->_targetDate(), QDate(2025, 3, 17));
    }

    // The questions are told the time left to the birthday-free day, as the plan request is: 45 days before the
    // birthday that is one whole month (31 days, about 4 weeks), not the birthday's 6 weeks.
    void ageDeadlineTimeLeftIsCountedToTheSentDay()
    {
        // The 30th birthday falls on 24 April 2025. One whole month from today ends on 10 April,
        // and 31 / 7 rounds down to the 4 weeks expected.
        rig->state->setLifeSettings(QDate(1995, 4, 24), 78);
        const LifeGoal wish = rig->addWish(QStringLiteral("三十岁前跑个半马"), LifeGoalCategory::health, 30);
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        // The page still works with the birthday itself; only what is sent is counted to the
        // earlier day.
        QCOMPARE(rig->wizard()->_targetDate(), QDate(2025, 4, 24));
        rig->press(rig->wizard()->conditionsView()->nextButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->questionsView() != nullptr; }));
        QCOMPARE(rig->lastBody(QStringLiteral("/ai/wish-plan/questions")).value(u"timeLeft").toString(),
                 QStringLiteral("4 周"));
    }

    void conditionsFollowTheWishTarget()
    {
        // The wish's target lies 5 days ahead: no age chip, the warning, three months chosen.
        rig->state->setLifeSettings(QDate(1995, 3, 15), 78);
        const LifeGoal wish = rig->addWish(QStringLiteral("三十岁前跑个全马"), LifeGoalCategory::health, 30);
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        WishPlanConditionsView* conditions = rig->wizard()->conditionsView();
        QVERIFY(!conditions->deadlineChip(WizardDeadline::wishAge)->isVisibleTo(conditions));
        QVERIFY(conditions->passedWarning()->isVisibleTo(conditions));
        QVERIFY(conditions->deadlineChip(WizardDeadline::m3)->isChecked());
        QCOMPARE(conditions->deadlineChip(WizardDeadline::custom)->text(), QStringLiteral("自己定日子"));

        rig->press(conditions->deadlineChip(WizardDeadline::custom));
        DatePickerDialog* picker = openOverlay<DatePickerDialog>(rig->root.get());
        QVERIFY(picker);
        QCOMPARE(picker->helpText(), QStringLiteral("打算哪天之前做到"));
        // The picker allows days from a week ahead up to ten years ahead. It opens on 10 June, the
        // day the chosen three months lead to.
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2025, 3, 17));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2035, 3, 10));
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2025, 6, 10));
        picker->pick(QDate(2025, 8, 1));
        settle();
        // Once a date is picked, the chip shows it in place of its general wording.
        QCOMPARE(conditions->deadlineChip(WizardDeadline::custom)->text(), QStringLiteral("2025年8月1日"));
        QVERIFY(conditions->deadlineChip(WizardDeadline::custom)->isChecked());
        QCOMPARE(rig->wizard()->_targetDate(), QDate(2025, 8, 1));

        rig->press(conditions->deadlineChip(WizardDeadline::m6));
        // Choosing another deadline gives the chip its general wording back, but the picked date
        // is remembered: the picker opens on 1 August the next time.
        QCOMPARE(conditions->deadlineChip(WizardDeadline::custom)->text(), QStringLiteral("自己定日子"));
        QVERIFY(!conditions->deadlineChip(WizardDeadline::custom)->isChecked());
        rig->press(conditions->deadlineChip(WizardDeadline::custom));
        picker = openOverlay<DatePickerDialog>(rig->root.get());
        QVERIFY(picker);
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2025, 8, 1));
        picker->dismiss();
        settle();
        // Opening the picker changes nothing yet. Dismissed without a pick, it leaves the six
        // months chosen.
        QVERIFY(conditions->deadlineChip(WizardDeadline::m6)->isChecked());

        // Every slot off sends none; the hourglass stands at half with motion reduced.
        rig->press(conditions->slotChip(QStringLiteral("evening")));
        conditions->nextButton()->click();
        QVERIFY(rig->wizard()->workingView());
        // Nothing in this test turns motion down, so the check counts on it being reduced already.
        // The value is then a fixed 0.5 and no animation runs.
        QCOMPARE(rig->wizard()->workingView()->hourglass()->value(), 0.5);
        QVERIFY(!rig->wizard()->workingView()->hourglass()->isRunning());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->questionsView() != nullptr; }));
        rig->press(rig->wizard()->questionsView()->skipButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->previewView() != nullptr; }));
        // toArray() gives an empty array for a missing field as well, so the request may leave the
        // slots out or send an empty list.
        QVERIFY(rig->lastBody(QStringLiteral("/ai/wish-plan/generate")).value(u"preferredSlots").toArray().isEmpty());
    }

    // Follows one draft through leaving, coming back three days later and asking for a new plan,
    // and checks at each point that it is still stored.
    void leavingThePreviewKeepsTheDraftForLater()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("读完二十本书"));
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        rig->press(rig->wizard()->conditionsView()->nextButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->questionsView() != nullptr; }));
        // A chosen answer is not sent when the questions are skipped.
        rig->press(rig->wizard()->questionsView()->optionChip(0, 0));
        rig->press(rig->wizard()->questionsView()->skipButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->previewView() != nullptr; }));
        QVERIFY(rig->lastBody(QStringLiteral("/ai/wish-plan/generate")).value(u"answers").toArray().isEmpty());

        WishPlanWizardScreen* wizard = rig->wizard();
        // The "later" button and the close button both ask the same question before leaving a
        // fresh preview. The first time the test stays, the second time it goes.
        rig->press(wizard->previewView()->laterButton());
        QVERIFY(rig->dialog());
        QVERIFY(dialogText(rig->dialog()).contains(QStringLiteral("先不加入日程？")));
        rig->answer(QStringLiteral("再看看"));
        // The same screen as before the question, not one opened again.
        QCOMPARE(rig->wizard(), wizard);
        rig->press(wizard->closeButton());
        rig->answer(QStringLiteral("先不加"));
        QVERIFY(!rig->wizard());
        const std::optional<PendingPlan> kept = stored(wish.id);
        QVERIFY(kept);
        // A draft left on the day it was made has not been moved; the shift is worked out when it
        // is opened later.
        QCOMPARE(kept->shiftedDays, 0);

        // Three days later the draft is offered again, moved to start today.
        rig->clock.advanceDays(3);
        rig->start(wish);
        // The offer comes at once, without waiting for the service, since a stored draft needs no
        // new request to be shown.
        QVERIFY(rig->dialog());
        const QString offer = dialogText(rig->dialog());
        QVERIFY(offer.contains(QStringLiteral("上次排好的计划还在")));
        QVERIFY(offer.contains(QStringLiteral("3月10日为「读完二十本书」排的计划还没加入日程。接着看，还是重新规划？")));
        rig->answer(QStringLiteral("接着看"));
        QVERIFY(rig->wizard() && rig->wizard()->previewView());
        const QDate end = rig->wizard()->pendingPlan()->draft.phases.last().end;
        // Every date moves by the days that have passed, so the end moves by 3 too and the plan
        // keeps its length. The preview says so, with the new end.
        QCOMPARE(end, kept->draft.phases.last().end.addDays(3));
        QVERIFY(rig->wizard()->previewView()->texts().contains(
            QStringLiteral("这份草稿放了 3 天，日程整体顺延了 3 天，改成从今天开始，目标日期也顺延到 %1。")
                .arg(WishPlanWizardRules::fullDate(end))));
        // Opened on a kept draft, the page closes without asking.
        rig->press(rig->wizard()->closeButton());
        // Nothing can be lost here, since the user chose to open a draft that is already stored.
        QVERIFY(!rig->dialog());
        QVERIFY(!rig->wizard());

        // "重新规划" and leaving the conditions keeps the old draft.
        rig->start(wish);
        rig->answer(QStringLiteral("重新规划"));
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        rig->press(rig->wizard()->closeButton());
        QVERIFY(!rig->wizard());
        // The stored draft is the shifted one, so reopening it wrote the new dates back. Asking
        // for a new plan did not delete it, as no new draft was generated.
        QCOMPARE(stored(wish.id)->draft, kept->draft.shifted(3));
    }

    void threeRunningPlansAreTheLimit()
    {
        const LifeGoal fourth = rig->addWish(QStringLiteral("去冰岛看极光"), LifeGoalCategory::travel);
        // The preview is reached before the three plans exist. With three already running, the
        // wizard would not open at all, as the end of this test shows.
        reachPreview(fourth, true);
        WishPlanWizardScreen* wizard = rig->wizard();
        for (int i = 0; i < 3; ++i) {
            const LifeGoal wish = rig->addWish(QStringLiteral("心愿 %1").arg(i));
            // Adopted directly through the state. The end date, 9 May, is the one tinyDraft()
            // gives its phase.
            await(rig->state->adoptWishPlan({}, tinyDraft(QDate(2025, 3, 10)), {QStringLiteral("evening")},
                                           QDate(2025, 3, 10), QDate(2025, 5, 9), 120, wish));
        }
        QVERIFY(!rig->state->canRunAnotherPlan());
        rig->press(wizard->previewView()->adoptButton());
        QCOMPARE(rig->barText(), QStringLiteral("同时进行的计划已经有 3 个了，先暂停或结束一个"));
        QVERIFY(rig->barKind() == BarIconKind::warning);
        // The refusal leaves the page open with its draft, so the user can pause another plan and
        // try again.
        QCOMPARE(rig->wizard(), wizard);
        QVERIFY(!rig->state->openPlanForWish(fourth.id));

        // Every task removed: nothing to adopt.
        while (!wizard->pendingPlan()->draft.tasks.isEmpty())
            wizard->removeTask(0);
        rig->press(wizard->previewView()->adoptButton());
        // Three plans are still running, yet the empty draft is what gets reported: that check
        // comes before the limit.
        QCOMPARE(rig->barText(), QStringLiteral("计划里一件事都没有了，至少留一件"));

        rig->press(wizard->closeButton());
        rig->answer(QStringLiteral("先不加"));
        QVERIFY(!rig->wizard());
        rig->start(fourth);
        QVERIFY(rig->dialog());
        // The limit is told before the wizard opens, so nobody fills in conditions for a plan that
        // could not be added.
        QVERIFY(dialogText(rig->dialog()).contains(QStringLiteral("同时进行的计划有点多了")));
        rig->answer(QStringLiteral("知道了"));
        QVERIFY(!rig->wizard());
    }

    // Goes through four reasons for not opening the wizard: planning switched off, a failing
    // status call, no client and a wish already achieved. The first two need a reply and are
    // waited for, the others are decided at once.
    void planningClosedOrUnavailable()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("学游泳"), LifeGoalCategory::health);
        rig->fixture.service().settings().wishPlanEnabled = false;
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return !rig->barText().isEmpty(); }));
        QCOMPARE(rig->barText(), QStringLiteral("心愿计划暂未开放，敬请期待"));
        QVERIFY(!rig->wizard());
        // Any overlay counts here, so a progress dialog left standing after the reply would be
        // caught too.
        QVERIFY(!openOverlay<ModalOverlay>(rig->root.get()));

        // A failing status call: the error bar, no wizard, no progress dialog left.
        rig->fixture.service().settings().wishPlanEnabled = true;
        rig->fixture.service().injectFaults(QStringLiteral("/ai/wish-plan/status"), 1, InjectedFault::reply(500));
        rig->start(wish);
        // Waits for the kind of bar and not for its text, because the bar from the first part may
        // still be showing text.
        QVERIFY(rig->waitFor([&] { return rig->barKind() == BarIconKind::error; }));
        QCOMPARE(rig->barText(), QStringLiteral("服务暂时不可用，请稍后重试"));
        QVERIFY(!rig->wizard());
        QVERIFY(!openOverlay<ModalOverlay>(rig->root.get()));

        // No client at all: nothing is asked.
        setSharedWishPlanApi(nullptr);
        // The count is taken before starting, so an unchanged number afterwards proves that no
        // request went out.
        const int asked = rig->requestCount(QStringLiteral("/ai/wish-plan/status"));
        rig->start(wish);
        QCOMPARE(rig->barText(), QStringLiteral("心愿计划暂未开放，敬请期待"));
        QCOMPARE(rig->requestCount(QStringLiteral("/ai/wish-plan/status")), asked);
        QVERIFY(!rig->wizard());

        // An achieved wish does nothing.
        await(rig->state->toggleLifeGoalAchieved(wish.id));
        // The client is put back first; otherwise the missing client and not the achievement could
        // be what keeps the wizard shut.
        setSharedWishPlanApi(&rig->api);
        rig->start(*rig->state->lifeGoalById(wish.id));
        QVERIFY(!rig->wizard());
        QVERIFY(!rig->dialog());
    }

    void refusedWishClosesTheWizard()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("靠赌博发一笔财"), LifeGoalCategory::wealth);
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        rig->press(rig->wizard()->conditionsView()->nextButton());
        // The service turns this wish down when asked for questions, and the reason it gives is
        // shown in the dialog along with the page's own heading.
        QVERIFY(rig->waitFor([&] { return rig->dialog() != nullptr; }));
        const QString text = dialogText(rig->dialog());
        QVERIFY(text.contains(QStringLiteral("这个心愿没法排计划")));
        QVERIFY(text.contains(QStringLiteral("这个心愿涉及赌博，没法帮你排计划。")));
        // Behind the dialog the page has already left the working step. Answering then closes the
        // whole wizard, as changing the conditions would not help.
        QCOMPARE(rig->wizard()->step(), WishPlanWizardScreen::Step::conditions);
        rig->answer(QStringLiteral("知道了"));
        QVERIFY(!rig->wizard());
        QVERIFY(!stored(wish.id));
    }

    void generationErrorReturnsToItsStep()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("学会做饭"), LifeGoalCategory::family);
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        rig->press(rig->wizard()->conditionsView()->nextButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->questionsView() != nullptr; }));
        // The fault applies to one call, so the second try further down meets a working service.
        rig->fixture.service().injectFaults(QStringLiteral("/ai/wish-plan/generate"), 1, InjectedFault::reply(500));
        rig->press(rig->wizard()->questionsView()->generateButton());
        // The press has already put the wizard into the working step, so leaving that step means
        // the reply was handled.
        QVERIFY(rig->waitFor([&] { return rig->wizard()->step() != WishPlanWizardScreen::Step::working; }));
        QCOMPARE(rig->wizard()->step(), WishPlanWizardScreen::Step::questions);
        QVERIFY(rig->barKind() == BarIconKind::error);
        QCOMPARE(rig->barText(), QStringLiteral("服务暂时不可用，请稍后重试"));
        // A failed generation leaves no half-made draft behind.
        QVERIFY(!stored(wish.id));
        // Trying again from the same step works.
        rig->press(rig->wizard()->questionsView()->generateButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->previewView() != nullptr; }));
        rig->press(rig->wizard()->closeButton());
        // Leaving keeps the draft, and so the next start asks first and has to be answered with
        // "重新规划".
        rig->answer(QStringLiteral("先不加"));

        // A reply without questions starts generation at once; its failure goes back to the conditions.
        rig->start(wish);
        rig->answer(QStringLiteral("重新规划"));
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        // An empty question list is a valid reply, so the wizard goes straight on to generate. The
        // second fault waits for that request and answers with something that is not JSON.
        rig->fixture.service().injectFaults(QStringLiteral("/ai/wish-plan/questions"), 1,
                                            InjectedFault::reply(200, R"({"questions":[],"fallback":true})"));
        rig->fixture.service().injectFaults(QStringLiteral("/ai/wish-plan/generate"), 1,
                                            InjectedFault::nonJson(502));
        const int generated = rig->requestCount(QStringLiteral("/ai/wish-plan/generate"));
        rig->press(rig->wizard()->conditionsView()->nextButton());
        // Counting the requests makes sure that the wizard stopped because of the generate call
        // and not already after the questions.
        QVERIFY(rig->waitFor([&] { return rig->requestCount(QStringLiteral("/ai/wish-plan/generate")) > generated &&
                                          rig->wizard()->step() != WishPlanWizardScreen::Step::working; }));
        // No questions page was shown this time, so the conditions are the last step the user saw
        // and the one to return to.
        QCOMPARE(rig->wizard()->step(), WishPlanWizardScreen::Step::conditions);
        QCOMPARE(rig->barText(), QStringLiteral("服务器无响应（502）"));
    }

    void otherFailuresLeaveTheWizardUsable()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("练出腹肌"), LifeGoalCategory::health);
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        rig->press(rig->wizard()->conditionsView()->nextButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->questionsView() != nullptr; }));
        // The draft arrives but cannot be stored.
        rig->failing.failingKeys.insert(QStringLiteral("wish_plan_drafts_v1"));
        rig->press(rig->wizard()->questionsView()->generateButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->step() != WishPlanWizardScreen::Step::working; }));
        QCOMPARE(rig->wizard()->step(), WishPlanWizardScreen::Step::questions);
        QVERIFY(rig->barKind() == BarIconKind::error);
        // The close button, hidden during the work, has to be back, or the user would be stuck on
        // the page.
        QVERIFY(rig->wizard()->closeButton()->isVisibleTo(rig->wizard()));
        rig->failing.failingKeys.clear();
        rig->press(rig->wizard()->questionsView()->generateButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->previewView() != nullptr; }));

        // Adoption that cannot be saved returns to the preview with its buttons usable.
        rig->failing.failingKeys.insert(QStringLiteral("wish_plans_v1"));
        rig->press(rig->wizard()->previewView()->adoptButton());
        QVERIFY(rig->waitFor([&] { return !rig->wizard()->isAdopting(); }));
        QVERIFY(rig->barKind() == BarIconKind::error);
        QCOMPARE(rig->wizard()->step(), WishPlanWizardScreen::Step::preview);
        // Both buttons must be usable again after the failure, so the user can retry or leave.
        QVERIFY(rig->wizard()->previewView()->adoptButton()->isEnabled());
        QVERIFY(rig->wizard()->previewView()->laterButton()->isEnabled());
    }

    void aReplyAfterThePageClosedChangesNothing()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("写一本小说"), LifeGoalCategory::career);
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        rig->press(rig->wizard()->conditionsView()->nextButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->questionsView() != nullptr; }));
        // The reply is held back for 300 ms, which gives the test time to try to leave while the
        // wizard is working.
        rig->fixture.service().injectFaults(QStringLiteral("/ai/wish-plan/generate"), 1,
                                            InjectedFault::delayed(std::chrono::milliseconds(300)));
        rig->wizard()->questionsView()->generateButton()->click();
        // Leaving is refused while the service works; the page may still be taken away.
        rig->wizard()->closeButton()->click();
        // Escape must be refused like the close button, as it is another way out of the page.
        QTest::keyClick(rig->wizard(), Qt::Key_Escape);
        settle();
        QVERIFY(rig->wizard());
        // Popping the page from the navigation does not go through the wizard's own closing, so
        // its refusal does not apply.
        rig->nav()->pop();
        settle();
        QVERIFY(!rig->wizard());
        // Well beyond the 300 ms delay, so a late reply would have come by now. It must neither
        // touch the removed page nor store a draft.
        QTest::qWait(700);
        settle();
        QVERIFY(!stored(wish.id));
    }

    void hourglassRunsUnlessMotionIsReduced()
    {
        // Set explicitly, since the loop runs only when motion is not reduced and the rig may have
        // left it otherwise.
        motion::setReduceMotion(false);
        WishPlanHourglassLoop loop;
        QVERIFY(loop.isRunning());
        // The value starts at zero and moves with the event loop, so the check is retried for up
        // to two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(loop.value() > 0.0, 2000);
        // The sand never runs out: the mark's progress stays below 0.94.
        QVERIFY(*loop.mark()->progress() < 0.94 + 1e-9);
        // The mark shows 0.94 of the loop's value, so a full loop ends at 0.94. Both are read
        // without returning to the event loop, so they belong to the same moment.
        QCOMPARE(*loop.mark()->progress(), 0.94 * loop.value());
        motion::setReduceMotion(true);
        // A second loop is built after the setting changes, so this checks the state it starts in
        // and not how a running one reacts.
        WishPlanHourglassLoop still;
        QVERIFY(!still.isRunning());
        // A still hourglass stands at half, and 0.94 × 0.5 = 0.47.
        QCOMPARE(*still.mark()->progress(), 0.47);
    }

    void deletedWishEmptiesThePage()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("学日语"));
        reachPreview(wish, true);
        // Deleted through the state and not on the page, as another part of the app could do it.
        // The open wizard has to notice the change by itself.
        await(rig->state->deleteLifeGoal(wish.id));
        settle();
        QVERIFY(rig->wizard()->goneLabel());
        QCOMPARE(rig->wizard()->goneLabel()->text(), QStringLiteral("这个心愿已经不在了"));
        // The title goes back from that of the preview to the general one, as there is no longer a
        // plan to look at.
        QCOMPARE(rig->wizard()->titleLabel()->text(), QStringLiteral("帮我规划"));
        QVERIFY(!rig->wizard()->previewView());
        rig->press(rig->wizard()->closeButton());
        // With the wish gone there is no draft worth keeping, so closing asks nothing.
        QVERIFY(!rig->dialog());
        QVERIFY(!rig->wizard());
    }
};

// Registered with the same runner as the editor's tests; the moc output is included here for the
// Q_OBJECT class defined above.
PLINDO_TEST(TstWishPlanWizard)
#include "tst_wish_plan_wizard.moc"
