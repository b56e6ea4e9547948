/*
 * Reads shared lists, their members and tasks, pending done marks and invites from JSON, and
 * writes all but the invites back. Each fromJson reads its fields through a JsonFieldReader and
 * then calls finishOrThrow, so a field the reader rejects ends in a FormatException, not in a
 * half-read record. Each writeJson appends one object to the caller's writer, which lets a list
 * nest its members; the toJson methods wrap that for a text of its own.
 */
#include "shared_list.h"

#include "json_fields.h"
#include "utils/app_exception.h"
#include "utils/json_text_writer.h"

#include <QJsonArray>

namespace {

// Called after the fields are read, as the reader only notes what is wrong. `record` goes in front
// of the message to tell which type failed.
void finishOrThrow(const JsonFieldReader& reader, const char* record)
{
    if (!reader.ok())
        throw FormatException(std::string(record) + ": " + reader.error().toStdString());
}

// Only a non-empty text counts; what does not parse is none, never a failure.
OptDateTime readInstant(const QJsonObject& json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    const auto parsed = DateTime::parse(value.toString());
    if (!parsed)
        return std::nullopt;
    // Held in local time, while writeInstant writes UTC: the moment stays the same though the text
    // may differ.
    return parsed->toLocal();
}

void writeInstant(JsonTextWriter& out, const OptDateTime& value)
{
    // Null is what readInstant takes as none, so an unset time survives a round trip.
    if (!value || value->isNull())
        out.null();
    else
        out.text(value->toUtcIsoString());
}

} // namespace

SharedMember SharedMember::fromJson(const QJsonObject& json)
{
    JsonFieldReader r(json);
    SharedMember m;
    m.userId = r.text(u"userId");
    // The member's own default is passed in, so a missing name keeps it; role below does the same.
    m.name = r.text(u"name", m.name);
    m.avatar = r.optText(u"avatar");
    m.avatarUrl = r.optText(u"avatarUrl");
    m.role = r.text(u"role", m.role);
    finishOrThrow(r, "SharedMember");
    return m;
}

void SharedMember::writeJson(JsonTextWriter& out) const
{
    out.beginObject();
    out.key(u"userId").text(userId);
    out.key(u"name").text(name);
    out.key(u"avatar").optText(avatar);
    out.key(u"avatarUrl").optText(avatarUrl);
    out.key(u"role").text(role);
    out.endObject();
}

// The pointer leads into `members`, so it must not outlive this list or a change to its members.
// Null means no id was given or nobody has it.
const SharedMember* SharedList::memberById(const std::optional<QString>& userId) const
{
    if (!userId)
        return nullptr;
    for (const SharedMember& member : members) {
        if (member.userId == *userId)
            return &member;
    }
    return nullptr;
}

// Makes the copy that counts as seen up to the given number. That number is taken as it is,
// without comparing it to seq or the earlier seenSeq, and unseen is cleared whatever it is.
SharedList SharedList::copyWith(qint64 newSeenSeq) const
{
    SharedList copy = *this;
    copy.seenSeq = newSeenSeq;
    copy.unseen = false;
    return copy;
}

SharedList SharedList::fromJson(const QJsonObject& json)
{
    JsonFieldReader r(json);
    SharedList l;
    l.id = r.text(u"id");
    l.title = r.text(u"title");
    l.ownerId = r.text(u"ownerId");
    l.role = r.optText(u"role");
    l.inviteCode = r.text(u"inviteCode");
    l.seq = r.optInteger(u"seq").value_or(0);
    l.seenSeq = r.optInteger(u"seenSeq").value_or(0);
    l.unseen = r.boolean(u"unseen", false);
    l.maxMembers = r.integer(u"maxMembers", 20);
    l.openCount = r.integer(u"openCount", 0);
    l.mineOpenCount = r.integer(u"mineOpenCount", 0);
    finishOrThrow(r, "SharedList");
    if (const auto members = r.array(u"members")) {
        for (const QJsonValue& element : *members) {
            // An element that is not an object is skipped, but an object with a bad field throws
            // and takes the whole list with it.
            if (element.isObject())
                l.members.append(SharedMember::fromJson(element.toObject()));
        }
    }
    // Checked a second time because `members` was read after the first check.
    finishOrThrow(r, "SharedList");
    return l;
}

void SharedList::writeJson(JsonTextWriter& out) const
{
    out.beginObject();
    out.key(u"id").text(id);
    out.key(u"title").text(title);
    out.key(u"ownerId").text(ownerId);
    out.key(u"role").optText(role);
    out.key(u"inviteCode").text(inviteCode);
    out.key(u"seq").number(seq);
    out.key(u"seenSeq").number(seenSeq);
    out.key(u"unseen").boolean(unseen);
    out.key(u"maxMembers").number(maxMembers);
    out.key(u"openCount").number(openCount);
    out.key(u"mineOpenCount").number(mineOpenCount);
    out.key(u"members").beginArray();
    for (const SharedMember& member : members)
        member.writeJson(out);
    out.endArray();
    out.endObject();
}

QString SharedList::toJson() const
{
    JsonTextWriter out;
    writeJson(out);
    return out.take();
}

// dueDay stays a text and is read only here, so one that names no real day, such as "2025-02-30",
// gives no date yet is written back unchanged.
std::optional<QDate> SharedTask::due() const
{
    if (!dueDay)
        return std::nullopt;
    const QDate date = QDate::fromString(*dueDay, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// clearDone wins over the other two arguments. Without it doneAt is replaced even by none, while
// doneBy changes only when a new one is given.
SharedTask SharedTask::copyWith(OptDateTime newDoneAt, std::optional<QString> newDoneBy, bool clearDone) const
{
    SharedTask copy = *this;
    if (clearDone) {
        copy.doneAt.reset();
        copy.doneBy.reset();
        return copy;
    }
    copy.doneAt = std::move(newDoneAt);
    if (newDoneBy)
        copy.doneBy = std::move(newDoneBy);
    return copy;
}

SharedTask SharedTask::fromJson(const QJsonObject& json)
{
    JsonFieldReader r(json);
    SharedTask t;
    t.id = r.text(u"id");
    t.listId = r.text(u"listId");
    t.title = r.text(u"title");
    t.note = r.optText(u"note");
    t.dueDay = r.optText(u"dueDay");
    t.authorId = r.optText(u"authorId");
    t.assigneeId = r.optText(u"assigneeId");
    // Read past the reader, as createdAt is below: a time that does not parse leaves the task
    // without one and does not throw.
    t.doneAt = readInstant(json, u"doneAt");
    t.doneBy = r.optText(u"doneBy");
    t.version = r.optInteger(u"version").value_or(1);
    t.seq = r.optInteger(u"seq").value_or(0);
    t.deleted = r.boolean(u"deleted", false);
    t.createdAt = readInstant(json, u"createdAt");
    finishOrThrow(r, "SharedTask");
    return t;
}

void SharedTask::writeJson(JsonTextWriter& out) const
{
    out.beginObject();
    out.key(u"id").text(id);
    out.key(u"listId").text(listId);
    out.key(u"title").text(title);
    out.key(u"note").optText(note);
    out.key(u"dueDay").optText(dueDay);
    out.key(u"authorId").optText(authorId);
    out.key(u"assigneeId").optText(assigneeId);
    // The key is written alone here, and writeInstant must follow at once with its one value, a
    // text or null.
    out.key(u"doneAt");
    writeInstant(out, doneAt);
    out.key(u"doneBy").optText(doneBy);
    out.key(u"version").number(version);
    out.key(u"seq").number(seq);
    out.key(u"deleted").boolean(deleted);
    out.key(u"createdAt");
    writeInstant(out, createdAt);
    out.endObject();
}

QString SharedTask::toJson() const
{
    JsonTextWriter out;
    writeJson(out);
    return out.take();
}

SharedPendingDone SharedPendingDone::fromJson(const QJsonObject& json)
{
    JsonFieldReader r(json);
    SharedPendingDone p;
    p.taskId = r.text(u"taskId");
    p.listId = r.text(u"listId");
    p.done = r.boolean(u"done", false);
    finishOrThrow(r, "SharedPendingDone");
    return p;
}

void SharedPendingDone::writeJson(JsonTextWriter& out) const
{
    out.beginObject();
    out.key(u"taskId").text(taskId);
    out.key(u"listId").text(listId);
    // Written even when false, so the stored mark says outright which way it goes.
    out.key(u"done").boolean(done);
    out.endObject();
}

SharedInvite SharedInvite::fromJson(const QJsonObject& json)
{
    JsonFieldReader r(json);
    r.optText(u"code"); // not kept, but must be a text when present
    SharedInvite i;
    i.listId = r.text(u"listId");
    i.title = r.text(u"title");
    i.ownerName = r.text(u"ownerName");
    i.memberCount = r.integer(u"memberCount", 0);
    // The same fallback of 20 as in SharedList::fromJson; change them together so that an invite
    // and its list agree.
    i.maxMembers = r.integer(u"maxMembers", 20);
    i.alreadyMember = r.boolean(u"alreadyMember", false);
    finishOrThrow(r, "SharedInvite");
    return i;
}
