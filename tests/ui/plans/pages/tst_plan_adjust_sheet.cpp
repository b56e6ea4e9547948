/*
 * Drives the sheet that adjusts a wish plan, with the real app state and a local planning service
 * behind it. A test adopts a generated plan, moves the clock if it needs a later day, and only
 * then opens the sheet. An AI option sends a request, the sheet is busy until the reply is in, and
 * a diff dialog then offers the new plan to adopt or decline. Lightening, pausing and putting off
 * go without that dialog. Results are read back from the stored plan, its version and history, the
 * bar at the bottom and the requests the service recorded.
 */
#include "kit/controls/app_tag.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/date_picker_dialog.h"
#include "kit/sheets/form_dialog.h"
#include "plan_page_rig.h"
#include "plans/option_list_dialog.h"
#include "plans/plan_adjust_sheet.h"
#include "plans/wish_plan_wizard_rules.h"
#include "render_shot.h"
#include "sheet_fit.h"
#include "test_registry.h"

#include <QCalendarWidget>
#include <QJsonDocument>
#include <QPushButton>

namespace {

// Opens the sheet and finds it again through the overlay on screen, so the pointer returned is the
// one the user would see. It is null when no sheet came up. A review passed in is moved into the
// sheet; without one the sheet starts with no review from the caller.
PlanAdjustSheet* openSheet(PlanPageRig& rig, const QString& planId, std::optional<PlanReview> review = std::nullopt)
{
    (void)showPlanAdjustSheet(rig.root.get(), *rig.state, planId, std::move(review));
    settle();
    AppSheet* sheet = openOverlay<AppSheet>(rig.root.get());
    return sheet ? sheet->findChild<PlanAdjustSheet*>() : nullptr;
}

// Finished dialogs are skipped because a declined one can still hang in the widget tree when the
// next one opens. Without that check a second round could get the old dialog.
FormDialog* diffDialog(PlanPageRig& rig)
{
    for (FormDialog* dialog : rig.root->findChildren<FormDialog*>(QStringLiteral("planDiffDialog"))) {
        if (!dialog->isFinished())
            return dialog;
    }
    return nullptr;
}

// Collects the change lines the dialog shows, in the order of its child labels. Callers rely on
// the budget line coming first.
QStringList diffLines(FormDialog* dialog)
{
    QStringList out;
    for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("planDiffLine")))
        out << label->text();
    return out;
}

// Waits for the service's reply while the sheet is busy.
bool waitIdle(PlanAdjustSheet* sheet)
{
    // Runs the event loop until the sheet is idle, for ten seconds at most. On a timeout it
    // returns false, so callers have to check the result.
    return QTest::qWaitFor([sheet] { return !sheet->isBusy(); }, 10000);
}

// Nothing done for almost two weeks: the forced review proposes a lighter plan.
void fallBehind(PlanPageRig& rig)
{
    // Only the clock moves, to the evening of Sunday 23 March, the fourteenth day of a plan begun
    // on Monday 10 March. No task is marked done, which is what makes the review propose changes.
    rig.clock.set(FakeClock::at(2025, 3, 23, 21, 0));
}

// Born 1 June 1990, a "35 岁前" wish: its plan is kept to 1 June 2025 and adopted from a draft generated as the
// wizard asks for it, to the birthday-free day and carried to the birthday.
WishPlan adoptAgeDeadline(PlanPageRig& rig)
{
    // Has to come before the wish: the target date is worked out from the birth date and the age,
    // here 1 June 1990 plus 35 years, so 1 June 2025.
    rig.state->setLifeSettings(QDate(1990, 6, 1), 78);
    NewLifeGoalFields fields;
    fields.targetAge = 35;
    const LifeGoal wish = await(rig.state->addLifeGoal(LifeGoalCategory::learning, QStringLiteral("学会日语"), fields));
    const QDate birthday = *rig.state->lifeGoalTargetDate(wish);
    PlanGenerateRequest request;
    request.today = QDate(2025, 3, 10);
    request.startDate = request.today;
    // The service gets this earlier day instead of the birthday itself. Seen from 10 March it is
    // 10 May 2025.
    request.targetDate = WishPlanWizardRules::birthdayFreeTarget(request.today, birthday);
    request.weeklyBudgetMinutes = 150;
    request.preferredSlots = {QStringLiteral("evening")};
    const auto generated = waitOutcome(rig.api->generate(wish, request));
    if (!generated.value)
        qFatal("generation failed: %s", qPrintable(generated.error));
    // The draft ends on the birthday-free day, so it is stretched to the birthday on this side.
    // The plan is then adopted with the birthday as its target, not with the date that was sent.
    const PlanDraft draft = WishPlanWizardRules::reachingTarget(generated.value->draft, birthday);
    return await(rig.state->adoptWishPlan({}, draft, request.preferredSlots, draft.phases.first().start, birthday,
                                          request.weeklyBudgetMinutes, wish));
}

} // namespace

class TstPlanAdjustSheet : public QObject {
    Q_OBJECT
private slots:
    // Only budgets above the current one are offered. 250 minutes leaves out 3 hours (180) and
    // starts at 5 hours (300); 150 minutes still gets 3 hours; at 600 minutes, the 10 hours of the
    // largest choice, nothing is left.
    void budgetChoicesAboveTheCurrentOne()
    {
        QStringList labels;
        for (const ListOption& option : PlanAdjustSheet::budgetOptions(250))
            labels << option.label;
        QCOMPARE(labels, (QStringList{"每周 5 小时", "每周 7 小时", "每周 10 小时"}));
        QCOMPARE(PlanAdjustSheet::budgetOptions(150).first().label, QStringLiteral("每周 3 小时"));
        QVERIFY(PlanAdjustSheet::budgetOptions(600).isEmpty());
    }

    void placeholdersAndTheRetakenReview()
    {
        PlanPageRig rig;
        // An unknown plan id still opens a sheet, which then shows a text in place of the options.
        PlanAdjustSheet* sheet = openSheet(rig, QStringLiteral("gone"));
        QVERIFY(sheet);
        QCOMPARE(sheet->placeholderText(), QStringLiteral("这份计划已经不在了"));
        openOverlay<AppSheet>(rig.root.get())->dismiss();
        settle();

        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        // Taken while the plan still has its first version. Applying the later review's changes
        // raises the version, which makes this one out of date by the time it is handed to the
        // sheet.
        const PlanReview old = *rig.state->planReview(plan.id, true);
        // A newer version: the review handed over is replaced by a fresh one.
        fallBehind(rig);
        const std::optional<PlanReview> behind = rig.state->planReview(plan.id, true);
        await(rig.state->applyPlanChanges(plan.id, behind->changes, QStringLiteral("manual")));
        sheet = openSheet(rig, plan.id, old);
        QVERIFY(sheet->review());
        // Compares with the version stored now, so it fails if the sheet goes on showing the
        // review it was given.
        QCOMPARE(sheet->review()->snapshot.plan.version, rig.plan(plan.id).version);
        QCOMPARE(sheet->pauseButton()->text(), QStringLiteral("先暂停计划"));
        QCOMPARE(sheet->dismissButton()->text(), QStringLiteral("先不调"));
    }

    void lightenAsProposed()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        fallBehind(rig);
        const std::optional<PlanReview> review = rig.state->planReview(plan.id);
        // Makes sure there is something to lighten. The weekly flag also decides the wording of
        // the button checked below: "这周先这样" here, "先不调" for the review in the test above.
        QVERIFY(review && review->weekly && !review->changes.isEmpty());
        PlanAdjustSheet* sheet = openSheet(rig, plan.id, review);
        QCOMPARE(sheet->dismissButton()->text(), QStringLiteral("这周先这样"));
        QVERIFY(showsText(sheet, review->changes.first().line));
        sheet->lighterButton()->click();
        settle();
        QVERIFY(!openOverlay<AppSheet>(rig.root.get()));
        QCOMPARE(rig.barText(), QStringLiteral("计划调轻了一点"));
        const WishPlan lighter = rig.plan(plan.id);
        // Lightening is one change to the plan and raises the version by exactly one, with
        // "review" as its reason in the history.
        QCOMPARE(lighter.version, plan.version + 1);
        QCOMPARE(lighter.history.last().reason, QStringLiteral("review"));
        // Undo is recorded as a change of its own: the latest history entry then reads "undo".
        rig.pressBarAction();
        settle();
        QCOMPARE(rig.plan(plan.id).history.last().reason, QStringLiteral("undo"));
    }

    void aReplanPreviewedThenDeclinedThenAdopted()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        PlanAdjustSheet* sheet = openSheet(rig, plan.id);
        QVERIFY(sheet && sheet->optionButton(PlanAdjustMode::more));

        // Both rounds use the same sheet. The first declines and the second adopts, which proves
        // that declining leaves the sheet open and ready for another request.
        for (bool adopt : {false, true}) {
            sheet->optionButton(PlanAdjustMode::more)->click();
            settle();
            QVERIFY(showsText(rig.root.get(), QStringLiteral("每周多投入一些（现在 150 分钟）")));
            SheetListRow* fiveHours = listRow(rig.root.get(), QStringLiteral("每周 5 小时"));
            QVERIFY(fiveHours);
            fiveHours->click();
            settle();
            QVERIFY(waitIdle(sheet));
            FormDialog* dialog = diffDialog(rig);
            QVERIFY(dialog);
            // The row picked says 5 hours, while the plan counts in minutes: 5 times 60 is 300.
            QCOMPARE(diffLines(dialog).first(), QStringLiteral("· 每周投入改为 300 分钟"));
            QCOMPARE(dialog->findChild<AppTag*>()->label(), QStringLiteral("AI 生成，仅供参考"));
            buttonText(dialog, adopt ? QStringLiteral("采纳") : QStringLiteral("不改了"))->click();
            settle();
            if (!adopt) {
                // Compares the whole plan, so a declined proposal may not leave even a new version
                // or history entry behind.
                QCOMPARE(rig.plan(plan.id), plan);
                QVERIFY(openOverlay<AppSheet>(rig.root.get()));
                QVERIFY(!sheet->isBusy());
            }
        }
        // Adopting may take longer than one settle(), so the closing of the sheet is waited for
        // before the plan is read.
        QTRY_VERIFY(!openOverlay<AppSheet>(rig.root.get()));
        const WishPlan adopted = rig.plan(plan.id);
        QCOMPARE(adopted.weeklyBudgetMinutes, 300);
        // Two proposals were fetched but only one was adopted, so the version has risen by one and
        // not by two.
        QCOMPARE(adopted.version, plan.version + 1);
        QCOMPARE(adopted.history.last().reason, QStringLiteral("manual"));
        QCOMPARE(rig.barText(), QStringLiteral("计划已经按新的安排调整"));
    }

    // An age deadline's plan is adjusted without its birthday: the service is told the birthday-free day in
    // every date of the request, and the adjusted plan still ends on the birthday.
    void anAgeDeadlinePlanIsAdjustedWithoutTheBirthday()
    {
        PlanPageRig rig;
        const WishPlan plan = adoptAgeDeadline(rig);
        // Fixes the starting point: the stored plan does run to the birthday, so the earlier date
        // in the request can only come from the sheet's own conversion.
        QCOMPARE(plan.targetDate, QDate(2025, 6, 1));
        QCOMPARE(plan.endDate(), QDate(2025, 6, 1));
        PlanAdjustSheet* sheet = openSheet(rig, plan.id);
        QVERIFY(sheet);
        sheet->optionButton(PlanAdjustMode::more)->click();
        settle();
        SheetListRow* fiveHours = listRow(rig.root.get(), QStringLiteral("每周 5 小时"));
        QVERIFY(fiveHours);
        fiveHours->click();
        settle();
        QVERIFY(waitIdle(sheet));

        // The request is read as the service received it. Exactly one is expected, so a silent
        // second attempt would fail here.
        const auto sent = rig.service.service().requests(QStringLiteral("/ai/wish-plan/adjust"));
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(sent.last().body).object();
        QCOMPARE(body.value(u"targetDate").toString(), QStringLiteral("2025-05-10"));
        // The whole body is searched as text, which also covers dates nested in phases or tasks
        // that a check of single fields would miss. "06-01" matches the birthday in any year.
        const QString text = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
        QVERIFY2(!text.contains(QStringLiteral("06-01")) && !text.contains(QStringLiteral("1990")), qPrintable(text));

        FormDialog* dialog = diffDialog(rig);
        QVERIFY(dialog);
        const QStringList lines = diffLines(dialog);
        QCOMPARE(lines.first(), QStringLiteral("· 每周投入改为 300 分钟"));
        // The request named 10 May while the plan is kept to 1 June. That difference is internal
        // and must not appear to the user as a change of the target date.
        QVERIFY2(!lines.join(u'|').contains(QStringLiteral("目标日期")), qPrintable(lines.join(u'|')));
        buttonText(dialog, QStringLiteral("采纳"))->click();
        QTRY_VERIFY(!openOverlay<AppSheet>(rig.root.get()));
        const WishPlan adjusted = rig.plan(plan.id);
        QCOMPARE(adjusted.weeklyBudgetMinutes, 300);
        QCOMPARE(adjusted.targetDate, QDate(2025, 6, 1));
        QCOMPARE(adjusted.endDate(), QDate(2025, 6, 1));
        QString lastMilestone;
        // Dates in ISO form sort as text in the order of the calendar, so the largest string is
        // the last milestone. It must fall on the birthday and not stay on the day the service was
        // told.
        for (const QJsonValue& task : rig.state->planTaskSpecs(plan.id)) {
            if (task.toObject().value(u"milestone").toBool())
                lastMilestone = std::max(lastMilestone, task.toObject().value(u"date").toString());
        }
        QCOMPARE(lastMilestone, QStringLiteral("2025-06-01"));
    }

    // 延后 on an age deadline's plan offers days counted from the birthday-free day (10 May seen from 10 March)
    // and sends the one picked: no day a fixed distance from the birthday reaches the service.
    void extendingAnAgeDeadlinePlanCountsFromTheBirthdayFreeDay()
    {
        PlanPageRig rig;
        const WishPlan plan = adoptAgeDeadline(rig);
        PlanAdjustSheet* sheet = openSheet(rig, plan.id);
        QVERIFY(sheet);
        sheet->optionButton(PlanAdjustMode::extend)->click();
        settle();
        auto* picker = openOverlay<DatePickerDialog>(rig.root.get());
        QVERIFY(picker);
        // The earliest day is a week after 10 May, and the one selected at first is four weeks
        // after it: 17 May and 7 June. Counted from the birthday they would have been 8 June and
        // 29 June, which is why "06-29" is looked for in the request below.
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2025, 5, 17));
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2025, 6, 7));
        picker->pick(picker->calendar()->selectedDate());
        settle();
        QVERIFY(waitIdle(sheet));

        const auto sent = rig.service.service().requests(QStringLiteral("/ai/wish-plan/adjust"));
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(sent.last().body).object();
        QCOMPARE(body.value(u"newTargetDate").toString(), QStringLiteral("2025-06-07"));
        const QString text = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
        QVERIFY2(!text.contains(QStringLiteral("06-01")) && !text.contains(QStringLiteral("06-29")), qPrintable(text));
    }

    // The target of 20 April is already past on 1 May, so the days count from today: 8 May is a
    // week on, 29 May four weeks, and the last day allowed is ten years on. Counting from the
    // target would have offered 27 April, a day already gone.
    void extendPicksFromTheLaterOfTodayAndTheTarget()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"), QDate(2025, 4, 20));
        rig.clock.set(FakeClock::at(2025, 5, 1, 10, 0)); // the target has passed
        PlanAdjustSheet* sheet = openSheet(rig, plan.id);
        sheet->optionButton(PlanAdjustMode::extend)->click();
        settle();
        auto* picker = openOverlay<DatePickerDialog>(rig.root.get());
        QVERIFY(picker);
        QCOMPARE(picker->helpText(), QStringLiteral("把目标延后到哪天"));
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2025, 5, 8));
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2025, 5, 29));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2035, 5, 1));
        // Closing the picker without a choice counts as backing out: the sheet must be idle again
        // and the plan unchanged.
        picker->dismiss();
        settle();
        QVERIFY(!sheet->isBusy());
        QCOMPARE(rig.plan(plan.id), plan);
    }

    void aFailingRequestLeavesTheSheetUsable()
    {
        // The plan has to be adopted before the token is spoiled, as generating the draft needs a
        // valid one. The API client reads the token through a callback, so the new value counts
        // from the next request on, without building a new client.
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        rig.token = QStringLiteral("not-a-token"); // refused, and the refresh gives up
        PlanAdjustSheet* sheet = openSheet(rig, plan.id);
        sheet->optionButton(PlanAdjustMode::replan)->click();
        settle();
        QVERIFY(waitIdle(sheet));
        QTRY_VERIFY(rig.bar());
        // Only requires that some message is shown, leaving its wording open.
        QVERIFY(!rig.barText().isEmpty());
        QVERIFY(openOverlay<AppSheet>(rig.root.get()));
        QVERIFY(sheet->optionButton(PlanAdjustMode::replan));
        QCOMPARE(rig.plan(plan.id), plan);

        // With the service down the same: back to the options, nothing changed.
        rig.token = rig.account.token;
        // The valid token is back in place first, so this failure comes from the stopped service
        // and not from a refused login.
        rig.service.stop();
        sheet->optionButton(PlanAdjustMode::smaller)->click();
        settle();
        QVERIFY(waitIdle(sheet));
        QVERIFY(sheet->optionButton(PlanAdjustMode::smaller));
        QCOMPARE(rig.plan(plan.id), plan);
    }

    // Putting off closes the sheet and stores a date on the plan until which the review rests. The
    // sheet can still be opened by hand after that, and it has to be opened anew here because the
    // first one is gone.
    void pauseAndPutOff()
    {
        PlanPageRig rig;
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        PlanAdjustSheet* sheet = openSheet(rig, plan.id);
        sheet->dismissButton()->click();
        settle();
        QVERIFY(!openOverlay<AppSheet>(rig.root.get()));
        QVERIFY(rig.plan(plan.id).reviewSnoozedUntil);
        sheet = openSheet(rig, plan.id);
        sheet->pauseButton()->click();
        settle();
        QCOMPARE(rig.plan(plan.id).status, WishPlanStatus::paused);
        QCOMPARE(rig.barText(), QStringLiteral("计划已暂停，计划里的事先不出现、不提醒。想继续时在计划里点「恢复」"));
    }
    // A weekly review with its lighter plan and the AI options in a low window: the sheet stays inside the
    // window, "就这么调" and the ways out ("先暂停计划", "这周先这样") show whole without scrolling, and
    // "这周先这样" puts the review off.
    void actionsShowInASmallWindow_data()
    {
        // Fills the table for the test of the same name without "_data". It has to supply the
        // "size" column that the test fetches.
        addWindowSizeRows();
    }
    void actionsShowInASmallWindow()
    {
        QFETCH(QSize, size);
        PlanPageRig rig;
        // Resized before the sheet opens, so the sheet is laid out for the small window from the
        // start.
        rig.root->resize(size);
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语"));
        fallBehind(rig);
        const std::optional<PlanReview> review = rig.state->planReview(plan.id);
        QVERIFY(review && review->weekly && !review->changes.isEmpty());
        PlanAdjustSheet* sheet = openSheet(rig, plan.id, review);
        QVERIFY(sheet);

        AppSheet* appSheet = openOverlay<AppSheet>(rig.root.get());
        // The casts give the three buttons one common type, which a braced list in a range-for
        // needs.
        for (QWidget* button : {static_cast<QWidget*>(sheet->lighterButton()),
                                static_cast<QWidget*>(sheet->pauseButton()),
                                static_cast<QWidget*>(sheet->dismissButton())}) {
            // The helper returns a description of what is wrong with the button's place, empty
            // when it fits. Passing it to QVERIFY2 puts that text into the failure message.
            const QString fault = sheetActionFault(rig.root.get(), appSheet, button);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        const QStringList covered = renderShot::coveredControls(appSheet->panel());
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u", ")));
        // Keeps a picture for each size under its own name, so one row does not overwrite another:
        // 400 by 600 would give "plan-adjust-400x600".
        renderShot::save(rig.root.get(), QStringLiteral("plan-adjust-%1x%2").arg(size.width()).arg(size.height()));

        // Sends mouse events to the middle of the button instead of calling click(), and then
        // checks that the review was really put off.
        QTest::mouseClick(sheet->dismissButton(), Qt::LeftButton);
        settle();
        QVERIFY(!openOverlay<AppSheet>(rig.root.get()));
        QVERIFY(rig.plan(plan.id).reviewSnoozedUntil);
    }
};

// The class has Q_OBJECT inside a .cpp, so the moc output is included below it, where the full
// class is already known.
PLINDO_TEST(TstPlanAdjustSheet)
#include "tst_plan_adjust_sheet.moc"
