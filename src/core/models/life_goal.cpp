/*
 * Turns life goals into JSON and back and makes edited copies of them. Reading passes through one
 * JsonFieldReader, which remembers the first value of a wrong JSON type while the goal is being
 * filled, so success is decided once at the end. Keys outside knownKeys travel in extra from a
 * read to the next write.
 */
#include "life_goal.h"

#include "json_extra.h"
#include "json_fields.h"
#include "utils/clock.h"

LifeGoal::LifeGoal(QString id, QString title, LifeGoalCategory category, qint64 colorValue, DateTime createdAt)
    : id(std::move(id)), title(std::move(title)), category(category), colorValue(colorValue), createdAt(createdAt),
      updatedAt(createdAt)
{
}

std::optional<LifeGoal> LifeGoal::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    const QString id = r.requiredText(u"id");
    const QString title = r.text(u"title");
    const auto category = r.enumValue(u"category", LifeGoalCategory::other);
    const qint64 color = r.optInteger(u"colorValue").value_or(defaultColor);
    const auto createdAt = r.dateTime(u"createdAt");
    // Without a readable creation time the goal is dated to the moment of the read.
    LifeGoal goal(id, title, category, color, createdAt ? *createdAt : clockNow());
    goal.targetAge = r.optInt(u"targetAge");
    goal.note = r.optText(u"note");
    goal.achievedAt = r.dateTime(u"achievedAt");
    goal.achievedAge = r.optInt(u"achievedAge");
    goal.deletedAt = r.dateTime(u"deletedAt");
    goal.dirty = r.boolean(u"dirty", false);
    goal.extra = extractExtraFields(json, knownKeys);
    // Set after the constructor, which has already made it equal to createdAt. The fallback uses
    // goal.createdAt and not a second clock reading, so a record with neither time gets two equal
    // ones.
    goal.updatedAt = r.dateTime(u"updatedAt").value_or(goal.createdAt);
    if (!r.finish(error))
        return std::nullopt;
    return goal;
}

QJsonObject LifeGoal::toJson() const
{
    // Starts from the unknown fields and writes the known ones over them, so a known key wins if
    // both hold it.
    QJsonObject out = extra;
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("title"), title);
    out.insert(QStringLiteral("category"), enumName(category));
    out.insert(QStringLiteral("targetAge"), jsonInt(targetAge));
    out.insert(QStringLiteral("colorValue"), colorValue);
    out.insert(QStringLiteral("note"), jsonText(note));
    out.insert(QStringLiteral("achievedAt"), jsonDateTime(achievedAt));
    out.insert(QStringLiteral("achievedAge"), jsonInt(achievedAge));
    out.insert(QStringLiteral("deletedAt"), jsonDateTime(deletedAt));
    out.insert(QStringLiteral("dirty"), dirty);
    out.insert(QStringLiteral("createdAt"), createdAt.toIsoString());
    out.insert(QStringLiteral("updatedAt"), updatedAt.toIsoString());
    return out;
}

LifeGoal LifeGoal::copyWith(const LifeGoalChanges& c) const
{
    LifeGoal copy = *this;
    copy.title = c.title.value_or(title);
    copy.category = c.category.value_or(category);
    copy.colorValue = c.colorValue.value_or(colorValue);
    // The clear flag wins over a new value given with it; with neither, the present age stays.
    copy.targetAge = c.clearTargetAge ? std::nullopt : (c.targetAge ? c.targetAge : targetAge);
    copy.note = c.clearNote ? std::nullopt : (c.note ? c.note : note);
    return copy;
}
