/*
 * Checks that a plan ending on a birthday goes out with another day in its place, and that the
 * reply is moved back afterwards. sentTarget picks the day to send, sentAdjust rewrites plan and
 * request to it, and reachingPlanTarget carries the reply back to the plan's own day. The last two
 * must be given the same sent day, since the way back recognises the dates to move by it. When the
 * sent day equals the plan's target, both leave their input as it is.
 */
#include "plans/birthday_free_request.h"
#include "plans/wish_plan_wizard_rules.h"
#include "test_registry.h"
#include "utils/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace BirthdayFreeRequest;

namespace {

// Born 15 January 1996, "35 岁前": the plan is kept to 15 January 2031; seen from 17 December 2026 the
// birthday-free date is 17 December 2030.
const QDate kTodayBirthdayFree(2026, 12, 17);
const QDate kBirthdayBirthdayFree(2031, 1, 15);
const QDate kSentBirthdayFree(2030, 12, 17);

PlanPhase phaseBirthdayFree(int index, QDate start, QDate end)
{
    return PlanPhase{index, QStringLiteral("阶段"), QString(), start, end};
}

// The date goes in as ISO text, such as 2030-12-17, so a birthday left in the request can be found
// by a plain text search.
QJsonObject itemSpecBirthdayFree(const QString& key, QDate date)
{
    return QJsonObject{{QStringLiteral("key"), key},
                       {QStringLiteral("kind"), QStringLiteral("item")},
                       {QStringLiteral("date"), date.toString(Qt::ISODate)},
                       {QStringLiteral("milestone"), true}};
}

WishPlan planBirthdayFree(QDate target)
{
    WishPlan plan(QStringLiteral("p1"), QStringLiteral("w1"), clockNow());
    plan.targetDate = target;
    return plan;
}

// Joins plan, tasks and overdue milestones into one compact text, so a single search covers the
// three together.
QString textOfBirthdayFree(const AdjustCall& call)
{
    QJsonObject all = call.plan.toJson();
    all.insert(QStringLiteral("tasks"), call.request.tasks);
    all.insert(QStringLiteral("milestonesOverdue"), call.request.milestonesOverdue);
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

} // namespace

class TstBirthdayFreeRequest : public QObject {
    Q_OBJECT
private slots:
    // Only a plan kept to the wish's age deadline is told another day; a passed deadline is told a passed day.
    void sentTargetOnlyForTheAgeDeadline()
    {
        // The sent day has the day and month of today and lies 29 days before the target.
        QCOMPARE(sentTarget(kBirthdayBirthdayFree, kBirthdayBirthdayFree, kTodayBirthdayFree), kSentBirthdayFree);
        QCOMPARE(sentTarget(kBirthdayBirthdayFree, std::nullopt, kTodayBirthdayFree), kBirthdayBirthdayFree);
        QCOMPARE(sentTarget(kBirthdayBirthdayFree, QDate(2032, 1, 15), kTodayBirthdayFree), kBirthdayBirthdayFree);
        // The target lies 9 days before today and is told as 3 March, 7 days before today.
        QCOMPARE(sentTarget(QDate(2025, 3, 1), QDate(2025, 3, 1), QDate(2025, 3, 10)), QDate(2025, 3, 3));
    }

    // The target, the last phase's end (never before its start), the milestone on that day and the summary's day
    // count go out on the sent day; what lies before stays, and nothing in the request names the birthday.
    void anAgeDeadlinePlanGoesOutWithoutItsDay()
    {
        WishPlan plan = planBirthdayFree(kBirthdayBirthdayFree);
        plan.summary = QStringLiteral("1491 天分 3 个阶段实现「学日语」：每周最多约 120 分钟，安排在晚上。");
        // The last phase starts on 20 December 2030, three days after the sent day. Ending it on
        // the sent day would put its end before its start, so the end checked below is 20 December
        // and not the 17th.
        plan.phases = {phaseBirthdayFree(0, QDate(2026, 12, 17), QDate(2028, 12, 16)),
                       phaseBirthdayFree(1, QDate(2028, 12, 17), QDate(2030, 12, 19)),
                       phaseBirthdayFree(2, QDate(2030, 12, 20), kBirthdayBirthdayFree)};
        PlanAdjustRequest request;
        request.tasks = {itemSpecBirthdayFree(QStringLiteral("m0"), QDate(2028, 12, 16)),
                         QJsonObject{{QStringLiteral("key"), QStringLiteral("r1")},
                                     {QStringLiteral("kind"), QStringLiteral("routine")}},
                         itemSpecBirthdayFree(QStringLiteral("m2"), kBirthdayBirthdayFree)};

        const AdjustCall call = sentAdjust(plan, request, kSentBirthdayFree);
        QCOMPARE(call.plan.targetDate, kSentBirthdayFree);
        // The second phase ends on 19 December 2030, already past the sent day, and still goes out
        // untouched; only the last phase's end is moved.
        QCOMPARE(call.plan.phases.mid(0, 2), plan.phases.mid(0, 2));
        QCOMPARE(call.plan.phases.last().start, QDate(2030, 12, 20));
        QCOMPARE(call.plan.phases.last().end, QDate(2030, 12, 20));
        // The count follows the last phase's end, not the sent target. Counted from 17 December
        // 2026 with both ends included, 15 January 2031 is day 1491 and 20 December 2030 is day
        // 1465; 17 December 2030 would have given 1462.
        QCOMPARE(call.plan.summary,
                 QStringLiteral("1465 天分 3 个阶段实现「学日语」：每周最多约 120 分钟，安排在晚上。"));
        QCOMPARE(call.request.tasks.at(0), request.tasks.at(0));
        QCOMPARE(call.request.tasks.at(1), request.tasks.at(1));
        QCOMPARE(call.request.tasks.at(2).toObject().value(u"date").toString(), QStringLiteral("2030-12-17"));
        // Searching the whole text also catches a birthday in a field that the checks above do not
        // look at.
        const QString text = textOfBirthdayFree(call);
        QVERIFY2(!text.contains(QStringLiteral("2031-01-15")), qPrintable(text));

        // Any other plan goes out as it is.
        const AdjustCall same = sentAdjust(plan, request, plan.targetDate);
        QCOMPARE(same.plan, plan);
        QCOMPARE(same.request.tasks, request.tasks);
    }

    // A passed age deadline: a milestone due on it is overdue since the sent day, and not at all when that is today.
    void aPassedDeadlinesMilestoneIsOverdueSinceTheSentDay()
    {
        struct Case {
            QDate birthday;
            QDate sent;
            QJsonArray overdue;
        };
        const QDate today(2025, 3, 10);
        // From 1 February to 10 March 2025 is 37 days. This milestone is not due on the birthday,
        // so its entry has to come through unchanged in both cases.
        const QJsonObject earlier{{QStringLiteral("key"), QStringLiteral("m0")}, {QStringLiteral("days"), 37}};
        // In the first case m1 goes in as 9 days overdue and comes out as 7, counted from 3 March.
        // In the second it goes in as 3 days; counted from today that would be 0, so the entry is
        // dropped.
        const QList<Case> cases{
            {QDate(2025, 3, 1),
             QDate(2025, 3, 3),
             {earlier, QJsonObject{{QStringLiteral("key"), QStringLiteral("m1")}, {QStringLiteral("days"), 7}}}},
            {QDate(2025, 3, 7), today, {earlier}},
        };
        for (const Case& c : cases) {
            QCOMPARE(sentTarget(c.birthday, c.birthday, today), c.sent);
            WishPlan plan = planBirthdayFree(c.birthday);
            plan.phases = {phaseBirthdayFree(0, QDate(2025, 1, 1), c.birthday)};
            PlanAdjustRequest request;
            request.tasks = {itemSpecBirthdayFree(QStringLiteral("m0"), QDate(2025, 2, 1)),
                             itemSpecBirthdayFree(QStringLiteral("m1"), c.birthday)};
            request.milestonesOverdue = {earlier, QJsonObject{{QStringLiteral("key"), QStringLiteral("m1")},
                                                              {QStringLiteral("days"), int(c.birthday.daysTo(today))}}};
            const AdjustCall call = sentAdjust(plan, request, c.sent);
            QCOMPARE(call.request.milestonesOverdue, c.overdue);
            // For a passed deadline the sent day is later than the birthday, so the phase end
            // moves forward here, not back.
            QCOMPARE(call.plan.phases.first().end, c.sent);
        }
    }

    // The reply planned to the sent day comes back to the birthday; a target the reply moved elsewhere, and any
    // other plan's reply, are kept as they came.
    void theReplyIsCarriedBackToThePlansDay()
    {
        PlanAdjustResult reply;
        reply.draft.summary = QStringLiteral("「学日语」：重新安排了剩下的日子，目标日期和每周投入不变。");
        reply.draft.phases = {phaseBirthdayFree(0, QDate(2026, 12, 17), QDate(2028, 12, 16)),
                              phaseBirthdayFree(1, QDate(2028, 12, 17), kSentBirthdayFree)};
        PlanDraftTask milestone;
        milestone.key = QStringLiteral("m1");
        milestone.phase = 1;
        milestone.milestone = true;
        milestone.date = kSentBirthdayFree;
        reply.draft.tasks = {milestone};
        reply.targetDate = kSentBirthdayFree;
        reply.weeklyBudgetMinutes = 150;

        const PlanAdjustResult back = reachingPlanTarget(reply, kBirthdayBirthdayFree, kSentBirthdayFree);
        // Target, last phase end and milestone move to 15 January 2031 together; moving only some
        // would leave the milestone or the phase apart from the target.
        QCOMPARE(back.targetDate, kBirthdayBirthdayFree);
        QCOMPARE(back.weeklyBudgetMinutes, 150);
        QCOMPARE(WishPlanWizardRules::draftEnd(back.draft), kBirthdayBirthdayFree);
        QCOMPARE(back.draft.tasks.first().date, std::optional(kBirthdayBirthdayFree));
        QCOMPARE(back.draft.summary, reply.draft.summary);

        // This reply's target differs from the sent day, so its draft is kept, although the last
        // phase and the milestone still carry the sent day.
        PlanAdjustResult extended = reply;
        extended.targetDate = QDate(2031, 6, 1);
        QCOMPARE(reachingPlanTarget(extended, kBirthdayBirthdayFree, kSentBirthdayFree).draft, extended.draft);
        QCOMPARE(reachingPlanTarget(extended, kBirthdayBirthdayFree, kSentBirthdayFree).targetDate, QDate(2031, 6, 1));
        // Plan day and sent day are equal: nothing was replaced on the way out, so nothing is
        // carried back.
        const PlanAdjustResult other = reachingPlanTarget(reply, kSentBirthdayFree, kSentBirthdayFree);
        QCOMPARE(other.draft, reply.draft);
        QCOMPARE(other.targetDate, kSentBirthdayFree);
        // Nothing was replaced here either, but the reply ends before the plan's target. The draft
        // must not be stretched to 1 March 2031.
        const PlanAdjustResult otherLater = reachingPlanTarget(reply, QDate(2031, 3, 1), QDate(2031, 3, 1));
        QCOMPARE(otherLater.draft, reply.draft);
    }
};

PLINDO_TEST(TstBirthdayFreeRequest)
#include "tst_birthday_free_request.moc"
