/*
 * Converts to-do items to and from JSON, makes changed copies and works out when a reminder is
 * due. fromJson reads through one JsonFieldReader and yields an item only if no field failed.
 * toJson and appendJson write the same keys, the latter straight into a byte buffer in the exact
 * order readJson matches, so a new field has to go into all four methods and into knownKeys
 * together. The reminder methods compute from the anchor and lead minutes on each call and store
 * nothing.
 */
#include "item.h"

#include "json_extra.h"
#include "json_fields.h"
#include "utils/clock.h"
#include "utils/json_utf8.h"

#include <QJsonDocument>

namespace {

// Returns the shared constant, not the decoded string, so anchored items hold no text of their
// own. Any other value, even one of the wrong type, reads as no anchor and does not fail the item.
std::optional<QString> readAnchor(const QJsonValue& v)
{
    if (v == QJsonValue(Item::anchorSchedule))
        return Item::anchorSchedule;
    if (v == QJsonValue(Item::anchorDeadline))
        return Item::anchorDeadline;
    return std::nullopt;
}

// The name as a view into the static table, so writing an enum builds no QString. A value outside
// the table gives an empty view instead of reading past its end.
template <typename E> QStringView nameOf(E value)
{
    const auto& names = EnumNames<E>::names;
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? QStringView(names[index]) : QStringView();
}

} // namespace

Item::Item(QString id, QString title, DateTime createdAt, DateTime updatedAt)
    : id(std::move(id)), title(std::move(title)), createdAt(std::move(createdAt)), updatedAt(std::move(updatedAt))
{
}

std::optional<Item> Item::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    const QString id = r.requiredText(u"id");
    const QString title = r.text(u"title");
    const auto createdAt = r.dateTime(u"createdAt");
    const auto updatedAt = r.dateTime(u"updatedAt");
    // A time that is missing, null or unparseable is replaced by the clock; only a non-text value
    // makes the record fail.
    Item item(id, title, createdAt ? *createdAt : clockNow(), updatedAt ? *updatedAt : clockNow());
    item.note = r.optText(u"note");
    item.deadline = r.dateTime(u"deadline");
    // The fallback is also the default of the member, so an item without this key equals a freshly
    // built one in this field.
    item.quadrant = r.enumValue(u"quadrant", Quadrant::unsorted);
    item.parentId = r.optText(u"parentId");
    item.status = r.enumValue(u"status", ItemStatus::todo);
    item.remindAt = r.dateTime(u"remindAt");
    item.remindAnchor = readAnchor(json.value(u"remindAnchor"));
    item.remindLeadMinutes = r.integer(u"remindLeadMinutes", 0);
    item.completedAt = r.dateTime(u"completedAt");
    item.scheduledAt = r.dateTime(u"scheduledAt");
    item.order = r.integer(u"order", 0);
    item.tags = r.textFormList(u"tags").value_or(QStringList());
    // A malformed link is dropped; being a known key, it is not carried in extra either.
    item.planLink = PlanLink::fromJson(json.value(u"wishPlan"));
    item.deletedAt = r.dateTime(u"deletedAt");
    item.dirty = r.boolean(u"dirty", false);
    // Keys in knownKeys are left out of extra. A field read above but not listed there would be
    // kept twice, and would also push appendJson onto its slow path.
    item.extra = extractExtraFields(json, knownKeys);
    if (!r.finish(error))
        return std::nullopt;
    return item;
}

QJsonObject Item::toJson() const
{
    // Unknown keys go in first so that the known ones overwrite them on a clash.
    QJsonObject out = extra;
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("title"), title);
    out.insert(QStringLiteral("note"), jsonText(note));
    out.insert(QStringLiteral("deadline"), jsonDateTime(deadline));
    out.insert(QStringLiteral("quadrant"), enumName(quadrant));
    out.insert(QStringLiteral("parentId"), jsonText(parentId));
    out.insert(QStringLiteral("status"), enumName(status));
    out.insert(QStringLiteral("remindAt"), jsonDateTime(remindAt));
    out.insert(QStringLiteral("remindAnchor"), jsonText(remindAnchor));
    out.insert(QStringLiteral("remindLeadMinutes"), remindLeadMinutes);
    out.insert(QStringLiteral("completedAt"), jsonDateTime(completedAt));
    out.insert(QStringLiteral("scheduledAt"), jsonDateTime(scheduledAt));
    out.insert(QStringLiteral("order"), order);
    out.insert(QStringLiteral("tags"), QJsonArray::fromStringList(tags));
    // Unlike the other optional fields, which are written as null, a missing link leaves its key
    // out. The remove also covers a key of that name in extra.
    if (planLink)
        out.insert(QStringLiteral("wishPlan"), planLink->toJson());
    else
        out.remove(QStringLiteral("wishPlan"));
    out.insert(QStringLiteral("deletedAt"), jsonDateTime(deletedAt));
    out.insert(QStringLiteral("dirty"), dirty);
    out.insert(QStringLiteral("createdAt"), createdAt.toIsoString());
    out.insert(QStringLiteral("updatedAt"), updatedAt.toIsoString());
    return out;
}

void Item::appendJson(QByteArray& out) const
{
    using namespace JsonUtf8;
    // The direct writer below knows only the fixed keys, so an item with extra keys takes the
    // general route through toJson.
    if (!extra.isEmpty()) {
        // Keys of newer versions sort in among the known ones: left to QJsonDocument.
        out.append(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
        return;
    }
    // The keys in QJsonObject's (sorted) order.
    out.append('{');
    // Each key is followed by its value and then a comma, except the last. Changing this order or
    // adding a blank makes readJson refuse the text, and the item then goes through the slower
    // fromJson.
    appendKey(out, "completedAt");
    appendDateTime(out, completedAt);
    out.append(',');
    appendKey(out, "createdAt");
    appendString(out, createdAt.toIsoString());
    out.append(',');
    appendKey(out, "deadline");
    appendDateTime(out, deadline);
    out.append(',');
    appendKey(out, "deletedAt");
    appendDateTime(out, deletedAt);
    out.append(',');
    appendKey(out, "dirty");
    appendBool(out, dirty);
    out.append(',');
    appendKey(out, "id");
    appendString(out, id);
    out.append(',');
    appendKey(out, "note");
    appendOptString(out, note);
    out.append(',');
    appendKey(out, "order");
    appendInt(out, order);
    out.append(',');
    appendKey(out, "parentId");
    appendOptString(out, parentId);
    out.append(',');
    appendKey(out, "quadrant");
    appendString(out, nameOf(quadrant));
    out.append(',');
    appendKey(out, "remindAnchor");
    appendOptString(out, remindAnchor);
    out.append(',');
    appendKey(out, "remindAt");
    appendDateTime(out, remindAt);
    out.append(',');
    appendKey(out, "remindLeadMinutes");
    appendInt(out, remindLeadMinutes);
    out.append(',');
    appendKey(out, "scheduledAt");
    appendDateTime(out, scheduledAt);
    out.append(',');
    appendKey(out, "status");
    appendString(out, nameOf(status));
    out.append(',');
    appendKey(out, "tags");
    out.append('[');
    // The comma goes before every tag but the first, so an empty list comes out as [].
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (i > 0)
            out.append(',');
        appendString(out, tags.at(i));
    }
    out.append(']');
    out.append(',');
    appendKey(out, "title");
    appendString(out, title);
    out.append(',');
    appendKey(out, "updatedAt");
    appendString(out, updatedAt.toIsoString());
    // This key sorts after updatedAt, so it can be left out without disturbing the commas; it
    // brings its own leading one.
    if (planLink) {
        out.append(',');
        appendKey(out, "wishPlan");
        out.append('{');
        // Written only when true; readPlanLink takes its absence as false.
        if (planLink->edited) {
            appendKey(out, "edited");
            // The five bytes include the comma that separates this value from the phase key.
            out.append("true,", 5);
        }
        appendKey(out, "phase");
        appendInt(out, planLink->phase);
        out.append(',');
        appendKey(out, "planId");
        appendString(out, planLink->planId);
        out.append(',');
        appendKey(out, "taskKey");
        appendString(out, planLink->taskKey);
        out.append(',');
        appendKey(out, "wishId");
        appendString(out, planLink->wishId);
        out.append('}');
    }
    out.append('}');
}

// Copies the whole item, then applies the changes. Fields that ItemChanges does not carry, such as
// status, order and completedAt, keep their old values.
Item Item::copyWith(const ItemChanges& c) const
{
    Item copy = *this;
    if (c.title)
        copy.title = *c.title;
    if (c.quadrant)
        copy.quadrant = *c.quadrant;
    if (c.remindLeadMinutes)
        copy.remindLeadMinutes = *c.remindLeadMinutes;
    // There is no clear flag for the link, so a copy can replace it but not remove it.
    if (c.planLink)
        copy.planLink = c.planLink;
    if (c.dirty)
        copy.dirty = *c.dirty;
    if (c.updatedAt)
        copy.updatedAt = *c.updatedAt;
    if (c.tags)
        copy.tags = *c.tags;
    // The clear flag is tested first, so it wins when a new note is also given.
    if (c.clearNote)
        copy.note = std::nullopt;
    else if (c.note)
        copy.note = *c.note;
    // Three cases in order: cleared, replaced, kept. With neither a flag nor a value the old
    // deadline stays.
    copy.deadline = c.clearDeadline ? std::nullopt : (c.deadline ? c.deadline : deadline);
    copy.remindAt = c.clearRemind ? std::nullopt : (c.remindAt ? c.remindAt : remindAt);
    if (c.clearRemindAnchor)
        copy.remindAnchor = std::nullopt;
    else if (c.remindAnchor)
        copy.remindAnchor = *c.remindAnchor;
    copy.scheduledAt = c.clearScheduled ? std::nullopt : (c.scheduledAt ? c.scheduledAt : scheduledAt);
    return copy;
}

OptDateTime Item::effectiveRemindAt() const
{
    // A negative lead counts as zero, so an anchored reminder can't fire after its anchor.
    const int lead = qMax(0, remindLeadMinutes);
    // With a lead of 30 and a schedule at 10:00 this gives 09:30. Without a schedule there is no
    // reminder, even if remindAt is set.
    if (remindAnchor == anchorSchedule)
        return scheduledAt ? OptDateTime(scheduledAt->addMinutes(-lead)) : std::nullopt;
    if (remindAnchor == anchorDeadline)
        return deadline ? OptDateTime(deadline->addMinutes(-lead)) : std::nullopt;
    return remindAt;
}

QString Item::remindSummary() const
{
    const int n = remindLeadMinutes;
    // The schedule wording stays in minutes, so a lead of 120 reads as 120 分钟 here and as 2 小时 for
    // a deadline.
    if (remindAnchor == anchorSchedule)
        return n > 0 ? u"排期前 " + QString::number(n) + u" 分钟" : QStringLiteral("排期时");
    if (remindAnchor == anchorDeadline) {
        if (n <= 0)
            return QStringLiteral("截止时");
        // Only whole hours switch the unit: 120 gives 2 小时, while 90 stays 90 分钟. Zero was handled
        // above, as it would also divide evenly.
        if (n % 60 == 0)
            return u"截止前 " + QString::number(n / 60) + u" 小时";
        return u"截止前 " + QString::number(n) + u" 分钟";
    }
    return {};
}
