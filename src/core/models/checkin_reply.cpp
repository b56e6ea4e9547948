/*
 * Turns the check-in service's JSON replies into value structs. Each fromJson pulls its fields
 * through one JsonFieldReader and asks finish at the end whether the read held up, so a half-read
 * struct is never returned. The list snapshot builds its goals and nudges with readObjects, which
 * passes a broken record's failure on to the reader of the whole reply.
 */
#include "checkin_reply.h"

#include "json_fields.h"

std::optional<CheckinDayEntry> CheckinDayEntry::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    CheckinDayEntry entry;
    entry.title = r.text(u"title");
    entry.icon = r.optText(u"icon");
    entry.colorValue = r.optInteger(u"colorValue").value_or(0);
    entry.at = r.optText(u"at");
    entry.note = r.optText(u"note");
    entry.late = r.boolean(u"late", false);
    r.optText(u"goalId");
    if (!r.finish(error))
        return std::nullopt;
    return entry;
}

std::optional<CheckinNudge> CheckinNudge::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    CheckinNudge nudge;
    nudge.id = r.optInteger(u"id").value_or(0);
    nudge.goalTitle = r.text(u"goalTitle");
    nudge.fromName = r.text(u"fromName", nudge.fromName);
    // Read for the type check alone; the struct has no members for these keys.
    for (QStringView key : {u"goalId", u"fromUserId", u"createdAt"})
        r.optText(key);
    if (!r.finish(error))
        return std::nullopt;
    return nudge;
}

namespace {

// The object elements of a list, each read as a record; one that fails fails the reader.
template <typename Record> QList<Record> readObjects(JsonFieldReader& r, QStringView key, QStringView what)
{
    QList<Record> out;
    const auto list = r.array(key);
    if (!list)
        return out;
    for (const QJsonValue& element : *list) {
        // An element that is no object is skipped without failing the reply: a readable object
        // followed by 5 gives one record.
        if (!element.isObject())
            continue;
        QString recordError;
        // The loop goes on after a bad record, so the returned list can be short; the caller's
        // finish then rejects the reply.
        if (auto record = Record::fromJson(element.toObject(), &recordError))
            out.append(std::move(*record));
        else
            r.fail(key, QString(what + u"（" + recordError + u"）"));
    }
    return out;
}

} // namespace

std::optional<CheckinListSnapshot> CheckinListSnapshot::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    CheckinListSnapshot snapshot;
    snapshot.goals = readObjects<CheckinGoal>(r, u"goals", u"打卡目标对象");
    snapshot.pendingNudges = readObjects<CheckinNudge>(r, u"pendingNudges", u"提醒对象");
    snapshot.serverDay = r.optText(u"serverDay");
    snapshot.dayStartMinute = r.optInt(u"dayStartMinute");
    snapshot.dayStartSetting = r.optInt(u"dayStartSetting");
    if (!r.finish(error))
        return std::nullopt;
    return snapshot;
}
