/*
 * Builds finished focus sessions, reads and writes their JSON, and makes changed copies. fromJson
 * gathers its values in a FocusSessionInit and goes through the constructor, so the fallbacks for
 * start time, target and update time hold for stored records as well. Fields kept in extra are
 * written back by toJson.
 */
#include "focus_session.h"

#include "json_extra.h"
#include "json_fields.h"
#include "utils/clock.h"

// Fills gaps from what is given: 25 minutes completed at 10:25 without a start began at 10:00.
// updatedAt falls back to editedAt, then completedAt. The fallbacks read init and not the members,
// so they do not depend on member order.
FocusSession::FocusSession(const FocusSessionInit& init)
    : id(init.id), startedAt(init.startedAt.value_or(init.completedAt.addMinutes(-init.minutes))),
      completedAt(init.completedAt), minutes(init.minutes), mode(init.mode),
      target(init.target ? init.target : FocusTarget::fromLegacy(init.itemId, init.itemTitle)), quadrant(init.quadrant),
      editedAt(init.editedAt), deletedAt(init.deletedAt), dirty(init.dirty),
      updatedAt(init.updatedAt.value_or(init.editedAt.value_or(init.completedAt))), extra(init.extra)
{
}

std::optional<FocusSession> FocusSession::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    FocusSessionInit init;
    init.id = r.text(u"id");
    const OptDateTime completedAt = r.dateTime(u"completedAt");
    // Without a completion time the moment of reading is used, so reading such a record again
    // gives a different time.
    init.completedAt = completedAt ? *completedAt : clockNow();
    init.minutes = qBound(0, r.integer(u"minutes", 0), maxMinutes);
    init.mode = r.enumValue(u"mode", FocusMode::pomodoro);
    init.startedAt = r.dateTime(u"startedAt");
    init.target = FocusTarget::fromFields(r);
    // Lenient: a value that is no text, or an unknown name, leaves the quadrant empty and does not
    // fail the record.
    if (const QJsonValue q = json.value(u"quadrant"); q.isString())
        init.quadrant = enumFromName<Quadrant>(q.toString());
    init.editedAt = r.dateTime(u"editedAt");
    init.deletedAt = r.dateTime(u"deletedAt");
    init.updatedAt = r.dateTime(u"updatedAt");
    // Records from before sync existed carry no updatedAt: they have never been pushed.
    init.dirty = r.boolean(u"dirty", !json.contains(u"updatedAt"));
    init.extra = extractExtraFields(json, knownKeys);
    if (!r.finish(error))
        return std::nullopt;
    return FocusSession(init);
}

QJsonObject FocusSession::toJson() const
{
    // Starting from extra lets the session's own fields, inserted later, win over an extra key of
    // the same name.
    QJsonObject out = extra;
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("startedAt"), startedAt.toIsoString());
    out.insert(QStringLiteral("completedAt"), completedAt.toIsoString());
    out.insert(QStringLiteral("minutes"), minutes);
    out.insert(QStringLiteral("mode"), enumName(mode));
    if (target) {
        const QJsonObject fields = target->toFields();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            out.insert(it.key(), it.value());
    }
    if (quadrant)
        out.insert(QStringLiteral("quadrant"), enumName(*quadrant));
    if (editedAt)
        out.insert(QStringLiteral("editedAt"), editedAt->toIsoString());
    out.insert(QStringLiteral("deletedAt"), jsonDateTime(deletedAt));
    out.insert(QStringLiteral("dirty"), dirty);
    out.insert(QStringLiteral("updatedAt"), updatedAt.toIsoString());
    return out;
}

FocusSession FocusSession::copyWith(const FocusSessionChanges& c) const
{
    FocusSession copy = *this;
    // An empty change means "keep", so a copy can replace the quadrant but not clear it.
    if (c.quadrant)
        copy.quadrant = c.quadrant;
    // clearDeleted wins over a given deletedAt. The flag is needed because an empty deletedAt
    // already means "keep".
    copy.deletedAt = c.clearDeleted ? std::nullopt : (c.deletedAt ? c.deletedAt : deletedAt);
    copy.dirty = c.dirty.value_or(dirty);
    copy.updatedAt = c.updatedAt.value_or(updatedAt);
    return copy;
}
