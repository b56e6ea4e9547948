/*
 * Restores a focus timer from its stored JSON and writes it back. fromJson brings mode, segment
 * and counters into the form the rest of the class expects and gives up if the reader's finish
 * fails. The target has no object of its own: its fields lie flat among the run's keys in both
 * directions.
 */
#include "focus_run.h"

#include "json_fields.h"

std::optional<FocusRun> FocusRun::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    FocusRun run;
    const auto mode = r.optText(u"mode");
    run.mode = mode ? enumFromName(*mode, FocusMode::pomodoro) : FocusMode::pomodoro;
    // "manual" is a valid mode name and gets through the lookup, so it is turned away here to keep
    // mode a timer mode.
    if (run.mode == FocusMode::manual)
        run.mode = FocusMode::pomodoro;
    const auto phase = r.optText(u"phase");
    run.phase = phase ? enumFromName(*phase, FocusPhase::focus) : FocusPhase::focus;
    run.running = r.boolean(u"running", false);
    run.endAt = r.dateTime(u"endAt");
    run.remaining = std::chrono::seconds(r.optInteger(u"remainingSeconds").value_or(0));
    // Zero or a negative length counts as unknown and leaves segment empty; toJson then leaves the
    // key out.
    if (const auto segment = r.optInteger(u"segmentSeconds"); segment && *segment >= 1)
        run.segment = std::chrono::seconds(*segment);
    run.completedInRound = qBound(0, r.integer(u"completedInRound", 0), maxCompletedInRound);
    if (const auto roundDay = r.optText(u"roundDay"))
        run.roundDay = parseDay(*roundDay);
    run.startedAt = r.dateTime(u"startedAt");
    // Bounded as a 64-bit number to one day at most: 100,000 becomes 86,400, and -5 becomes 0.
    const qint64 elapsed = r.optInteger(u"elapsedSeconds").value_or(0);
    run.elapsed = std::chrono::seconds(qBound(qint64(0), elapsed, qint64(maxElapsed.count())));
    run.resumedAt = r.dateTime(u"resumedAt");
    run.target = FocusTarget::fromFields(r);
    if (!r.finish(error))
        return std::nullopt;
    return run;
}

QJsonObject FocusRun::toJson() const
{
    QJsonObject out;
    out.insert(QStringLiteral("mode"), enumName(mode));
    out.insert(QStringLiteral("phase"), enumName(phase));
    out.insert(QStringLiteral("running"), running);
    out.insert(QStringLiteral("endAt"), jsonDateTime(endAt));
    out.insert(QStringLiteral("remainingSeconds"), qint64(remaining.count()));
    if (segment)
        out.insert(QStringLiteral("segmentSeconds"), qint64(segment->count()));
    out.insert(QStringLiteral("completedInRound"), completedInRound);
    // A date is stored as full date-time text, which fromJson hands to parseDay; no date is
    // written as null.
    out.insert(QStringLiteral("roundDay"),
               roundDay ? QJsonValue(DateTime::local(*roundDay).toIsoString()) : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("startedAt"), jsonDateTime(startedAt));
    out.insert(QStringLiteral("elapsedSeconds"), qint64(elapsed.count()));
    out.insert(QStringLiteral("resumedAt"), jsonDateTime(resumedAt));
    if (target) {
        const QJsonObject fields = target->toFields();
        // Inserted after the run's own keys, so a target field with the same name would replace
        // one of them.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            out.insert(it.key(), it.value());
    }
    return out;
}
