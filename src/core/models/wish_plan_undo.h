#pragma once

#include "item.h"
#include "routine.h"
#include "wish_plan.h"

#include <optional>

enum class PlanUndoEntity { plan, item, routine };

template <> struct EnumNames<PlanUndoEntity> {
    static constexpr std::array names{u"plan", u"item", u"routine"};
};

// The plan's shape as a revision found it: what undoing the revision puts back. Each field is none when the
// stored entry did not carry it, and then stays as it is.
struct PlanShapeSnapshot {
    QList<PlanPhase> phases;
    QList<PlanTask> tasks;
    std::optional<QString> summary;
    std::optional<QDate> targetDate;
    std::optional<int> weeklyBudgetMinutes;
};

// One entry of a revision's undo list, in its three stored shapes: the plan's shape before the revision,
// an item or routine as it was before, or an item or routine the revision created. Build entries with the
// static makers and read them with read(), never by hand.
struct PlanUndoEntry {
    static QJsonObject planSnapshot(const WishPlan& plan);
    static QJsonObject entrySnapshot(const Item& item);
    static QJsonObject entrySnapshot(const Routine& routine);
    // entity is item or routine.
    static QJsonObject createdEntry(PlanUndoEntity entity, const QString& id);

    // None for an entity this build does not know or an entry it cannot read; replaying passes over those.
    static std::optional<PlanUndoEntry> read(const QJsonObject& json);

    PlanUndoEntity entity = PlanUndoEntity::plan;
    bool created = false;
    QString id; // created entries
    std::optional<PlanShapeSnapshot> plan;
    std::optional<Item> item;
    std::optional<Routine> routine;
};
