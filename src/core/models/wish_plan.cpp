/*
 * Turns a wish plan into JSON and back, and answers which phase, pause or task applies to a day or
 * key. Reading builds a plan from its id, wish and creation time, then fills in the other fields,
 * some of whose defaults come from fields read earlier. The nested lists are handed to the
 * fromJson and toJson of their element types. The lookups scan the lists in stored order and
 * return copies, so changing a result does not change the plan.
 */
#include "wish_plan.h"

#include "json_extra.h"
#include "json_fields.h"
#include "utils/clock.h"

#include <algorithm>

// targetDate copies the member startDate, which works because startDate is declared first in the
// class and so is initialised first.
WishPlan::WishPlan(QString id, QString wishId, DateTime createdAt)
    : id(std::move(id)), wishId(std::move(wishId)), startDate(createdAt.toLocal().date()), targetDate(startDate),
      createdAt(createdAt), updatedAt(createdAt)
{
}

std::optional<WishPlan> WishPlan::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    const QString id = r.requiredText(u"id");
    // Read without r: a creation time that is not text gives none and falls back to the clock
    // instead of being recorded as a reader error.
    const OptDateTime readCreatedAt = parsePlanTime(json.value(u"createdAt"));
    const DateTime createdAt = readCreatedAt ? *readCreatedAt : clockNow();
    WishPlan plan(id, r.text(u"wishId"), createdAt);
    plan.version = r.integer(u"version", 1);
    plan.status = r.enumValue(u"status", WishPlanStatus::active);
    plan.startDate = parsePlanDay(json.value(u"startDate")).value_or(createdAt.toLocal().date());
    // Must follow the startDate line, whose result is the fallback. Created on 3 May with a start
    // of 10 May and no target, the plan gets 10 May as its target.
    plan.targetDate = parsePlanDay(json.value(u"targetDate")).value_or(plan.startDate);
    plan.weeklyBudgetMinutes = r.integer(u"weeklyBudgetMinutes", defaultWeeklyBudgetMinutes);
    plan.preferredSlots = planTextList(r.array(u"preferredSlots").value_or(QJsonArray()));
    plan.answers = parsePlanList<PlanAnswer>(json.value(u"answers"), &PlanAnswer::fromJson);
    plan.summary = r.text(u"summary");
    plan.phases = parsePlanList<PlanPhase>(json.value(u"phases"), &PlanPhase::fromJson);
    plan.tasks = parsePlanList<PlanTask>(json.value(u"tasks"), &PlanTask::fromJson);
    plan.progress = parsePlanList<PlanWeek>(json.value(u"progress"), &PlanWeek::fromJson);
    // Only the JSON value true switches this on; a missing key, the number 1 or the text "true"
    // leaves it off.
    plan.autoAdjust = json.value(u"autoAdjust") == QJsonValue(true);
    // Keeps the weekday within 1 to 7, so 0 becomes 1 and 9 becomes 7.
    plan.reviewWeekday = qBound(1, r.integer(u"reviewWeekday", 7), 7);
    plan.lastReviewAt = parsePlanTime(json.value(u"lastReviewAt"));
    plan.reviewSnoozedUntil = parsePlanTime(json.value(u"reviewSnoozedUntil"));
    plan.history = parsePlanList<PlanRevision>(json.value(u"history"), &PlanRevision::fromJson);
    plan.pauses = parsePlanList<PlanPause>(json.value(u"pauses"), &PlanPause::fromJson);
    plan.activatedPhase = r.integer(u"activatedPhase", -1);
    plan.feedback = parsePlanList<PlanFeedback>(json.value(u"feedback"), &PlanFeedback::fromJson);
    plan.autoNoticeAt = parsePlanTime(json.value(u"autoNoticeAt"));
    plan.deletedAt = parsePlanTime(json.value(u"deletedAt"));
    plan.dirty = r.boolean(u"dirty", false);
    plan.extra = extractExtraFields(json, knownKeys);
    plan.updatedAt = parsePlanTime(json.value(u"updatedAt")).value_or(createdAt);
    // Errors collected by r are judged here, after all fields have been read; on failure the
    // filled plan is dropped.
    if (!r.finish(error))
        return std::nullopt;
    return plan;
}

QJsonObject WishPlan::toJson() const
{
    // Unknown fields go in first so that the plan's own values win where a name occurs in both.
    QJsonObject out = extra;
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("wishId"), wishId);
    out.insert(QStringLiteral("version"), version);
    out.insert(QStringLiteral("status"), enumName(status));
    out.insert(QStringLiteral("startDate"), dateKey(startDate));
    out.insert(QStringLiteral("targetDate"), dateKey(targetDate));
    out.insert(QStringLiteral("weeklyBudgetMinutes"), weeklyBudgetMinutes);
    out.insert(QStringLiteral("preferredSlots"), QJsonArray::fromStringList(preferredSlots));
    out.insert(QStringLiteral("answers"), planListJson(answers));
    out.insert(QStringLiteral("summary"), summary);
    out.insert(QStringLiteral("phases"), planListJson(phases));
    out.insert(QStringLiteral("tasks"), planListJson(tasks));
    out.insert(QStringLiteral("progress"), planListJson(progress));
    out.insert(QStringLiteral("autoAdjust"), autoAdjust);
    out.insert(QStringLiteral("reviewWeekday"), reviewWeekday);
    out.insert(QStringLiteral("lastReviewAt"), jsonDateTime(lastReviewAt));
    // Left out when there is none, unlike lastReviewAt, which is inserted unconditionally;
    // fromJson reads the absent key as none.
    if (reviewSnoozedUntil)
        out.insert(QStringLiteral("reviewSnoozedUntil"), reviewSnoozedUntil->toIsoString());
    out.insert(QStringLiteral("history"), planListJson(history));
    out.insert(QStringLiteral("pauses"), planListJson(pauses));
    out.insert(QStringLiteral("activatedPhase"), activatedPhase);
    out.insert(QStringLiteral("feedback"), planListJson(feedback));
    if (autoNoticeAt)
        out.insert(QStringLiteral("autoNoticeAt"), autoNoticeAt->toIsoString());
    out.insert(QStringLiteral("deletedAt"), jsonDateTime(deletedAt));
    out.insert(QStringLiteral("dirty"), dirty);
    out.insert(QStringLiteral("createdAt"), createdAt.toIsoString());
    out.insert(QStringLiteral("updatedAt"), updatedAt.toIsoString());
    return out;
}

QDate WishPlan::endDate() const
{
    // Takes the last phase in list order, not the one with the latest end, so the phases need to
    // be kept in date order.
    return phases.isEmpty() ? targetDate : phases.last().end;
}

std::optional<PlanPhase> WishPlan::phaseOn(QDate day) const
{
    if (phases.isEmpty())
        return std::nullopt;
    for (const PlanPhase& phase : phases) {
        if (phase.contains(day))
            return phase;
    }
    // No phase holds the day here. With phases on days 1 to 7 and 15 to 21, day 10 is not before
    // the first start, so it gives the second phase.
    return day < phases.first().start ? phases.first() : phases.last();
}

bool WishPlan::pausedOn(QDate day) const
{
    return std::any_of(pauses.cbegin(), pauses.cend(), [day](const PlanPause& pause) { return pause.contains(day); });
}

std::optional<PlanTask> WishPlan::taskByKey(QStringView key) const
{
    // If two tasks share a key, the first in the list is returned.
    for (const PlanTask& task : tasks) {
        if (task.key == key)
            return task;
    }
    return std::nullopt;
}
