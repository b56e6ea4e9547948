/*
 * Checks the date arithmetic, display texts and draft changes behind a planning wizard. A chosen
 * deadline becomes a target date, that date may be pulled back before it is sent, and the returned
 * draft is measured, stretched to the real target and adopted, so the later tests lean on rules
 * pinned by the earlier ones. Today is passed in as a fixed date, so no result depends on the day
 * the tests run. Qt Test calls each private slot by name and runs a slot once per row when a
 * matching _data slot exists, so the two names must stay in step.
 */
#include "plans/wish_plan_wizard_rules.h"
#include "test_registry.h"

#include <QTest>

using namespace WishPlanWizardRules;

namespace {

PlanPhase phaseWishPlanWizardRules(int index, QDate start, QDate end)
{
    return PlanPhase{index, QStringLiteral("阶段"), QString(), start, end};
}

// The key is built from the phase index alone, so two routines made for the same phase would share
// a key. Weekly load is minutes times the number of weekdays, which is what the peak figures below
// rest on.
PlanDraftTask routineWishPlanWizardRules(int phaseIndex, int minutes, QList<int> weekdays)
{
    PlanDraftTask task;
    task.key = QStringLiteral("r%1").arg(phaseIndex);
    task.kind = PlanTaskKind::routine;
    task.phase = phaseIndex;
    task.title = QStringLiteral("练琴");
    task.minutes = minutes;
    task.recurrence = RecurrenceType::weekly;
    task.weekdays = std::move(weekdays);
    return task;
}

} // namespace

class TstWishPlanWizardRules : public QObject {
    Q_OBJECT
private slots:
    // When the target month lacks the day, the surplus days run on into the following month
    // instead of stopping at its last day. 30 November plus 3 months is day 30 of February: with
    // 28 days that is 2 over, so 2 March, and with 29 days 1 over, so 1 March.
    void monthsCarryIntoTheNextMonth_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("expected");
        QTest::addRow("30 Nov + 3, common February") << QDate(2025, 11, 30) << 3 << QDate(2026, 3, 2);
        QTest::addRow("30 Nov + 3, leap February") << QDate(2023, 11, 30) << 3 << QDate(2024, 3, 1);
        QTest::addRow("31 Aug + 1 (30-day September)") << QDate(2025, 8, 31) << 1 << QDate(2025, 10, 1);
        QTest::addRow("plain day") << QDate(2025, 3, 10) << 6 << QDate(2025, 9, 10);
        QTest::addRow("over the year") << QDate(2025, 3, 10) << 36 << QDate(2028, 3, 10);
    }
    void monthsCarryIntoTheNextMonth()
    {
        QFETCH(QDate, from);
        QFETCH(int, months);
        QFETCH(QDate, expected);
        QCOMPARE(addMonthsCarrying(from, months), expected);
    }

    // The unit changes at 60 days, not at two calendar months: 1 January to 1 March is two
    // calendar months but 59 days, and still reads as 59 / 7 = 8 whole weeks. From there whole
    // calendar months count, so 729 days that stop one day short of two years give 23 months,
    // shown as 1 year 11 months.
    void spanTexts_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("expected");
        QTest::addRow("59 days") << QDate(2025, 1, 1) << QDate(2025, 3, 1) << QStringLiteral("8 周");
        QTest::addRow("7 days") << QDate(2025, 3, 10) << QDate(2025, 3, 17) << QStringLiteral("1 周");
        QTest::addRow("60 days") << QDate(2025, 1, 15) << QDate(2025, 3, 16) << QStringLiteral("2 个月");
        QTest::addRow("a day short of two years") << QDate(2025, 1, 15) << QDate(2027, 1, 14)
                                                 << QStringLiteral("1 年 11 个月");
        QTest::addRow("one year") << QDate(2025, 1, 15) << QDate(2026, 1, 15) << QStringLiteral("1 年");
    }
    void spanTexts()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, expected);
        QCOMPARE(spanText(from, to), expected);
    }

    void deadlinesGiveTheirTargets()
    {
        // The 30th of November makes a three-month target land on 2 March, a date that clamping to
        // the end of February could not give, so the fallback is easy to recognise below.
        const QDate today(2025, 11, 30);
        const std::optional<QDate> wishTarget = QDate(2027, 6, 1);
        // The age deadline is the wish's own date; what is sent for it is the 18 whole months that fit.
        QCOMPARE(targetDate(WizardDeadline::wishAge, today, wishTarget, std::nullopt), QDate(2027, 6, 1));
        QCOMPARE(sentTargetDate(WizardDeadline::wishAge, today, wishTarget, std::nullopt), QDate(2027, 5, 30));
        // Without a wish date the age deadline falls back to three months from today, and so does
        // a custom deadline that has no date yet.
        QCOMPARE(targetDate(WizardDeadline::wishAge, today, std::nullopt, std::nullopt), QDate(2026, 3, 2));
        QCOMPARE(targetDate(WizardDeadline::m6, today, wishTarget, std::nullopt), QDate(2026, 5, 30));
        QCOMPARE(targetDate(WizardDeadline::y1, today, wishTarget, std::nullopt), QDate(2026, 11, 30));
        QCOMPARE(targetDate(WizardDeadline::custom, today, wishTarget, std::nullopt), QDate(2026, 3, 2));
        QCOMPARE(targetDate(WizardDeadline::custom, today, wishTarget, QDate(2026, 1, 9)), QDate(2026, 1, 9));
        // Every other deadline is sent as it is.
        for (WizardDeadline deadline :
             {WizardDeadline::m3, WizardDeadline::m6, WizardDeadline::y1, WizardDeadline::y3, WizardDeadline::custom})
            QCOMPARE(sentTargetDate(deadline, today, wishTarget, QDate(2026, 1, 9)),
                     targetDate(deadline, today, wishTarget, QDate(2026, 1, 9)));
        QCOMPARE(sentTargetDate(WizardDeadline::wishAge, today, std::nullopt, std::nullopt), QDate(2026, 3, 2));
        // The custom chip names its date only while it is the chosen deadline.
        QCOMPARE(deadlineLabel(WizardDeadline::custom, 40, QDate(2026, 1, 9), true), QStringLiteral("2026年1月9日"));
        QCOMPARE(deadlineLabel(WizardDeadline::custom, 40, QDate(2026, 1, 9), false), QStringLiteral("自己定日子"));
        QCOMPARE(deadlineLabel(WizardDeadline::wishAge, 40, std::nullopt, false), QStringLiteral("40 岁前"));
    }

    // The sent date is the last whole month from today that does not pass the wish date, or the
    // last whole week when no month fits. From 10 March 2025 to 1 June 2026, 14 months reach 10
    // May and a 15th would reach 10 June, so 10 May is sent.
    void ageDeadlineKeepsTheBirthdayOut_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("wishTarget");
        QTest::addColumn<QDate>("sent");
        QTest::addRow("months fit") << QDate(2025, 3, 10) << QDate(2026, 6, 1) << QDate(2026, 5, 10);
        QTest::addRow("birthday on today's day of month") << QDate(2025, 3, 10) << QDate(2026, 6, 10)
                                                          << QDate(2026, 6, 10);
        // One month from 31 January carries to 3 March, which is past 2 March, so weeks are used:
        // 30 days hold 4 weeks, and 28 days on is 28 February. In the next row the target is 5
        // March, so the carried 3 March fits.
        QTest::addRow("day a month lacks") << QDate(2025, 1, 31) << QDate(2025, 3, 2) << QDate(2025, 2, 28);
        QTest::addRow("carried past the month") << QDate(2025, 1, 31) << QDate(2025, 3, 5) << QDate(2025, 3, 3);
        QTest::addRow("under a month: weeks") << QDate(2025, 3, 10) << QDate(2025, 4, 2) << QDate(2025, 3, 31);
        QTest::addRow("one week") << QDate(2025, 3, 10) << QDate(2025, 3, 17) << QDate(2025, 3, 17);
    }
    void ageDeadlineKeepsTheBirthdayOut()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, wishTarget);
        QFETCH(QDate, sent);
        QCOMPARE(birthdayFreeTarget(today, wishTarget), sent);
        QCOMPARE(sentTargetDate(WizardDeadline::wishAge, today, wishTarget, std::nullopt), sent);
        QCOMPARE(targetDate(WizardDeadline::wishAge, today, wishTarget, std::nullopt), wishTarget);
        // These bounds must hold for every row: the sent date may equal the wish date but not pass
        // it, and it stays at least the week away that a usable target needs.
        QVERIFY(sent <= wishTarget);
        QVERIFY(today.daysTo(sent) >= 7);
    }

    // Seven days ahead is accepted, while five days, a past date and no date at all are turned
    // down.
    void wishTargetNeedsAWeek()
    {
        const QDate today(2025, 3, 10);
        QVERIFY(!targetUsable(today.addDays(5), today));
        QVERIFY(!targetUsable(today.addDays(-30), today));
        QVERIFY(!targetUsable(std::nullopt, today));
        QVERIFY(targetUsable(today.addDays(7), today));
        QCOMPARE(spanLine(today, today.addDays(7)), QStringLiteral("到 2025年3月17日，还有 1 周，约 1 个周末"));
    }

    // The order comes from a fixed list and not from the order of choosing, so the same choice
    // goes out the same way each time.
    void slotsGoOutInFixedOrder()
    {
        QCOMPARE(orderedSlots({QStringLiteral("weekend"), QStringLiteral("evening"), QStringLiteral("morning")}),
                 (QStringList{QStringLiteral("morning"), QStringLiteral("evening"), QStringLiteral("weekend")}));
        QVERIFY(orderedSlots({}).isEmpty());
    }

    void typedAnswerWinsWhenNotBlank()
    {
        // The third question has neither a chosen nor a typed answer and must be left out of the
        // result. The last two share one id, so the single chosen entry under that id answers
        // both.
        const QList<PlanQuestion> questions{
            {QStringLiteral("1"), QStringLiteral("基础？"), {QStringLiteral("零基础"), QStringLiteral("学过")}},
            {QStringLiteral("2"), QStringLiteral("乐器？"), {QStringLiteral("有"), QStringLiteral("没有")}},
            {QStringLiteral("3"), QStringLiteral("目标？"), {QStringLiteral("弹唱"), QStringLiteral("独奏")}},
            {QString(), QStringLiteral("甲？"), {QStringLiteral("a"), QStringLiteral("b")}},
            {QString(), QStringLiteral("乙？"), {QStringLiteral("a"), QStringLiteral("b")}}};
        const QHash<QString, QString> chosen{{QStringLiteral("1"), QStringLiteral("零基础")},
                                             {QStringLiteral("2"), QStringLiteral("有")},
                                             {QString(), QStringLiteral("b")}};
        // Typed text is trimmed before it is compared with nothing: the first entry loses its
        // outer spaces and beats the chosen option, the second is blank after trimming and lets
        // the chosen option stand.
        const QHash<QString, QString> typed{{QStringLiteral("1"), QStringLiteral("  学过半年  ")},
                                            {QStringLiteral("2"), QStringLiteral("   ")}};
        const QList<PlanAnswer> expected{{QStringLiteral("基础？"), QStringLiteral("学过半年")},
                                         {QStringLiteral("乐器？"), QStringLiteral("有")},
                                         {QStringLiteral("甲？"), QStringLiteral("b")},
                                         {QStringLiteral("乙？"), QStringLiteral("b")}};
        QCOMPARE(answers(questions, chosen, typed), expected);
    }

    void previewFigures()
    {
        PlanDraft draft;
        // The later phase is listed first on purpose. The day count must run from the earliest
        // start to the latest end whatever the order, while draftStart and draftEnd take the first
        // and last list entries as they stand.
        draft.phases = {phaseWishPlanWizardRules(1, QDate(2025, 5, 1), QDate(2025, 9, 21)), phaseWishPlanWizardRules(0, QDate(2025, 3, 10), QDate(2025, 4, 30))};
        draft.tasks = {routineWishPlanWizardRules(0, 90, {1, 3, 5, 6, 7}), routineWishPlanWizardRules(1, 30, {1})};
        // 10 March to 21 September, both counted: 196 days, about 7 months.
        QCOMPARE(spanDays(draft), 196);
        QVERIFY(longSpanLine(draft).startsWith(QStringLiteral("计划跨了约 7 个月：")));
        QCOMPARE(draftEnd(draft), QDate(2025, 4, 30)); // the draft's order, not the index
        QCOMPARE(draftStart(draft), QDate(2025, 5, 1));
        draft.phases = {phaseWishPlanWizardRules(0, QDate(2025, 3, 10), QDate(2025, 9, 5))};
        // Ending 16 days earlier gives 196 - 16 = 180 days, which is still not long enough for the
        // long-span line to appear.
        QCOMPARE(spanDays(draft), 180);
        QVERIFY(longSpanLine(draft).isEmpty());

        // Phase 0 holds 90 minutes on 5 weekdays, so its week is 450 minutes against 30 for the
        // other routine. That is over a budget of 420 but not over 450, because an equal budget
        // counts as kept.
        const PeakLine over = peakLine(draft, 420);
        QCOMPARE(over.head + over.tail, QStringLiteral("最忙的阶段每周约 450 分钟，超过了你说的每周 420 分钟"));
        QVERIFY(over.over);
        const PeakLine within = peakLine(draft, 450);
        QCOMPARE(within.tail, QStringLiteral("（你说每周能挤出 450 分钟）"));
        QVERIFY(!within.over);
    }

    void adoptionTargetIsTheLaterOfTargetAndDraftEnd()
    {
        PendingPlan pending;
        pending.draft.phases = {phaseWishPlanWizardRules(0, QDate(2025, 3, 10), QDate(2025, 6, 30))};
        pending.targetDate = QDate(2025, 6, 10);
        QCOMPARE(adoptTarget(pending), QDate(2025, 6, 30));
        pending.targetDate = QDate(2025, 7, 10);
        QCOMPARE(adoptTarget(pending), QDate(2025, 7, 10));
    }

    // The age deadline's draft is made to a date before the birthday: carried to the birthday, its last phase,
    // what fell due at that phase's end and the summary's day count follow; what lies before stays.
    void draftIsCarriedToThePlansOwnTarget()
    {
        PlanDraft draft;
        // The leading number must equal spanDays(draft), here 1462 with both end days counted,
        // since it is this count that is rewritten when the draft is stretched.
        draft.summary = QStringLiteral("1462 天分 2 个阶段实现「学日语」：每周最多约 120 分钟，安排在晚上。");
        draft.phases = {phaseWishPlanWizardRules(0, QDate(2026, 12, 17), QDate(2028, 12, 16)),
                        phaseWishPlanWizardRules(1, QDate(2028, 12, 17), QDate(2030, 12, 17))};
        PlanDraftTask halfway;
        halfway.phase = 0;
        halfway.milestone = true;
        halfway.date = QDate(2028, 12, 16);
        PlanDraftTask last = halfway;
        last.phase = 1;
        last.date = QDate(2030, 12, 17);
        draft.tasks = {halfway, routineWishPlanWizardRules(1, 30, {1}), last};
        QCOMPARE(spanDays(draft), 1462);

        // Moving the end from 17 December 2030 to 15 January 2031 adds 29 days, so 1462 becomes
        // 1491. The milestone on the old end date moves along, while the one closing the first
        // phase and the undated routine stay as they were.
        const PlanDraft reached = reachingTarget(draft, QDate(2031, 1, 15));
        QCOMPARE(reached.phases.first(), draft.phases.first());
        QCOMPARE(reached.phases.last().start, QDate(2028, 12, 17));
        QCOMPARE(reached.phases.last().end, QDate(2031, 1, 15));
        QCOMPARE(draftEnd(reached), QDate(2031, 1, 15));
        QCOMPARE(reached.tasks.at(0).date, std::optional(QDate(2028, 12, 16)));
        QCOMPARE(reached.tasks.at(1), draft.tasks.at(1));
        QCOMPARE(reached.tasks.at(2).date, std::optional(QDate(2031, 1, 15)));
        QCOMPARE(spanDays(reached), 1491);
        QCOMPARE(reached.summary, QStringLiteral("1491 天分 2 个阶段实现「学日语」：每周最多约 120 分钟，安排在晚上。"));

        // A draft that already reaches the date is kept; a summary in words of its own keeps them.
        QCOMPARE(reachingTarget(draft, QDate(2030, 12, 17)), draft);
        QCOMPARE(reachingTarget(draft, QDate(2029, 6, 1)), draft);
        draft.summary = QStringLiteral("先打基础，再练会话。");
        QCOMPARE(reachingTarget(draft, QDate(2031, 1, 15)).summary, draft.summary);
    }

    void newTasksAsTheWizardMakesThem()
    {
        // The key is the letter u followed by the number in base 36: 36 is written 10, and 35 is
        // written z. The second number does not fit in 32 bits, so the parameter has to be a
        // 64-bit type.
        QCOMPARE(newTaskKey(36), QStringLiteral("u10"));
        QCOMPARE(newTaskKey(1741568400000000), QStringLiteral("u") + QString::number(1741568400000000LL, 36));
        const PlanPhase wednesday = phaseWishPlanWizardRules(2, QDate(2025, 3, 12), QDate(2025, 4, 30));
        const PlanDraftTask routineTask = newDraftTask(PlanTaskKind::routine, wednesday, 35);
        QCOMPARE(routineTask.key, QStringLiteral("uz"));
        QCOMPARE(routineTask.phase, 2);
        QCOMPARE(routineTask.minutes, 20);
        // 12 March 2025 is a Wednesday, day 3 in Qt's count from Monday, so a new routine repeats
        // on the weekday its phase starts. A new item instead gets the phase start as its date.
        QCOMPARE(routineTask.weekdays, QList<int>{3});
        QCOMPARE(routineTask.time, QTime(20, 0));
        QVERIFY(!routineTask.date);
        const PlanDraftTask itemTask = newDraftTask(PlanTaskKind::item, wednesday, 35);
        QCOMPARE(itemTask.date, std::optional<QDate>(QDate(2025, 3, 12)));
        QVERIFY(!itemTask.milestone);
    }
};

// The moc include has to follow the class, because Q_OBJECT is used in a source file and the
// generated code needs the full class definition.
PLINDO_TEST(TstWishPlanWizardRules)
#include "tst_wish_plan_wizard_rules.moc"
