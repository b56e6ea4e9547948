/*
 * Reads and writes plan proposals and pending plans, and works out their weekly load and their
 * dates. A pending plan reads its draft, which in turn reads its phases and tasks; a draft left
 * without either is refused, and that refuses the pending plan too. Small slips in a task, such as
 * an odd time or weekday, are repaired or skipped, while a value of the wrong JSON type in a field
 * read through JsonFieldReader rejects the task. Moving a plan works on copies and leaves the
 * source as it was.
 */
#include "plan_draft.h"

#include "json_fields.h"

#include <algorithm>
#include <cmath>

namespace {

// "HH:mm" read leniently: an hour that is no whole number is 20, a minute 0; both limited to the clock.
QTime readTime(const QString& text)
{
    // "7:5" gives 07:05, "25:70" gives 23:59, "x:30" gives 20:30 and "9" gives 09:00. Parts after
    // the second are ignored.
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok = false;
    int hour = parts.value(0).toInt(&ok);
    if (!ok)
        hour = 20;
    int minute = parts.size() > 1 ? parts.at(1).toInt(&ok) : 0;
    if (parts.size() < 2 || !ok)
        minute = 0;
    return QTime(qBound(0, hour, 23), qBound(0, minute, 59));
}

QString timeText(QTime time)
{
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<PlanDraftTask> PlanDraftTask::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    const QJsonValue key = json.value(u"key");
    const QJsonValue kind = json.value(u"kind");
    // Key and kind are held apart from the reader and have no default: a missing key or an unknown
    // kind name rejects the task below, even when the reader itself found nothing wrong.
    const auto kindValue = kind.isString() ? enumFromName<PlanTaskKind>(kind.toString()) : std::nullopt;
    PlanDraftTask task;
    task.phase = r.integer(u"phase", 0);
    task.title = r.text(u"title");
    task.minutes = r.integer(u"minutes", 0);
    task.recurrence = r.enumValue(u"recurrence", RecurrenceType::weekly);
    // Bad elements are dropped one by one and the task is kept: [1, "2", 7.9, 8] gives 1 and 7,
    // since 7.9 is truncated and 8 is out of range. A value that is no list at all still fails the
    // read.
    if (const auto list = r.array(u"weekdays")) {
        for (const QJsonValue& element : *list) {
            if (!element.isDouble())
                continue;
            const int day = truncatedInt(element.toDouble());
            if (day >= 1 && day <= 7)
                task.weekdays.append(day);
        }
    }
    // Limited to the range and not refused: 0 becomes 1 and 40 becomes 31.
    task.monthDay = qBound(1, r.integer(u"monthDay", 1), 31);
    task.time = readTime(r.text(u"time", QStringLiteral("20:00")));
    // Read without the reader, so a bad date cannot fail the task through it.
    task.date = parsePlanDay(json.value(u"date"));
    // Only a JSON true counts; 1 or the text "true" leaves the task an ordinary one.
    task.milestone = json.value(u"milestone") == QJsonValue(true);
    if (!r.finish(error) || !key.isString() || !kindValue)
        return std::nullopt;
    task.key = key.toString();
    task.kind = *kindValue;
    return task;
}

QJsonObject PlanDraftTask::toJson() const
{
    QJsonObject out{
        {QStringLiteral("key"), key},     {QStringLiteral("kind"), enumName(kind)}, {QStringLiteral("phase"), phase},
        {QStringLiteral("title"), title}, {QStringLiteral("minutes"), minutes},
    };
    // An item is written without the routine fields, so reading it back gives their defaults:
    // weekly, no weekdays, day 1, 20:00.
    if (kind == PlanTaskKind::routine) {
        QJsonArray days;
        for (int day : weekdays)
            days.append(day);
        out.insert(QStringLiteral("recurrence"), enumName(recurrence));
        out.insert(QStringLiteral("weekdays"), days);
        out.insert(QStringLiteral("monthDay"), monthDay);
        out.insert(QStringLiteral("time"), timeText(time));
    }
    // Left out when there is none, not written as null; the same goes for a false milestone.
    if (date)
        out.insert(QStringLiteral("date"), dateKey(*date));
    if (milestone)
        out.insert(QStringLiteral("milestone"), true);
    return out;
}

std::optional<PlanDraft> PlanDraft::fromJson(const QJsonObject& json, QString* error)
{
    PlanDraft draft;
    draft.phases = parsePlanList<PlanPhase>(json.value(u"phases"), &PlanPhase::fromJson);
    draft.tasks = parsePlanList<PlanDraftTask>(json.value(u"tasks"), &PlanDraftTask::fromJson);
    // Checked on the parsed lists, so lists that yield no entries count the same as missing ones.
    if (draft.phases.isEmpty() || draft.tasks.isEmpty()) {
        if (error)
            *error = QStringLiteral("计划草案缺少阶段或任务");
        return std::nullopt;
    }
    JsonFieldReader r(json);
    draft.summary = r.text(u"summary");
    if (!r.finish(error))
        return std::nullopt;
    return draft;
}

QJsonObject PlanDraft::toJson() const
{
    return QJsonObject{
        {QStringLiteral("summary"), summary},
        {QStringLiteral("phases"), planListJson(phases)},
        {QStringLiteral("tasks"), planListJson(tasks)},
    };
}

std::optional<PendingPlan> PendingPlan::fromJson(const QJsonValue& value, QString* error)
{
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("待采纳计划不是对象");
        return std::nullopt;
    }
    const QJsonObject json = value.toObject();
    JsonFieldReader r(json);
    PendingPlan plan;
    plan.wishId = r.requiredText(u"wishId");
    plan.weeklyBudgetMinutes = r.integer(u"weeklyBudgetMinutes", 120);
    plan.preferredSlots = planTextList(r.array(u"preferredSlots").value_or(QJsonArray()));
    // Ends the reader's part first: a wrong type among the plain fields is reported before the
    // draft is looked at.
    if (!r.finish(error))
        return std::nullopt;
    const QJsonValue draftJson = json.value(u"draft");
    const auto draft = draftJson.isObject() ? PlanDraft::fromJson(draftJson.toObject(), error) : std::nullopt;
    const auto startDate = parsePlanDay(json.value(u"startDate"));
    const auto targetDate = parsePlanDay(json.value(u"targetDate"));
    const auto savedAt = parsePlanTime(json.value(u"savedAt"));
    if (!draft || !startDate || !targetDate || !savedAt) {
        // Fills in the general message only when the error is still empty, so a more exact one
        // from the draft stays.
        if (error && error->isEmpty())
            *error = QStringLiteral("待采纳计划缺少草案、日期或保存时间");
        return std::nullopt;
    }
    plan.draft = *draft;
    plan.startDate = *startDate;
    plan.targetDate = *targetDate;
    plan.answers = parsePlanList<PlanAnswer>(json.value(u"answers"), &PlanAnswer::fromJson);
    plan.savedAt = *savedAt;
    return plan;
}

QJsonObject PendingPlan::toJson() const
{
    return QJsonObject{
        {QStringLiteral("wishId"), wishId},
        {QStringLiteral("draft"), draft.toJson()},
        {QStringLiteral("startDate"), dateKey(startDate)},
        {QStringLiteral("targetDate"), dateKey(targetDate)},
        {QStringLiteral("weeklyBudgetMinutes"), weeklyBudgetMinutes},
        {QStringLiteral("preferredSlots"), QJsonArray::fromStringList(preferredSlots)},
        {QStringLiteral("answers"), planListJson(answers)},
        {QStringLiteral("savedAt"), savedAt.toIsoString()},
    };
}

int PlanDraftTask::weeklyMinutes() const
{
    if (kind == PlanTaskKind::item)
        return 0;
    // With 30 minutes, daily gives 210 and weekly on three days gives 90; a weekday listed twice
    // counts twice, and no weekdays give 0. Monthly divides by four and rounds up, so 50 minutes
    // give 13.
    switch (recurrence) {
    case RecurrenceType::daily:
        return minutes * 7;
    case RecurrenceType::weekly:
        return minutes * int(weekdays.size());
    case RecurrenceType::monthly:
        return int(std::ceil(minutes / 4.0));
    }
    return 0;
}

PlanDraftTask PlanDraftTask::withKey(QString newKey) const
{
    PlanDraftTask copy = *this;
    copy.key = std::move(newKey);
    return copy;
}

int PlanDraft::weeklyMinutesPeak() const
{
    // Empty until the first phase is summed, so that phase's sum is taken as it is and not
    // compared with a made-up 0. Phases of 300 and 120 minutes give 300. A task whose phase
    // matches no phase index is counted nowhere.
    std::optional<int> peak;
    for (const PlanPhase& phase : phases) {
        int sum = 0;
        for (const PlanDraftTask& task : tasks) {
            if (task.phase == phase.index)
                sum += task.weeklyMinutes();
        }
        peak = std::max(peak.value_or(sum), sum);
    }
    return peak.value_or(0);
}

PlanDraft PlanDraft::shifted(int days) const
{
    if (days == 0)
        return *this;
    PlanDraft out{summary, {}, {}};
    out.phases.reserve(phases.size());
    // Taken by value on purpose: the loop changes its own copy and the source phase keeps its
    // dates. The tasks below work the same way.
    for (PlanPhase phase : phases) {
        phase.start = phase.start.addDays(days);
        phase.end = phase.end.addDays(days);
        out.phases.append(phase);
    }
    out.tasks.reserve(tasks.size());
    for (PlanDraftTask task : tasks) {
        if (task.date)
            task.date = task.date->addDays(days);
        out.tasks.append(task);
    }
    return out;
}

PendingPlan PendingPlan::startingOn(QDate day) const
{
    // A plan starting on the day itself also comes back unchanged, with the shiftedDays it already
    // had.
    if (!(startDate < day))
        return *this;
    // Start, target and draft all move by the same number of days, so the plan keeps its length: 1
    // to 31 March, started on 5 March, becomes 5 March to 4 April with shiftedDays 4. That count
    // covers this move alone and is not added to an earlier one.
    const int days = int(startDate.daysTo(day));
    PendingPlan out = *this;
    out.draft = draft.shifted(days);
    out.startDate = startDate.addDays(days);
    out.targetDate = targetDate.addDays(days);
    out.shiftedDays = days;
    return out;
}
