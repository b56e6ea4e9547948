/*
 * Reads and writes the parts a wish plan is made of, with small helpers for days, times, counts
 * and text lists. The helpers are lenient: a value of the wrong type gives none or is skipped.
 * Each part's fromJson then decides which values it cannot do without and returns none if one is
 * missing, while the rest take defaults. The toJson methods leave out some optional values, and
 * the readers restore these from the absent key.
 */
#include "wish_plan_parts.h"

#include "json_fields.h"

// The type check comes first so that null, a number or a missing key gives none and the caller
// picks the fallback.
std::optional<QDate> parsePlanDay(const QJsonValue& value)
{
    return value.isString() ? parseDay(value.toString()) : std::nullopt;
}

OptDateTime parsePlanTime(const QJsonValue& value)
{
    return value.isString() ? DateTime::parse(value.toString()) : std::nullopt;
}

// Anything but an object gives an empty map, and an entry that is not a number is skipped alone,
// so one bad count does not lose the others.
QMap<QString, int> parsePlanCounts(const QJsonValue& value)
{
    QMap<QString, int> out;
    if (!value.isObject())
        return out;
    const QJsonObject counts = value.toObject();
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it.value().isDouble())
            out.insert(it.key(), truncatedInt(it.value().toDouble()));
    }
    return out;
}

QJsonObject planCountsJson(const QMap<QString, int>& counts)
{
    QJsonObject out;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// Keeps the order of the text elements and drops the others: "morning", 3, "noon" gives "morning"
// and "noon".
QStringList planTextList(const QJsonArray& list)
{
    QStringList out;
    for (const QJsonValue& element : list) {
        if (element.isString())
            out.append(element.toString());
    }
    return out;
}

std::optional<PlanPhase> PlanPhase::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    PlanPhase phase;
    phase.index = r.integer(u"index", 0);
    phase.title = r.text(u"title");
    phase.goal = r.text(u"goal");
    const auto start = parsePlanDay(json.value(u"start"));
    const auto end = parsePlanDay(json.value(u"end"));
    // finish stands first in the condition so that it runs, and can report through error, even
    // when a day is missing. A missing day by itself adds no message here.
    if (!r.finish(error) || !start || !end)
        return std::nullopt;
    phase.start = *start;
    phase.end = *end;
    return phase;
}

QJsonObject PlanPhase::toJson() const
{
    return QJsonObject{
        {QStringLiteral("index"), index},      {QStringLiteral("title"), title},
        {QStringLiteral("goal"), goal},        {QStringLiteral("start"), dateKey(start)},
        {QStringLiteral("end"), dateKey(end)},
    };
}

std::optional<PlanTask> PlanTask::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    const QJsonValue key = json.value(u"key");
    const QJsonValue kind = json.value(u"kind");
    // An unknown or non-text kind becomes none, which rejects the task below; there is no default
    // kind to fall back on.
    const auto kindValue = kind.isString() ? enumFromName<PlanTaskKind>(kind.toString()) : std::nullopt;
    PlanTask task;
    task.phase = r.integer(u"phase", 0);
    task.title = r.text(u"title");
    task.refId = r.optText(u"refId");
    task.minutes = r.integer(u"minutes", 0);
    task.milestone = json.value(u"milestone") == QJsonValue(true);
    if (!r.finish(error) || !key.isString() || !kindValue)
        return std::nullopt;
    task.key = key.toString();
    task.kind = *kindValue;
    return task;
}

QJsonObject PlanTask::toJson() const
{
    QJsonObject out{
        {QStringLiteral("key"), key},     {QStringLiteral("kind"), enumName(kind)}, {QStringLiteral("phase"), phase},
        {QStringLiteral("title"), title}, {QStringLiteral("minutes"), minutes},
    };
    // An absent refId reads back as none and an absent milestone as false, so leaving them out
    // loses nothing.
    if (refId)
        out.insert(QStringLiteral("refId"), *refId);
    if (milestone)
        out.insert(QStringLiteral("milestone"), true);
    return out;
}

// Only weekStart is required; missing or unreadable counts become empty maps. The error argument
// is unused, so a rejected week leaves no message.
std::optional<PlanWeek> PlanWeek::fromJson(const QJsonObject& json, QString*)
{
    const auto weekStart = parsePlanDay(json.value(u"weekStart"));
    if (!weekStart)
        return std::nullopt;
    return PlanWeek{*weekStart, parsePlanCounts(json.value(u"due")), parsePlanCounts(json.value(u"done"))};
}

namespace {

// An empty map gives 0; counts of 2 and 3 give 5.
int sumOf(const QMap<QString, int>& counts)
{
    int total = 0;
    for (int count : counts)
        total += count;
    return total;
}

} // namespace

int PlanWeek::dueTotal() const
{
    return sumOf(due);
}

int PlanWeek::doneTotal() const
{
    return sumOf(done);
}

QJsonObject PlanWeek::toJson() const
{
    return QJsonObject{
        {QStringLiteral("weekStart"), dateKey(weekStart)},
        {QStringLiteral("due"), planCountsJson(due)},
        {QStringLiteral("done"), planCountsJson(done)},
    };
}

std::optional<PlanRevision> PlanRevision::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    PlanRevision revision;
    revision.version = r.integer(u"version", 1);
    // The fallback is the value the new revision already holds from its declaration, so the
    // default is kept in one place.
    revision.reason = r.text(u"reason", revision.reason);
    revision.summary = r.text(u"summary");
    // A missing or non-array undo leaves the list empty. Steps that are not objects are skipped
    // and the others keep their order.
    if (const QJsonValue undo = json.value(u"undo"); undo.isArray()) {
        for (const QJsonValue& step : undo.toArray()) {
            if (step.isObject())
                revision.undo.append(step.toObject());
        }
    }
    const auto at = parsePlanTime(json.value(u"at"));
    // A revision without a readable time is rejected even when the reader found no error.
    if (!r.finish(error) || !at)
        return std::nullopt;
    revision.at = *at;
    return revision;
}

QJsonObject PlanRevision::toJson() const
{
    QJsonObject out{
        {QStringLiteral("version"), version},
        {QStringLiteral("at"), at.toIsoString()},
        {QStringLiteral("reason"), reason},
        {QStringLiteral("summary"), summary},
    };
    // The key is written only when there are steps; its absence reads back as an empty list.
    if (!undo.isEmpty()) {
        QJsonArray steps;
        for (const QJsonObject& step : undo)
            steps.append(step);
        out.insert(QStringLiteral("undo"), steps);
    }
    return out;
}

std::optional<PlanPause> PlanPause::fromJson(const QJsonObject& json, QString*)
{
    const auto from = parsePlanDay(json.value(u"from"));
    if (!from)
        return std::nullopt;
    // An unreadable to is treated like a missing one: the pause is kept with no value there,
    // whereas an unreadable from rejects it.
    return PlanPause{*from, parsePlanDay(json.value(u"to"))};
}

QJsonObject PlanPause::toJson() const
{
    QJsonObject out{{QStringLiteral("from"), dateKey(from)}};
    if (to)
        out.insert(QStringLiteral("to"), dateKey(*to));
    return out;
}

std::optional<PlanFeedback> PlanFeedback::fromJson(const QJsonObject& json, QString*)
{
    const QJsonValue taskKey = json.value(u"taskKey");
    const QJsonValue kind = json.value(u"kind");
    const auto kindValue = kind.isString() ? enumFromName<PlanFeedbackKind>(kind.toString()) : std::nullopt;
    const auto at = parsePlanTime(json.value(u"at"));
    // Task key, kind and time are all required, so the dereferences below always have a value.
    if (!taskKey.isString() || !kindValue || !at)
        return std::nullopt;
    return PlanFeedback{taskKey.toString(), *kindValue, *at};
}

QJsonObject PlanFeedback::toJson() const
{
    return QJsonObject{
        {QStringLiteral("taskKey"), taskKey},
        {QStringLiteral("kind"), enumName(kind)},
        {QStringLiteral("at"), at.toIsoString()},
    };
}

std::optional<PlanAnswer> PlanAnswer::fromJson(const QJsonObject& json, QString*)
{
    const QJsonValue question = json.value(u"question");
    const QJsonValue answer = json.value(u"answer");
    // Both must be text, but empty text is accepted.
    if (!question.isString() || !answer.isString())
        return std::nullopt;
    return PlanAnswer{question.toString(), answer.toString()};
}

QJsonObject PlanAnswer::toJson() const
{
    return QJsonObject{{QStringLiteral("question"), question}, {QStringLiteral("answer"), answer}};
}
