/*
 * Turns the state a plan revision replaces into JSON undo entries and reads such entries back. An
 * entry names its entity and then carries either a data object or, for something the revision
 * created, an id with a created flag. read() settles the entity first, since that decides which of
 * the other fields count. The field names written by the makers and looked up by the readers have
 * to stay the same, or stored entries can no longer be read.
 */
#include "wish_plan_undo.h"

#include "json_fields.h"

namespace {

QJsonObject entry(PlanUndoEntity entity, const QJsonObject& data)
{
    return QJsonObject{{QStringLiteral("entity"), enumName(entity)}, {QStringLiteral("data"), data}};
}

// Each field is read on its own, so a missing or mistyped one does not cost the others. A missing
// list reads as an empty one.
PlanShapeSnapshot readShape(const QJsonObject& data)
{
    PlanShapeSnapshot shape;
    shape.phases = parsePlanList<PlanPhase>(data.value(u"phases"), &PlanPhase::fromJson);
    shape.tasks = parsePlanList<PlanTask>(data.value(u"tasks"), &PlanTask::fromJson);
    if (const QJsonValue summary = data.value(u"summary"); summary.isString())
        shape.summary = summary.toString();
    // planSnapshot writes this day as a local date-time; only the date is taken back.
    shape.targetDate = parsePlanDay(data.value(u"targetDate"));
    if (const QJsonValue budget = data.value(u"weeklyBudgetMinutes"); budget.isDouble())
        shape.weeklyBudgetMinutes = truncatedInt(budget.toDouble());
    return shape;
}

} // namespace

QJsonObject PlanUndoEntry::planSnapshot(const WishPlan& plan)
{
    return entry(PlanUndoEntity::plan,
                 QJsonObject{
                     {QStringLiteral("phases"), planListJson(plan.phases)},
                     {QStringLiteral("tasks"), planListJson(plan.tasks)},
                     {QStringLiteral("summary"), plan.summary},
                     {QStringLiteral("targetDate"), DateTime::local(plan.targetDate).toIsoString()},
                     {QStringLiteral("weeklyBudgetMinutes"), plan.weeklyBudgetMinutes},
                 });
}

QJsonObject PlanUndoEntry::entrySnapshot(const Item& item)
{
    return entry(PlanUndoEntity::item, item.toJson());
}

QJsonObject PlanUndoEntry::entrySnapshot(const Routine& routine)
{
    return entry(PlanUndoEntity::routine, routine.toJson());
}

QJsonObject PlanUndoEntry::createdEntry(PlanUndoEntity entity, const QString& id)
{
    return QJsonObject{
        {QStringLiteral("entity"), enumName(entity)}, {QStringLiteral("id"), id}, {QStringLiteral("created"), true}};
}

std::optional<PlanUndoEntry> PlanUndoEntry::read(const QJsonObject& json)
{
    const QJsonValue entityName = json.value(u"entity");
    const auto entity = entityName.isString() ? enumFromName<PlanUndoEntity>(entityName.toString()) : std::nullopt;
    if (!entity)
        return std::nullopt;
    PlanUndoEntry out;
    out.entity = *entity;
    const QJsonValue data = json.value(u"data");
    // Tested before the created flag, so a plan entry needs its data object whatever else it
    // carries.
    if (*entity == PlanUndoEntity::plan) {
        if (!data.isObject())
            return std::nullopt;
        out.plan = readShape(data.toObject());
        return out;
    }
    // Just the JSON boolean true marks a created entry; 1 or "true" goes on to the data branch
    // below.
    if (json.value(u"created") == QJsonValue(true)) {
        const QJsonValue id = json.value(u"id");
        if (!id.isString())
            return std::nullopt;
        out.created = true;
        out.id = id.toString();
        return out;
    }
    if (!data.isObject())
        return std::nullopt;
    if (*entity == PlanUndoEntity::item)
        out.item = Item::fromJson(data.toObject());
    else
        out.routine = Routine::fromJson(data.toObject());
    if (!out.item && !out.routine)
        return std::nullopt;
    // The id is copied from the record, so it is found in the same place as for a created entry.
    out.id = out.item ? out.item->id : out.routine->id;
    return out;
}
