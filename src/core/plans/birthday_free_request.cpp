/*
 * Swaps a plan's target for another day before an adjust request goes out and swaps it back in the
 * reply. sentTarget chooses the day, sentAdjust rewrites copies of the plan and the request to it,
 * and reachingPlanTarget undoes the swap. The last two need the same sent day, because the reply's
 * target is recognised by being equal to it.
 */
#include "birthday_free_request.h"

#include "wish_plan_wizard_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace BirthdayFreeRequest {
namespace {

// The summary's leading "N 天" counts the phases' days: it follows them when they move.
QString summaryFollowing(const QString& summary, const QList<PlanPhase>& before, const QList<PlanPhase>& after)
{
    PlanDraft was;
    was.phases = before;
    PlanDraft now;
    now.phases = after;
    const QString lead = QString::number(WishPlanWizardRules::spanDays(was)) + QStringLiteral(" 天");
    // A summary that does not open with exactly the old day count is left untouched.
    if (before.isEmpty() || !summary.startsWith(lead))
        return summary;
    return QString::number(WishPlanWizardRules::spanDays(now)) + QStringLiteral(" 天") + summary.mid(lead.size());
}

} // namespace

QDate sentTarget(QDate planTarget, const std::optional<QDate>& ageDeadline, QDate today)
{
    // Only a valid target that equals the deadline is replaced; a plan aimed at any other day
    // keeps its own.
    if (!ageDeadline || !planTarget.isValid() || *ageDeadline != planTarget)
        return planTarget;
    return WishPlanWizardRules::birthdayFreeTarget(today, planTarget);
}

AdjustCall sentAdjust(const WishPlan& plan, const PlanAdjustRequest& request, QDate sent)
{
    AdjustCall call{plan, request};
    const QDate target = plan.targetDate;
    if (!sent.isValid() || sent == target)
        return call;
    call.plan.targetDate = sent;
    for (PlanPhase& phase : call.plan.phases) {
        if (phase.start == target)
            phase.start = sent;
        // The start is settled first because it bounds the end: with a phase from 5 to 10 June,
        // target 10 June and sent 1 June, the end becomes 5 June.
        if (phase.end == target)
            phase.end = std::max(sent, phase.start);
    }
    call.plan.summary = summaryFollowing(plan.summary, plan.phases, call.plan.phases);

    const QString targetKey = target.toString(Qt::ISODate);
    const QString sentKey = sent.toString(Qt::ISODate);
    // Overdue entries are matched by task key, so the keys of the tasks dated on the target are
    // collected here for the loop after this one.
    QSet<QString> dueOnTarget;
    for (qsizetype i = 0; i < call.request.tasks.size(); ++i) {
        QJsonObject task = call.request.tasks.at(i).toObject();
        if (task.value(u"date").toString() != targetKey)
            continue;
        dueOnTarget.insert(task.value(u"key").toString());
        task.insert(QStringLiteral("date"), sentKey);
        call.request.tasks.replace(i, task);
    }
    // A milestone due on the target is overdue since the sent day, or not yet when that is today.
    const int moved = int(target.daysTo(sent));
    // With target 10 June and sent 30 June the shift is 20: 25 days overdue become 5, and 20
    // become 0, which drops the entry. An earlier sent day gives a negative shift and raises the
    // count.
    QJsonArray overdue;
    for (const QJsonValue& lag : std::as_const(request.milestonesOverdue)) {
        QJsonObject entry = lag.toObject();
        if (dueOnTarget.contains(entry.value(u"key").toString())) {
            const int days = entry.value(u"days").toInt() - moved;
            if (days <= 0)
                continue;
            entry.insert(QStringLiteral("days"), days);
        }
        overdue.append(entry);
    }
    call.request.milestonesOverdue = overdue;
    return call;
}

PlanAdjustResult reachingPlanTarget(const PlanAdjustResult& reply, QDate target, QDate sent)
{
    // Nothing was swapped, or the reply chose a target of its own; either way there is nothing to
    // carry back.
    if (sent == target || reply.targetDate != sent)
        return reply;
    PlanAdjustResult out = reply;
    out.targetDate = target;
    out.draft = WishPlanWizardRules::reachingTarget(reply.draft, target);
    return out;
}

} // namespace BirthdayFreeRequest
