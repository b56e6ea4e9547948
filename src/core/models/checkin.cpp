/*
 * Converts check-in goals, their members, day records and queued check-ins from and to JSON. Each
 * fromJson pulls its fields through one JsonFieldReader and asks finish at the end whether the
 * record stands, so a half-read record is never returned. Errors travel upwards: a bad day record
 * is reported on its member, and a bad member on its goal, each wrapping the inner text. Queued
 * check-ins take a simpler path, where an unusable entry just yields nothing.
 */
#include "checkin.h"

#include "json_fields.h"

#include <QRegularExpression>

std::optional<CheckinDayRecord> CheckinDayRecord::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    CheckinDayRecord record;
    record.at = r.optText(u"at");
    record.note = r.optText(u"note");
    record.late = r.boolean(u"late", false);
    // The fields are read first and judged together here; a failed read gives no record, whatever
    // was already filled in.
    if (!r.finish(error))
        return std::nullopt;
    return record;
}

std::optional<CheckinMember> CheckinMember::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    CheckinMember m;
    m.userId = r.text(u"userId");
    // The fallback is the member's own initial value, so the default name and role are defined
    // only in the struct.
    m.name = r.text(u"name", m.name);
    m.avatar = r.optText(u"avatar");
    m.avatarUrl = r.optText(u"avatarUrl");
    m.role = r.text(u"role", m.role);
    m.checkedToday = r.boolean(u"checkedToday", false);
    m.checkedAt = r.optText(u"checkedAt");
    m.checkedLate = r.boolean(u"checkedLate", false);
    m.todayNote = r.optText(u"todayNote");
    m.streak = r.optInt(u"streak");
    m.monthDays = r.textFormList(u"monthDays").value_or(QStringList());
    // The map is walked by hand because its keys are day keys, not fixed names. A value that is
    // not an object is ignored here and leaves the map empty.
    if (const QJsonValue records = json.value(u"monthRecords"); records.isObject()) {
        const QJsonObject byDay = records.toObject();
        for (auto it = byDay.begin(); it != byDay.end(); ++it) {
            // A day whose value is not an object still gets an entry with an empty record, so the
            // day itself is not lost.
            CheckinDayRecord record;
            if (it.value().isObject()) {
                QString recordError;
                const auto read = CheckinDayRecord::fromJson(it.value().toObject(), &recordError);
                // The failure goes to the outer reader with the inner error in brackets. The empty
                // record stored below only keeps the loop simple.
                if (!read)
                    r.fail(u"monthRecords", QString(u"打卡记录对象（" + recordError + u"）"));
                record = read.value_or(CheckinDayRecord());
            }
            m.monthRecords.insert(it.key(), record);
        }
    }
    if (const QJsonValue counts = json.value(u"reactionCounts"); counts.isObject()) {
        const QJsonObject byEmoji = counts.toObject();
        // A count that is not a number becomes 0 and the emoji stays in the map; a fractional one
        // such as 2.7 becomes 2.
        for (auto it = byEmoji.begin(); it != byEmoji.end(); ++it)
            m.reactionCounts.insert(it.key(), it.value().isDouble() ? truncatedInt(it.value().toDouble()) : 0);
    }
    m.myReaction = r.optText(u"myReaction");
    if (!r.finish(error))
        return std::nullopt;
    return m;
}

// Writes the member for the cache. Keys left out here read back as the same defaults in fromJson:
// no avatar, not late, an empty day list. The month records are not written, so a member that went
// through the cache comes back without them.
QJsonObject CheckinMember::toJson() const
{
    QJsonObject out;
    out.insert(QStringLiteral("userId"), userId);
    out.insert(QStringLiteral("name"), name);
    if (avatar)
        out.insert(QStringLiteral("avatar"), *avatar);
    if (avatarUrl)
        out.insert(QStringLiteral("avatarUrl"), *avatarUrl);
    out.insert(QStringLiteral("role"), role);
    out.insert(QStringLiteral("checkedToday"), checkedToday);
    // checkedAt and todayNote get their key even when absent, unlike the optional fields around
    // them that are skipped.
    out.insert(QStringLiteral("checkedAt"), jsonText(checkedAt));
    if (checkedLate)
        out.insert(QStringLiteral("checkedLate"), true);
    out.insert(QStringLiteral("todayNote"), jsonText(todayNote));
    if (streak)
        out.insert(QStringLiteral("streak"), *streak);
    if (!monthDays.isEmpty())
        out.insert(QStringLiteral("monthDays"), QJsonArray::fromStringList(monthDays));
    if (!reactionCounts.isEmpty()) {
        QJsonObject counts;
        for (auto it = reactionCounts.begin(); it != reactionCounts.end(); ++it)
            counts.insert(it.key(), it.value());
        out.insert(QStringLiteral("reactionCounts"), counts);
    }
    if (myReaction)
        out.insert(QStringLiteral("myReaction"), *myReaction);
    return out;
}

std::optional<CheckinGoal> CheckinGoal::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    CheckinGoal g;
    g.id = r.text(u"id");
    g.title = r.text(u"title");
    g.icon = r.optText(u"icon");
    // The colour is held in 64 bits because an opaque ARGB value such as 0xFF000000 is 4278190080,
    // above the largest int.
    g.colorValue = r.optInteger(u"colorValue").value_or(0);
    // Only the exact text "weekly" makes a weekly goal; a missing, unknown or non-text value gives
    // daily and raises no error.
    g.freqType =
        json.value(u"freqType") == QJsonValue(QStringLiteral("weekly")) ? CheckinFreq::weekly : CheckinFreq::daily;
    g.weekdays = r.intList(u"weekdays").value_or(QList<int>());
    g.startMinute = r.optInt(u"startMinute");
    g.endMinute = r.optInt(u"endMinute");
    g.remindMinute = r.optInt(u"remindMinute");
    g.shared = r.boolean(u"shared", false);
    g.inviteCode = r.optText(u"inviteCode");
    g.status = r.text(u"status", g.status);
    g.role = r.text(u"role", g.role);
    // Without these keys the goal counts as having one member and being due today, the same values
    // the struct starts with.
    g.memberCount = r.integer(u"memberCount", 1);
    g.scheduledToday = r.boolean(u"scheduledToday", true);
    g.checkedToday = r.boolean(u"checkedToday", false);
    g.todayNote = r.optText(u"todayNote");
    g.checkedAt = r.optText(u"checkedAt");
    g.checkedLate = r.boolean(u"checkedLate", false);
    g.streak = r.integer(u"streak", 0);
    g.totalDays = r.optInt(u"totalDays");
    g.circleStreak = r.integer(u"circleStreak", 0);
    if (const auto members = r.array(u"members")) {
        for (const QJsonValue& element : *members) {
            // An element that is not an object is skipped silently, while an object that cannot be
            // read is reported as an error of the whole goal.
            if (!element.isObject())
                continue;
            QString memberError;
            if (const auto member = CheckinMember::fromJson(element.toObject(), &memberError))
                g.members.append(*member);
            else
                r.fail(u"members", QString(u"成员对象（" + memberError + u"）"));
        }
    }
    g.updatedAt = r.optText(u"updatedAt");
    if (!r.finish(error))
        return std::nullopt;
    return g;
}

// Writes the goal for the cache. Most keys are always present; checkedLate and totalDays appear
// only when there is something to say, and fromJson gives false and no value for them otherwise.
QJsonObject CheckinGoal::toJson() const
{
    QJsonObject out;
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("title"), title);
    out.insert(QStringLiteral("icon"), jsonText(icon));
    out.insert(QStringLiteral("colorValue"), colorValue);
    out.insert(QStringLiteral("freqType"), enumName(freqType));
    out.insert(QStringLiteral("weekdays"), jsonIntList(weekdays));
    out.insert(QStringLiteral("startMinute"), jsonInt(startMinute));
    out.insert(QStringLiteral("endMinute"), jsonInt(endMinute));
    out.insert(QStringLiteral("remindMinute"), jsonInt(remindMinute));
    out.insert(QStringLiteral("shared"), shared);
    out.insert(QStringLiteral("inviteCode"), jsonText(inviteCode));
    out.insert(QStringLiteral("status"), status);
    out.insert(QStringLiteral("role"), role);
    out.insert(QStringLiteral("memberCount"), memberCount);
    out.insert(QStringLiteral("scheduledToday"), scheduledToday);
    out.insert(QStringLiteral("checkedToday"), checkedToday);
    out.insert(QStringLiteral("todayNote"), jsonText(todayNote));
    out.insert(QStringLiteral("checkedAt"), jsonText(checkedAt));
    if (checkedLate)
        out.insert(QStringLiteral("checkedLate"), true);
    out.insert(QStringLiteral("streak"), streak);
    if (totalDays)
        out.insert(QStringLiteral("totalDays"), *totalDays);
    out.insert(QStringLiteral("circleStreak"), circleStreak);
    // The list is written even when empty; each member goes through its own toJson and so loses
    // its month records.
    QJsonArray memberList;
    for (const CheckinMember& m : members)
        memberList.append(m.toJson());
    out.insert(QStringLiteral("members"), memberList);
    out.insert(QStringLiteral("updatedAt"), jsonText(updatedAt));
    return out;
}

std::optional<PendingCheckin> PendingCheckin::tryFromJson(const QJsonValue& value)
{
    // Built once, on the first call. Both month and day need two digits, so 2025-3-9 does not
    // match.
    static const QRegularExpression dayForm(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    // toString gives an empty text for a value that is not a string, so a numeric goal id is
    // dropped by the check below like a missing one.
    const QString goalId = o.value(u"goalId").toString().trimmed();
    const QString day = o.value(u"day").toString().trimmed();
    const auto at = DateTime::parse(o.value(u"at").toString());
    if (goalId.isEmpty() || !dayForm.match(day).hasMatch() || !at)
        return std::nullopt;
    // A note of another type is treated as no note and does not cost the check-in; an empty text
    // is kept as a note.
    const QJsonValue note = o.value(u"note");
    return PendingCheckin{goalId, day, *at, note.isString() ? std::optional<QString>(note.toString()) : std::nullopt};
}

QJsonObject PendingCheckin::toJson() const
{
    QJsonObject out{
        {QStringLiteral("goalId"), goalId},
        {QStringLiteral("day"), day},
        {QStringLiteral("at"), at.toIsoString()},
    };
    // The key is left out without a note, which tryFromJson reads back as no note.
    if (note)
        out.insert(QStringLiteral("note"), *note);
    return out;
}
