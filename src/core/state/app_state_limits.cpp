// The editors' side of the table of what the program holds: each addition and edit is weighed as every way in
// weighs it (ListWeight over RecordLimits::measure), and a refusal says which list and what makes room.
#include "app_state.h"
#include "list_weight.h"

#include <algorithm>

namespace {
// Ties a record type to its list at compile time; the result picks both the entry in m_listWeights
// and the limits. A type without a branch of its own falls through to FocusSession and would be
// weighed as one, so a new record type needs a branch here and a matching one in _recordsOf.
template <typename Record> constexpr SyncEntity entityOfRecord()
{
    if constexpr (std::is_same_v<Record, Item>)
        return SyncEntity::Item;
    else if constexpr (std::is_same_v<Record, Routine>)
        return SyncEntity::Routine;
    else if constexpr (std::is_same_v<Record, SpecialDay>)
        return SyncEntity::SpecialDay;
    else if constexpr (std::is_same_v<Record, LifeGoal>)
        return SyncEntity::LifeGoal;
    else if constexpr (std::is_same_v<Record, WishPlan>)
        return SyncEntity::WishPlan;
    else if constexpr (std::is_same_v<Record, Inspiration>)
        return SyncEntity::Inspiration;
    else
        return SyncEntity::FocusSession;
}

// A list as the user names it.
QString listNameOf(SyncEntity entity)
{
    switch (entity) {
    case SyncEntity::Item:
        return QStringLiteral("待办");
    case SyncEntity::Routine:
        return QStringLiteral("例行");
    case SyncEntity::SpecialDay:
        return QStringLiteral("记录的日子");
    case SyncEntity::LifeGoal:
        return QStringLiteral("愿望");
    case SyncEntity::WishPlan:
        return QStringLiteral("心愿计划");
    case SyncEntity::Inspiration:
        return QStringLiteral("灵感");
    case SyncEntity::FocusSession:
        return QStringLiteral("专注记录");
    case SyncEntity::RoutineCheckin:
    case SyncEntity::Unknown:
        break;
    }
    // RoutineCheckin and Unknown both leave the switch and share this name.
    return QStringLiteral("打卡记录");
}

// The kinds whose deleted records wait in the trash; the others' wait until they are purged.
bool trashHolds(SyncEntity entity)
{
    // Only chooses the wording of a refusal; whether a record is taken does not depend on it.
    return entity != SyncEntity::FocusSession && entity != SyncEntity::WishPlan;
}

// Counts the records that still sit in the list with deletedAt set. The number goes into the
// refusal text, not into the weighing.
template <typename Record> qsizetype deletedIn(const QList<Record>& records)
{
    return std::count_if(records.cbegin(), records.cend(), [](const Record& record) { return record.deletedAt; });
}
} // namespace

// Asks whether one record fits, without storing it: the caller writes to the list only after true.
// `at` is the index of the record being replaced, or negative for an addition, which also decides
// whether the message speaks of adding or saving. A refusal has already been told through
// addRefused when false comes back, so callers just stop.
template <typename Record> bool AppState::_takes(qsizetype at, const Record& record)
{
    constexpr SyncEntity entity = entityOfRecord<Record>();
    const QList<Record>& records = _recordsOf<Record>();
    const std::optional<ListRefusal> refused =
        m_listWeights[size_t(entity)].weigh(records, at, RecordLimits::measure(record), listLimitsOf(entity));
    if (refused)
        _tellRefused(entity, *refused, deletedIn(records), at < 0);
    return !refused;
}

// Weighs a batch together, so records that would fit one by one but not all at once are refused as
// a whole, with a single message. As with _takes, nothing is stored here.
template <typename Record> bool AppState::_takesAll(const QList<Record>& added)
{
    constexpr SyncEntity entity = entityOfRecord<Record>();
    const QList<Record>& records = _recordsOf<Record>();
    const std::optional<ListRefusal> refused =
        m_listWeights[size_t(entity)].weighAdded(records, added, listLimitsOf(entity));
    if (refused)
        _tellRefused(entity, *refused, deletedIn(records), true);
    return !refused;
}

// Hands out the live list, deleted records included, by reference. The branches must pair types
// and lists as entityOfRecord pairs types and entities, or a list would be held to another's
// limits.
template <typename Record> const QList<Record>& AppState::_recordsOf() const
{
    if constexpr (std::is_same_v<Record, Item>)
        return m_items.list();
    else if constexpr (std::is_same_v<Record, Routine>)
        return m_routines;
    else if constexpr (std::is_same_v<Record, SpecialDay>)
        return m_specialDays;
    else if constexpr (std::is_same_v<Record, LifeGoal>)
        return m_lifeGoals;
    else if constexpr (std::is_same_v<Record, WishPlan>)
        return m_wishPlans;
    else if constexpr (std::is_same_v<Record, Inspiration>)
        return m_inspirations;
    else
        return m_focusSessions;
}

// The template bodies are in this source file, so calls from other files link only against the
// types instantiated here. Taking a batch of another type elsewhere, say of WishPlan, needs its
// own _takesAll line.
template bool AppState::_takes(qsizetype, const Item&);
template bool AppState::_takes(qsizetype, const Routine&);
template bool AppState::_takes(qsizetype, const SpecialDay&);
template bool AppState::_takes(qsizetype, const LifeGoal&);
template bool AppState::_takes(qsizetype, const WishPlan&);
template bool AppState::_takes(qsizetype, const Inspiration&);
template bool AppState::_takes(qsizetype, const FocusSession&);
template bool AppState::_takesAll(const QList<Item>&);
template bool AppState::_takesAll(const QList<Routine>&);

// Check-ins are not records of a list, so they are weighed by key against the check-in and
// check-in time stores. The weight starts fresh on each call, and storing an accepted check-in is
// left to the caller.
bool AppState::_takesCheckin(const QString& key)
{
    CheckinWeight weight;
    if (weight.take(key, true, true, m_routineCheckins, m_routineCheckinTimes))
        return true;
    emit addRefused(QStringLiteral("打卡记录已达上限 %1，这次打卡没有记下").arg(RecordLimits::megabytes(RecordLimits::kCheckinBytes)));
    return false;
}

void AppState::_tellRefused(SyncEntity entity, const ListRefusal& refusal, qsizetype deleted, bool adding)
{
    emit addRefused(_refusalText(entity, refusal, deleted, adding));
}

void AppState::_tellKeptOut(SyncEntity entity, const ListRefusal& refusal, int count)
{
    if (entity == SyncEntity::RoutineCheckin) {
        emit addRefused(QStringLiteral("导入期间的 %1 次打卡没有保留：打卡记录已达上限 %2")
                            .arg(count)
                            .arg(RecordLimits::megabytes(RecordLimits::kCheckinBytes)));
        return;
    }
    // The entity is known only at run time here, so a switch picks the list that _takes finds
    // through its record type.
    qsizetype deleted = 0;
    switch (entity) {
    case SyncEntity::Item:
        deleted = deletedIn(m_items.list());
        break;
    case SyncEntity::Routine:
        deleted = deletedIn(m_routines);
        break;
    case SyncEntity::SpecialDay:
        deleted = deletedIn(m_specialDays);
        break;
    case SyncEntity::LifeGoal:
        deleted = deletedIn(m_lifeGoals);
        break;
    case SyncEntity::Inspiration:
        deleted = deletedIn(m_inspirations);
        break;
    case SyncEntity::FocusSession:
        deleted = deletedIn(m_focusSessions);
        break;
    case SyncEntity::WishPlan:
        deleted = deletedIn(m_wishPlans);
        break;
    case SyncEntity::RoutineCheckin:
    case SyncEntity::Unknown:
        break;
    }
    emit addRefused(QStringLiteral("导入期间的 %1 条改动没有保留：").arg(count) +
                    _refusalText(entity, refusal, deleted, true));
}

// A refusal of the record itself needs only the list's name and the phrase. Otherwise the list is
// full and the phrase is its limit: with three deleted items and adding true, the text ends "其中 3
// 条在回收站：在回收站彻底删除后才能再添加".
QString AppState::_refusalText(SyncEntity entity, const ListRefusal& refusal, qsizetype deleted, bool adding) const
{
    const QString list = listNameOf(entity);
    if (refusal.kind == ListRefusal::Kind::record)
        return list + refusal.phrase;
    // What is deleted is exported and synced until it is purged, so it counts: deleting alone makes no room.
    const QString full = QStringLiteral("%1已达上限 %2，").arg(list, refusal.phrase);
    const QString act = adding ? QStringLiteral("添加") : QStringLiteral("保存");
    // Kinds that skip the trash cannot be purged by hand there, so the advice is how long to wait.
    if (!trashHolds(entity))
        return full + QStringLiteral("删除的 %1 天后才清除，在那之前也算在内").arg(kTombstoneKeepDays);
    if (deleted > 0)
        return full + QStringLiteral("其中 %1 条在回收站：在回收站彻底删除后才能再%2").arg(deleted).arg(act);
    return full + QStringLiteral("回收站里的也算在内：删除一些并在回收站彻底删除后再") + act;
}
