#include "app_state.h"
#include "list_weight.h"
#include "models/record_limits.h"
#include "record_index.h"
#include "services/storage/storage_service.h"
#include "sync/api_remote_data_source.h"
#include "sync/revived_ids.h"
#include "sync/set_aside_ledger.h"
#include "sync/sync_log.h"
#include "utils/clock.h"
#include "utils/logical_day.h"
#include "utils/pooled_runs.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSet>
#include <map>
#include <vector>

namespace {

constexpr qsizetype kPurgeBatchSize = 500;
constexpr qint64 kHoursPerDayAppStateSync = 24;

template <typename Record> qsizetype indexById(const QList<Record>& records, const QString& id)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        RecordLookupProbe::count(1);
        if (records.at(i).id == id)
            return i;
    }
    return -1;
}

template <typename Record>
std::optional<SyncRecord> lookupIn(const QList<Record>& records, SyncEntity entity, const QString& id)
{
    const qsizetype i = indexById(records, id);
    if (i < 0)
        return std::nullopt;
    return syncRecordOf(entity, records.at(i));
}

// A record list as its readers take it: the item list writes through positions the store saves alone.
template <typename Record> const QList<Record>& listOf(const QList<Record>& records)
{
    return records;
}
const QList<Item>& listOf(const ItemList& items)
{
    return items.list();
}

// The local copy as the engine weighs it: the envelope without the record's JSON form, which the decision
// never reads and which costs more to build than the rest of the lookup.
template <typename List, typename Record>
std::optional<SyncRecord> envelopeIn(const List& list, RecordIndex<Record>& index, SyncEntity entity, const QString& id)
{
    const QList<Record>& records = listOf(list);
    const qsizetype i = index.find(records, id);
    if (i < 0)
        return std::nullopt;
    const Record& record = records.at(i);
    return SyncRecord(record.id, entity, QJsonObject(), record.updatedAt, record.deletedAt.has_value());
}

template <typename Record> void collectDirty(const QList<Record>& records, SyncEntity entity, QList<SyncRecord>& out)
{
    for (const Record& record : records) {
        if (record.dirty)
            out.append(syncRecordOf(entity, record));
    }
}

// A pulled record, read from its data, as the device holds it: not dirty, and deleted when its envelope says
// so whatever its data carries, so a tombstone never comes back to life on this device.
template <typename Record> void holdAsPulled(Record& read, const SyncRecord& pulled)
{
    read.dirty = false;
    if (pulled.deleted() && !read.deletedAt)
        read.deletedAt = pulled.updatedAt();
}

// Puts a pulled record in place of the stored copy at `at`, or after the others when there is none (< 0).
template <typename List, typename Record>
void putPulled(List& records, RecordIndex<Record>& index, qsizetype at, Record read)
{
    if (at >= 0) {
        records[at] = std::move(read);
    } else {
        records.append(std::move(read));
        index.appended(listOf(records));
    }
}

// A pulled record, as it would be held, against the table (RecordLimits::measure).
using PulledMeasure = RecordLimits::RecordMeasure;

template <typename Record> PulledMeasure measurePulled(const Record& record)
{
    return RecordLimits::measure(record);
}

// A pulled item's measure. Read straight from the reply, its text there is appendJson's form of it: only the
// dirty mark the device clears (true becomes false, a byte longer) changes that size, unless the envelope
// deletes an item its data does not.
PulledMeasure measurePulledItem(const Item& held, const SyncRecord& pulled)
{
    const std::shared_ptr<const Item>& carried = pulled.item();
    if (carried && pulled.itemTextBytes() >= 0 && (carried->deletedAt || !pulled.deleted()))
        return RecordLimits::measure(*carried, pulled.itemTextBytes());
    return measurePulled(held);
}

// Clears dirty unless the record changed again after the copy the service took.
template <typename List, typename Record>
bool clearDirtyIn(List& records, RecordIndex<Record>& index, const SyncRecord& accepted)
{
    const qsizetype i = index.find(listOf(records), accepted.id());
    if (i < 0 || records.at(i).updatedAt > accepted.updatedAt())
        return false;
    records[i].dirty = false;
    return true;
}

template <typename List, typename Record> bool markDirtyIn(List& records, RecordIndex<Record>& index, const QString& id)
{
    const qsizetype i = index.find(listOf(records), id);
    if (i < 0)
        return false;
    records[i].dirty = true;
    return true;
}

template <typename Record>
void dropFrom(QList<Record>& records, SyncEntity entity, const QSet<QString>& keys, bool onlyDeleted,
              QList<SyncEntity>& kinds, QSet<QString>& removed)
{
    const QString prefix = syncEntityName(entity) + u':';
    const qsizetype dropped = records.removeIf([&](const Record& record) {
        const QString key = prefix + record.id;
        if (!keys.contains(key) || (onlyDeleted && !record.deletedAt))
            return false;
        removed.insert(key);
        return true;
    });
    if (dropped > 0)
        kinds.append(entity);
}

// The items of a large pull, read from their JSON and measured against the table on the pool threads before
// the apply (reading and measuring are most of an apply's time); slots line up with the pulled list.
class PreReadItems final {
public:
    static constexpr qsizetype kMinimumItems = 1000;

    void read(const QList<SyncRecord>& records)
    {
        // A record that carries its item was read with the reply, and measures itself at once.
        const auto wanted = [](const SyncRecord& record) {
            return record.entity() == SyncEntity::Item && !record.purged() && !record.item();
        };
        if (std::count_if(records.cbegin(), records.cend(), wanted) < kMinimumItems)
            return;
        m_base = records.constData();
        m_count = records.size();
        m_slots.assign(size_t(m_count), Slot());
        inPooledRuns(m_count, [this, &records, &wanted](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i) {
                const SyncRecord& record = records.at(i);
                if (!wanted(record))
                    continue;
                Slot& slot = m_slots[size_t(i)];
                slot.item = Item::fromJson(record.data(), &slot.error);
                if (slot.item) {
                    holdAsPulled(*slot.item, record);
                    slot.measure = measurePulled(*slot.item);
                }
                slot.done = true;
            }
        });
    }

    // The item read for this pulled record as it would be held, with its measure, or the reason when it could
    // not be read; false when it was not read ahead.
    bool take(const SyncRecord& record, std::optional<Item>& item, QString& error,
              std::optional<PulledMeasure>& measure)
    {
        if (!m_base)
            return false;
        const quintptr at = quintptr(&record);
        const quintptr first = quintptr(m_base);
        if (at < first || at >= first + quintptr(m_count) * sizeof(SyncRecord))
            return false;
        Slot& slot = m_slots[size_t((at - first) / sizeof(SyncRecord))];
        if (!slot.done)
            return false;
        item = std::move(slot.item);
        error = std::move(slot.error);
        measure = std::move(slot.measure);
        slot.done = false;
        return true;
    }

private:
    struct Slot {
        std::optional<Item> item;
        QString error;
        std::optional<PulledMeasure> measure;
        bool done = false;
    };
    const SyncRecord* m_base = nullptr;
    qsizetype m_count = 0;
    std::vector<Slot> m_slots;
};

// Why a pulled record is not taken: past the table itself, or its list has no room for it now.
struct PulledRefusal {
    QString reason;           // for the log, such as "列表已有 200 条"
    bool forFullList = false; // within the table: it comes once its list has room
    bool newRecord = false;   // it would join its list rather than take a held copy's place
    qsizetype needs = 0;      // the bytes its list must have free for it
};

// What the pulled records of one pass may still add to each list, and what each page set aside. Each list is
// weighed as every way in weighs it (ListWeight), brought up to the list at its first weighing in a page (what
// else wrote it between pages is measured again); a list no page adds to is never measured.
class PulledLimits final {
public:
    // Why the pulled record, measured as it would be held, cannot take the place of the stored copy at `at` (or
    // join the list, < 0): over the table itself, or taking its list past the list's bounds. A record already
    // held that does not grow may stay past them.
    template <typename Record>
    std::optional<PulledRefusal> admit(SyncEntity entity, const QList<Record>& records, qsizetype at,
                                       const PulledMeasure& measure)
    {
        ListWeight& weight = followed(entity, records);
        const qsizetype before = at >= 0 ? weight.bytesAt(at) : 0;
        const std::optional<ListRefusal> refused = weight.take(records, at, measure, listLimitsOf(entity));
        if (!refused)
            return std::nullopt;
        switch (refused->kind) {
        case ListRefusal::Kind::records:
            return PulledRefusal{u"列表已有 " + refused->phrase, true, true, measure.bytes};
        case ListRefusal::Kind::bytes:
            return PulledRefusal{u"列表超过 " + refused->phrase, true, at < 0, measure.bytes - before};
        case ListRefusal::Kind::record:
            break;
        }
        return PulledRefusal{refused->phrase};
    }

    // Whether a pulled check-in, done or taken back, fits in what the device holds of check-ins in all, counted
    // into it when it does.
    std::optional<PulledRefusal> admitCheckin(const QString& key, bool done, bool timed, const OrderedStringSet& held,
                                              const QMap<QString, DateTime>& times)
    {
        if (m_checkins.take(key, done, timed, held, times))
            return std::nullopt;
        return PulledRefusal{u"打卡超过 " + RecordLimits::megabytes(RecordLimits::kCheckinBytes), true, false,
                             CheckinWeight::growth(key, done, timed, held, times)};
    }

    // Whether the list now has the room one of the records waiting for it needs.
    template <typename Record>
    bool hasRoom(SyncEntity entity, const QList<Record>& records, const SetAsideLedger::Waiting& waiting)
    {
        const RecordLimits::ListLimits limits = listLimitsOf(entity);
        const bool place = waiting.newBytes >= 0 && records.size() < limits.records;
        if (!place && waiting.growBytes < 0)
            return false;
        const qsizetype total = followed(entity, records).total();
        return (place && total + waiting.newBytes <= limits.bytes) ||
               (waiting.growBytes >= 0 && total + waiting.growBytes <= limits.bytes);
    }
    bool checkinsHaveRoom(const OrderedStringSet& held, const QMap<QString, DateTime>& times,
                          const SetAsideLedger::Waiting& waiting)
    {
        const qsizetype needs = std::max(waiting.newBytes, waiting.growBytes);
        return needs >= 0 && m_checkins.total(held, times) + needs <= RecordLimits::kCheckinBytes;
    }

    // A page starts: the lists may have been written since the last one was stored (each is brought up to date
    // at its first weighing), and what the last one set aside is kept.
    void startPage()
    {
        for (Weighed& weighed : m_held)
            weighed.followed = false;
        m_checkins = CheckinWeight();
        m_aside.clear();
    }

    void setAside(const SyncRecord& record, PulledRefusal refusal)
    {
        m_aside.push_back(Aside{record.key(), record.entity(), std::move(refusal)});
    }

    // Notes what the page set aside in the ledger (records of a full list with where their pull started) and
    // gives how many of them the user is to hear of: the ones not told before.
    int keep(SetAsideLedger& ledger, const std::optional<qint64>& since, const std::optional<qint64>& cursor)
    {
        int told = 0;
        std::map<SyncEntity, std::pair<int, QString>> byKind; // count and the first reason, for the log
        for (const Aside& aside : m_aside) {
            if (ledger.noteSetAside(aside.key, cursor))
                ++told;
            if (aside.refusal.forFullList)
                ledger.noteWaiting(aside.entity, since, aside.refusal.newRecord, aside.refusal.needs);
            auto& [count, reason] = byKind[aside.entity];
            if (count++ == 0)
                reason = aside.refusal.reason;
        }
        for (const auto& [entity, logged] : byKind)
            qCInfo(lcSync).noquote() << u"云端有 " + QString::number(logged.first) + u" 条 " + syncEntityName(entity) +
                                            u" 记录超出本机能保存的范围（" + logged.second + u"），未应用，留在云端";
        m_aside.clear();
        return told;
    }

private:
    struct Aside {
        QString key;
        SyncEntity entity;
        PulledRefusal refusal;
    };

    template <typename Record> ListWeight& followed(SyncEntity entity, const QList<Record>& records)
    {
        Weighed& weighed = m_held[size_t(entity)];
        if (!weighed.followed || weighed.weight.count() != records.size()) {
            weighed.weight.follow(records);
            weighed.followed = true;
        }
        return weighed.weight;
    }

    struct Weighed {
        ListWeight weight;
        bool followed = false;
    };
    std::array<Weighed, size_t(SyncEntity::RoutineCheckin)> m_held;
    CheckinWeight m_checkins;
    std::vector<Aside> m_aside;
};

// A purged key is never taken again by the service, yet the user may have brought the record back after
// the purge (a restored backup, an edit on a device that had not heard of it): such a live, changed copy
// newer than the purge is kept under its revived id instead of being dropped with the key. The purge was
// stamped by the service's clock, so the local stamp is weighed on that clock (`drift`: device minus
// service). A copy already held under the revived id is replaced only by a newer one. Old id -> new id.
template <typename Record>
void reviveUnderNewIds(QList<Record>& records, SyncEntity entity, const QHash<QString, DateTime>& purgedAt,
                       std::chrono::milliseconds drift, QHash<QString, QString>& renamed)
{
    const QString prefix = syncEntityName(entity) + u':';
    const qsizetype count = records.size();
    QHash<QString, qsizetype> positions; // built at the first revival: a restore may bring back thousands
    for (qsizetype i = 0; i < count; ++i) {
        const auto purge = purgedAt.constFind(prefix + records.at(i).id);
        if (purge == purgedAt.cend() || records.at(i).deletedAt || !records.at(i).dirty ||
            !(records.at(i).updatedAt.addMSecs(-drift.count()) > *purge))
            continue;
        if (positions.isEmpty()) {
            for (qsizetype j = records.size() - 1; j >= 0; --j)
                positions.insert(records.at(j).id, j);
        }
        Record copy = records.at(i);
        copy.id = revivedIdOf(prefix, copy.id, purgedAt);
        renamed.insert(records.at(i).id, copy.id);
        const auto held = positions.constFind(copy.id);
        if (held == positions.cend()) {
            positions.insert(copy.id, records.size());
            records.append(std::move(copy));
        } else if (records.at(*held).updatedAt < copy.updatedAt) {
            records[*held] = std::move(copy);
        }
    }
}

// What a revival changes: the record lists, and the lists of what names a revived record.
struct RevivalLists {
    QList<Item>& items;
    QList<Routine>& routines;
    QList<SpecialDay>& specialDays;
    QList<LifeGoal>& lifeGoals;
    QList<WishPlan>& wishPlans;
    QList<Inspiration>& inspirations;
    QList<FocusSession>& focusSessions;
    OrderedStringSet& checkins;
    QMap<QString, DateTime>& checkinTimes;
    QMap<QString, CheckinSync>& checkinSync;
};

// Old id -> revived id, for the kinds other records name.
struct RevivedIds {
    QHash<QString, QString> items;
    QHash<QString, QString> routines;
    QHash<QString, QString> lifeGoals;
    QHash<QString, QString> wishPlans;

    bool isEmpty() const
    {
        return items.isEmpty() && routines.isEmpty() && lifeGoals.isEmpty() && wishPlans.isEmpty();
    }
};

bool followRenamed(const QHash<QString, QString>& renamed, QString& id)
{
    const auto found = renamed.constFind(id);
    if (found == renamed.cend())
        return false;
    id = *found;
    return true;
}

std::optional<PlanLink> followedLink(const RevivedIds& revived, const std::optional<PlanLink>& link)
{
    if (!link)
        return std::nullopt;
    PlanLink moved = *link;
    const bool plan = followRenamed(revived.wishPlans, moved.planId);
    const bool wish = followRenamed(revived.lifeGoals, moved.wishId);
    return plan || wish ? std::optional<PlanLink>(moved) : std::nullopt;
}

// A change's stamp: now, or just after the stamp it replaces when the clock has not moved past it (the same
// pass may have pushed that copy; the dirty mark must outlive its acceptance).
DateTime stampAfter(const DateTime& previous, const DateTime& now)
{
    return now > previous ? now : previous.addMSecs(1);
}

// The stamp of a record's move to a revived id. A record this pass pulled a copy of (`pulledKeys`) holds the
// newer of the two by now and moves just past it, not to now: the move must reach the service, yet an edit
// made elsewhere after that copy still wins.
DateTime followStamp(const QString& key, const DateTime& previous, const DateTime& now,
                     const QSet<QString>& pulledKeys)
{
    return pulledKeys.contains(key) ? previous.addMSecs(1) : stampAfter(previous, now);
}

// Every record that names a revived record follows it to its new id: steps their parent, plan links their
// plan and wish, plans their wish and their tasks' records, focus sessions their item, and routine
// check-ins their routine (the old check-in goes, the same day under the new id comes). Runs after the
// pass's pulled records were applied, so that a follower another device changed moves with that change
// rather than over it.
QSet<SyncEntity> followRevivals(const RevivedIds& revived, RevivalLists& lists, const QSet<QString>& pulledKeys)
{
    QSet<SyncEntity> changed;
    const DateTime now = clockNow();
    const auto touched = [&](auto& record, SyncEntity entity) {
        record.updatedAt = followStamp(syncEntityName(entity) + u':' + record.id, record.updatedAt, now, pulledKeys);
        record.dirty = true;
        changed.insert(entity);
    };
    for (Item& item : lists.items) {
        bool moved = false;
        if (item.parentId) {
            QString parent = *item.parentId;
            if (followRenamed(revived.items, parent)) {
                item.parentId = parent;
                moved = true;
            }
        }
        const std::optional<PlanLink> current = item.planLink ? std::optional<PlanLink>(*item.planLink) : std::nullopt;
        if (std::optional<PlanLink> link = followedLink(revived, current)) {
            item.planLink = std::move(*link);
            moved = true;
        }
        if (moved)
            touched(item, SyncEntity::Item);
    }
    for (Routine& routine : lists.routines) {
        if (std::optional<PlanLink> link = followedLink(revived, routine.planLink)) {
            routine.planLink = std::move(link);
            touched(routine, SyncEntity::Routine);
        }
    }
    for (WishPlan& plan : lists.wishPlans) {
        bool moved = followRenamed(revived.lifeGoals, plan.wishId);
        for (PlanTask& task : plan.tasks) {
            if (!task.refId)
                continue;
            const auto& renamed = task.kind == PlanTaskKind::routine ? revived.routines : revived.items;
            moved |= followRenamed(renamed, *task.refId);
        }
        if (moved)
            touched(plan, SyncEntity::WishPlan);
    }
    for (FocusSession& session : lists.focusSessions) {
        if (session.target && session.target->kind == FocusTargetKind::item &&
            followRenamed(revived.items, session.target->id))
            touched(session, SyncEntity::FocusSession);
    }
    if (!revived.routines.isEmpty()) {
        const QString checkinPrefix = syncEntityName(SyncEntity::RoutineCheckin) + u':';
        const QStringList keys = lists.checkins.values();
        for (const QString& key : keys) {
            const std::optional<QString> routineId = CheckinSync::routineIdOf(key);
            const auto to = routineId ? revived.routines.constFind(*routineId) : revived.routines.cend();
            if (to == revived.routines.cend())
                continue;
            const QString movedKey = key.left(key.indexOf(u'|') + 1) + *to;
            lists.checkins.remove(key);
            lists.checkins.insert(movedKey);
            if (const auto at = lists.checkinTimes.constFind(key); at != lists.checkinTimes.cend()) {
                const DateTime time = *at;
                lists.checkinTimes.remove(key);
                lists.checkinTimes.insert(movedKey, time);
            }
            const auto before = lists.checkinSync.constFind(key);
            const DateTime at = before != lists.checkinSync.cend()
                                    ? followStamp(checkinPrefix + key, before->updatedAt, now, pulledKeys)
                                    : now;
            lists.checkinSync.insert(key, CheckinSync(at, true, true));
            lists.checkinSync.insert(movedKey, CheckinSync(at, false, true));
            changed.insert(SyncEntity::RoutineCheckin);
        }
    }
    return changed;
}

// Live local records changed after the purge that a pull reports are kept under their revived ids (old id ->
// new id in `revived` for the kinds others name); what names them follows later, in followRevivals.
QSet<SyncEntity> reviveOverPurges(const QList<SyncRecord>& records, std::chrono::milliseconds drift, RevivalLists lists,
                                  RevivedIds& revived)
{
    QHash<QString, DateTime> purgedAt;
    for (const SyncRecord& record : records) {
        if (record.purged())
            purgedAt.insert(record.key(), record.updatedAt());
    }
    QSet<SyncEntity> changed;
    QHash<QString, QString> others;
    const auto revive = [&](auto& list, SyncEntity entity, QHash<QString, QString>& renamed) {
        const qsizetype before = renamed.size();
        reviveUnderNewIds(list, entity, purgedAt, drift, renamed);
        if (renamed.size() != before) {
            changed.insert(entity);
            qCInfo(lcSync).noquote() << u"云端已彻底删除的 " + syncEntityName(entity) +
                                            u" 在本机被恢复过，已以新编号保留";
        }
    };
    revive(lists.items, SyncEntity::Item, revived.items);
    revive(lists.routines, SyncEntity::Routine, revived.routines);
    revive(lists.specialDays, SyncEntity::SpecialDay, others);
    revive(lists.lifeGoals, SyncEntity::LifeGoal, revived.lifeGoals);
    revive(lists.wishPlans, SyncEntity::WishPlan, revived.wishPlans);
    revive(lists.inspirations, SyncEntity::Inspiration, others);
    return changed;
}

// The revived id this device holds for the record of `prefix` and `id`, which it no longer holds.
template <typename Record>
std::optional<QString> heldRevivalOf(const QList<Record>& records, RecordIndex<Record>& index, const QString& prefix,
                                     const QString& id)
{
    for (const QString& key : revivedKeysOf(prefix + id)) {
        const QString revivedId = key.mid(prefix.size());
        if (index.find(records, revivedId) >= 0)
            return revivedId;
    }
    return std::nullopt;
}

// The lists whose records name others, read only.
struct NamingLists {
    const QList<Item>& items;
    const QList<Routine>& routines;
    const QList<LifeGoal>& lifeGoals;
    const QList<WishPlan>& wishPlans;
    const QList<FocusSession>& focusSessions;
};

// A copy edited on a device that had not yet pulled a revival still names the purged id, and may win over
// the re-pointed copy: every such id the pulled records name, and that this device holds only under its
// revived id, joins `revived` so that followRevivals moves them as in the revival's own pass.
template <typename Indexes>
void addRevivalsNamedBy(const QList<SyncRecord>& records, const NamingLists& lists, Indexes& indexes,
                        RevivedIds& revived)
{
    QSet<QString> missing; // keys named but not held, looked up once: many steps may name one parent
    const auto note = [&missing](auto& list, auto& index, SyncEntity entity, const QString& id,
                                 QHash<QString, QString>& renamed) {
        if (renamed.contains(id) || index.find(list, id) >= 0)
            return;
        const QString prefix = syncEntityName(entity) + u':';
        const qsizetype before = missing.size();
        missing.insert(prefix + id);
        if (missing.size() == before)
            return;
        if (std::optional<QString> to = heldRevivalOf(list, index, prefix, id))
            renamed.insert(id, *to);
    };
    const auto item = [&](const QString& id) { note(lists.items, indexes.items, SyncEntity::Item, id, revived.items); };
    const auto routine = [&](const QString& id) {
        note(lists.routines, indexes.routines, SyncEntity::Routine, id, revived.routines);
    };
    const auto link = [&](const PlanLink& planLink) {
        note(lists.wishPlans, indexes.wishPlans, SyncEntity::WishPlan, planLink.planId, revived.wishPlans);
        note(lists.lifeGoals, indexes.lifeGoals, SyncEntity::LifeGoal, planLink.wishId, revived.lifeGoals);
    };
    const auto local = [](const auto& list, auto& index, const QString& id) {
        const qsizetype i = index.find(list, id);
        return i < 0 ? nullptr : &list.at(i);
    };
    for (const SyncRecord& record : records) {
        if (record.purged())
            continue;
        switch (record.entity()) {
        case SyncEntity::Item:
            if (const Item* found = local(lists.items, indexes.items, record.id())) {
                if (found->parentId)
                    item(*found->parentId);
                if (found->planLink)
                    link(*found->planLink);
            }
            break;
        case SyncEntity::Routine:
            if (const Routine* found = local(lists.routines, indexes.routines, record.id()); found && found->planLink)
                link(*found->planLink);
            break;
        case SyncEntity::WishPlan:
            if (const WishPlan* found = local(lists.wishPlans, indexes.wishPlans, record.id())) {
                note(lists.lifeGoals, indexes.lifeGoals, SyncEntity::LifeGoal, found->wishId, revived.lifeGoals);
                for (const PlanTask& task : found->tasks) {
                    if (task.refId && task.kind == PlanTaskKind::routine)
                        routine(*task.refId);
                    else if (task.refId)
                        item(*task.refId);
                }
            }
            break;
        case SyncEntity::FocusSession:
            if (const FocusSession* found = local(lists.focusSessions, indexes.focusSessions, record.id());
                found && found->target && found->target->kind == FocusTargetKind::item)
                item(found->target->id);
            break;
        case SyncEntity::RoutineCheckin:
            if (const std::optional<QString> routineId = CheckinSync::routineIdOf(record.id()))
                routine(*routineId);
            break;
        default:
            break;
        }
    }
}

} // namespace

// The id indexes of one pass, one per record list, built when first needed, what its pages may still add to
// each list and what they set aside, and the clock drift its pull found.
struct AppState::SyncIndexes {
    RecordIndex<Item> items;
    RecordIndex<Routine> routines;
    RecordIndex<SpecialDay> specialDays;
    RecordIndex<LifeGoal> lifeGoals;
    RecordIndex<Inspiration> inspirations;
    RecordIndex<FocusSession> focusSessions;
    RecordIndex<WishPlan> wishPlans;
    PreReadItems pulledItems;
    PulledLimits limits;
    SetAsideLedger ledger;
    int toldSetAside = 0; // records set aside this pass that the user is to hear of
    bool treeRepaired = false; // a page broke the tree's rule: its repair is pushed by the next pass
    std::optional<std::chrono::milliseconds> clockDrift;

    // After records were added and removed in one go: a list of the same length at the same place would
    // pass for unchanged.
    void forgetPositions()
    {
        items = {};
        routines = {};
        specialDays = {};
        lifeGoals = {};
        inspirations = {};
        focusSessions = {};
        wishPlans = {};
    }
};

template <typename Visit> auto AppState::_withRecords(SyncEntity entity, SyncIndexes& indexes, Visit visit)
{
    switch (entity) {
    case SyncEntity::Item:
        return visit(m_items, indexes.items);
    case SyncEntity::Routine:
        return visit(m_routines, indexes.routines);
    case SyncEntity::SpecialDay:
        return visit(m_specialDays, indexes.specialDays);
    case SyncEntity::LifeGoal:
        return visit(m_lifeGoals, indexes.lifeGoals);
    case SyncEntity::Inspiration:
        return visit(m_inspirations, indexes.inspirations);
    case SyncEntity::FocusSession:
        return visit(m_focusSessions, indexes.focusSessions);
    case SyncEntity::WishPlan:
    default: // only ever called for the record kinds above
        return visit(m_wishPlans, indexes.wishPlans);
    }
}

bool AppState::_isRecordKind(SyncEntity entity)
{
    return entity != SyncEntity::RoutineCheckin && entity != SyncEntity::Unknown;
}

std::optional<SyncRecord> AppState::_lookupEnvelope(SyncEntity entity, const QString& id, SyncIndexes& indexes)
{
    if (!_isRecordKind(entity))
        return lookupRecord(entity, id);
    return _withRecords(entity, indexes,
                        [&](const auto& records, auto& index) { return envelopeIn(records, index, entity, id); });
}

// The device's side of one pass: each page is applied and kept as the engine hands it over. It holds the
// state by a weak pointer: the pass may outlive the state.
class AppState::PassStore final : public SyncLocalStore {
public:
    PassStore(AppState& state, std::shared_ptr<SyncIndexes> indexes, QString owner)
        : m_state(&state), m_indexes(std::move(indexes)), m_owner(std::move(owner))
    {
    }

    QList<SyncRecord> collectDirtyRecords() const override
    {
        return m_state ? m_state->collectDirtyRecords() : QList<SyncRecord>();
    }
    std::optional<SyncRecord> lookupRecord(SyncEntity entity, const QString& id) const override
    {
        return m_state ? m_state->_lookupEnvelope(entity, id, *m_indexes) : std::nullopt;
    }
    QCoro::Task<bool> keepPage(PulledPage page) override
    {
        if (!m_state)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return m_state->_keepPulledPage(std::move(page), m_indexes, m_owner);
    }

private:
    QPointer<AppState> m_state;
    std::shared_ptr<SyncIndexes> m_indexes;
    QString m_owner;
};

namespace {
// The earlier of two cursors to pull from; none (the start) is the earliest.
std::optional<qint64> earlierPullStart(const std::optional<qint64>& a, const std::optional<qint64>& b)
{
    if (!a || !b)
        return std::nullopt;
    return std::min(*a, *b);
}
} // namespace

std::optional<qint64> AppState::_pullStartFor(SyncIndexes& indexes)
{
    // Records refused for a full list lie behind the cursor: once their list has room, the pass goes back for
    // them. Those that still do not fit are noted again as it pulls them.
    std::optional<qint64> since = m_lastSyncCursor;
    const std::map<SyncEntity, SetAsideLedger::Waiting> waiting = indexes.ledger.waiting();
    for (const auto& entry : waiting) {
        const SyncEntity entity = entry.first;
        const SetAsideLedger::Waiting& records = entry.second;
        const bool room = entity == SyncEntity::RoutineCheckin
                              ? indexes.limits.checkinsHaveRoom(m_routineCheckins, m_routineCheckinTimes, records)
                              : _withRecords(entity, indexes, [&](const auto& list, auto&) {
                                    return indexes.limits.hasRoom(entity, listOf(list), records);
                                });
        if (room) {
            indexes.ledger.stopWaiting(entity);
            since = earlierPullStart(since, records.since);
        }
    }
    if (m_lastSyncCursor && since != m_lastSyncCursor)
        indexes.ledger.pulledAgainUpTo(*m_lastSyncCursor);
    return since;
}

QCoro::Task<bool> AppState::_keepPulledPage(PulledPage page, std::shared_ptr<SyncIndexes> indexes, QString owner)
{
    QPointer<AppState> self(this);
    if (m_dataOwner != owner)
        co_return false;
    indexes->clockDrift = page.clockDrift;
    indexes->pulledItems = PreReadItems();
    indexes->limits.startPage();
    // Only the lists the page changed are saved: a page with nothing new writes nothing.
    QSet<SyncEntity> changedKinds = _applyRemoteRecords(page.toApply, *indexes);
    page.toApply = {};
    // What the page brought may break the tree's rule (a loop, past the levels): the links dropped here go out
    // with the next pass, so every device holds the same tree.
    if (changedKinds.contains(SyncEntity::Item) && _settleItemTree())
        indexes->treeRepaired = true;
    const int told = indexes->limits.keep(indexes->ledger, page.since, page.cursor);
    if (page.skipped > 0) {
        m_skippedRemoteTotal += page.skipped;
        qCDebug(lcSync).noquote() << u"云端有 " + QString::number(page.skipped) +
                                         u" 条记录本机解析不了，已跳过且不会再拉取（累计 " +
                                         QString::number(m_skippedRemoteTotal) + u" 条）";
    }
    co_await _persistEntities(QList<SyncEntity>(changedKinds.cbegin(), changedKinds.cend()));
    if (!self || m_dataOwner != owner)
        co_return false;
    // The page is stored, then what it set aside, then its cursor: a pass that ends before the cursor pulls
    // the page again, and what it set aside is not news then.
    if (indexes->ledger.changed()) {
        m_storage.saveSetAsideLedger(indexes->ledger);
        indexes->ledger.markSaved();
    }
    indexes->toldSetAside += told;
    if (page.cursor) {
        m_lastSyncCursor = page.cursor;
        m_storage.saveLastSyncCursor(*page.cursor);
    }
    co_return true;
}

QCoro::Task<SyncResult> AppState::runSync(SyncEngine& engine)
{
    // A pass compares and applies every record: it waits until the item list is whole.
    const bool whole = co_await _awaitWholeItems();
    if (!whole)
        co_return SyncResult{};
    if (m_syncing || m_importing)
        co_return SyncResult{};
    m_syncing = true;
    const QString owner = m_dataOwner;
    QPointer<AppState> self(this);
    // After any wait the user may have signed out or switched account: what is left of the pass belongs to
    // the previous owner and must not land in the new owner's data.
    auto ownerChanged = [&]() {
        if (m_dataOwner == owner)
            return false;
        m_syncing = false;
        emit changed();
        return true;
    };
    // One set of id indexes serves the engine's lookups and the apply, so the pass stays linear in its records.
    auto indexes = std::make_shared<SyncIndexes>();
    // What the pass set aside is told once, as it ends, whether it ends well or not.
    const auto tellSetAside = [this, indexes] {
        m_storage.noteRecordsSetAside(std::exchange(indexes->toldSetAside, 0));
    };
    try {
        indexes->ledger = m_storage.loadSetAsideLedger();
        const std::optional<qint64> since = _pullStartFor(*indexes);
        PassStore store(*this, indexes, owner);
        SyncResult result = co_await engine.sync(since, store);
        if (!self || ownerChanged())
            co_return SyncResult{};
        tellSetAside();

        QSet<SyncEntity> changedKinds = _clearDirty(result.accepted, *indexes);
        if (!result.purgedKeys.isEmpty()) {
            const QStringList keys(result.purgedKeys.cbegin(), result.purgedKeys.cend());
            for (SyncEntity kind : _dropLocalRecords(keys, false).kinds)
                changedKinds.insert(kind);
            if (m_pendingPurges.removeIf([&](const QString& key) { return result.purgedKeys.contains(key); }) > 0)
                _savePendingPurges();
        }
        co_await _persistEntities(QList<SyncEntity>(changedKinds.cbegin(), changedKinds.cend()));
        if (!self || ownerChanged())
            co_return SyncResult{};
        m_lastSyncedAt = clockNow().toLocal();
        m_storage.saveLastSyncedAt(*m_lastSyncedAt);
        co_await refreshWishPlans();
        if (!self || ownerChanged())
            co_return SyncResult{};
        co_await _rebuildAllReminders();
        if (!self || ownerChanged())
            co_return SyncResult{};
        m_syncing = false;
        if (indexes->treeRepaired)
            _bumpLocalChangeEpoch();
        emit changed();
        co_return result;
    } catch (...) {
        if (self) {
            if (m_dataOwner == owner)
                tellSetAside();
            m_syncing = false;
            emit changed();
        }
        throw;
    }
}

QCoro::Task<SyncResult> AppState::runSyncWhenIdle(SyncEngine& engine, ApiRemoteDataSource* remote)
{
    QPointer<AppState> self(this);
    bool idle = co_await _waitUntilSyncIdle();
    if (!idle)
        co_return SyncResult{};
    // Purges first, as the background pass sends them: a pass that pulls before them may keep a restored
    // record under an id that is about to be purged.
    if (remote && !m_pendingPurges.isEmpty()) {
        co_await flushPendingPurges(*remote);
        if (!self)
            co_return SyncResult{};
        idle = co_await _waitUntilSyncIdle();
        if (!idle)
            co_return SyncResult{};
    }
    co_return co_await runSync(engine);
}

QCoro::Task<void> AppState::_letImportsEnd()
{
    QPointer<AppState> self(this);
    const QDeadlineTimer deadline(m_importWaitBound);
    ++m_ownerChangesWaiting;
    while (self && m_importsUnderWay > 0 && !deadline.hasExpired())
        co_await QCoro::sleepFor(std::chrono::milliseconds(15));
    if (self)
        --m_ownerChangesWaiting;
}

void AppState::_importStarts()
{
    if (m_importsUnderWay++ == 0) {
        m_importsEnded = std::make_shared<QPromise<void>>();
        m_importsEnded->start();
    }
}

void AppState::_importEnds()
{
    if (--m_importsUnderWay == 0 && m_importsEnded)
        std::exchange(m_importsEnded, nullptr)->finish();
}

QCoro::Task<bool> AppState::_importsEndWithin(std::chrono::milliseconds bound)
{
    if (m_importsUnderWay == 0 || !m_importsEnded)
        co_return true;
    QPointer<AppState> self(this);
    // Whichever comes first: the imports ending, or the bound.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const auto finish = [done] {
        if (!done->future().isFinished())
            done->finish();
    };
    TimerSource& timers = m_saveRetryTimers ? *m_saveRetryTimers : TimerSource::qtTimers();
    const int deadline = timers.start(bound, finish);
    m_importsEnded->future().then([finish] { finish(); });
    QFuture<void> first = done->future();
    co_await first;
    if (!self)
        co_return false;
    timers.cancel(deadline);
    co_return m_importsUnderWay == 0;
}

QCoro::Task<bool> AppState::_waitUntilSyncIdle()
{
    QPointer<AppState> self(this);
    // Looked at again every few milliseconds: passes and imports end on many paths, not all of them notify.
    while (m_syncing || m_importing) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(15));
        if (!self)
            co_return false;
    }
    co_return true;
}

QList<SyncRecord> AppState::collectDirtyRecords() const
{
    QList<SyncRecord> out;
    collectDirty(m_items.list(), SyncEntity::Item, out);
    collectDirty(m_routines, SyncEntity::Routine, out);
    collectDirty(m_specialDays, SyncEntity::SpecialDay, out);
    collectDirty(m_lifeGoals, SyncEntity::LifeGoal, out);
    collectDirty(m_wishPlans, SyncEntity::WishPlan, out);
    collectDirty(m_inspirations, SyncEntity::Inspiration, out);
    collectDirty(m_focusSessions, SyncEntity::FocusSession, out);
    for (auto it = m_routineCheckinSync.cbegin(); it != m_routineCheckinSync.cend(); ++it) {
        if (it->dirty)
            out.append(_checkinRecord(it.key(), *it));
    }
    return out;
}

QSet<QString> AppState::dirtyRecordKeys() const
{
    QSet<QString> keys;
    const auto add = [&keys](const auto& records, SyncEntity entity) {
        const QString prefix = syncEntityName(entity) + u':';
        for (const auto& record : records) {
            if (record.dirty)
                keys.insert(prefix + record.id);
        }
    };
    add(m_items.list(), SyncEntity::Item);
    add(m_routines, SyncEntity::Routine);
    add(m_specialDays, SyncEntity::SpecialDay);
    add(m_lifeGoals, SyncEntity::LifeGoal);
    add(m_wishPlans, SyncEntity::WishPlan);
    add(m_inspirations, SyncEntity::Inspiration);
    add(m_focusSessions, SyncEntity::FocusSession);
    const QString checkinPrefix = syncEntityName(SyncEntity::RoutineCheckin) + u':';
    for (auto it = m_routineCheckinSync.cbegin(); it != m_routineCheckinSync.cend(); ++it) {
        if (it->dirty)
            keys.insert(checkinPrefix + it.key());
    }
    return keys;
}

std::optional<SyncRecord> AppState::lookupRecord(SyncEntity entity, const QString& id) const
{
    switch (entity) {
    case SyncEntity::Item:
        return lookupIn(m_items.list(), entity, id);
    case SyncEntity::Routine:
        return lookupIn(m_routines, entity, id);
    case SyncEntity::SpecialDay:
        return lookupIn(m_specialDays, entity, id);
    case SyncEntity::LifeGoal:
        return lookupIn(m_lifeGoals, entity, id);
    case SyncEntity::Inspiration:
        return lookupIn(m_inspirations, entity, id);
    case SyncEntity::FocusSession:
        return lookupIn(m_focusSessions, entity, id);
    case SyncEntity::WishPlan:
        return lookupIn(m_wishPlans, entity, id);
    case SyncEntity::RoutineCheckin: {
        const auto found = m_routineCheckinSync.constFind(id);
        if (found == m_routineCheckinSync.cend())
            return std::nullopt;
        return _checkinRecord(id, *found);
    }
    case SyncEntity::Unknown:
        break;
    }
    return std::nullopt;
}

SyncRecord AppState::_checkinRecord(const QString& key, const CheckinSync& state) const
{
    const auto time = m_routineCheckinTimes.constFind(key);
    const OptDateTime at = time != m_routineCheckinTimes.cend() ? OptDateTime(*time) : std::nullopt;
    return SyncRecord(key, SyncEntity::RoutineCheckin, CheckinSync::payload(key, at, state.deleted, state.updatedAt),
                      state.updatedAt, state.deleted);
}

QSet<SyncEntity> AppState::_applyRemoteRecords(const QList<SyncRecord>& records, SyncIndexes& indexes)
{
    QSet<SyncEntity> changed;
    QStringList purged;
    for (const SyncRecord& record : records) {
        if (record.purged())
            purged.append(record.key());
    }
    const auto revivalLists = [this] {
        return RevivalLists{m_items.edit(),        m_routines,          m_specialDays,   m_lifeGoals,
                            m_wishPlans,           m_inspirations,      m_focusSessions, m_routineCheckins,
                            m_routineCheckinTimes, m_routineCheckinSync};
    };
    RevivedIds revived;
    if (!purged.isEmpty()) {
        changed.unite(reviveOverPurges(records, indexes.clockDrift.value_or(std::chrono::milliseconds(0)),
                                       revivalLists(), revived));
        for (SyncEntity kind : _dropLocalRecords(purged, false).kinds)
            changed.insert(kind);
        indexes.forgetPositions();
        const QSet<QString> purgedSet(purged.cbegin(), purged.cend());
        if (m_pendingPurges.removeIf([&](const QString& key) { return purgedSet.contains(key); }) > 0)
            _savePendingPurges();
    }
    indexes.pulledItems.read(records);
    // Appended one by one, a first pull's items would grow the list many times over, moving every item
    // each time. Only when most of them must be new: room kept for updates would be memory wasted.
    const qsizetype incomingItems = std::count_if(records.cbegin(), records.cend(), [](const SyncRecord& record) {
        return record.entity() == SyncEntity::Item && !record.purged();
    });
    if (incomingItems > m_items.size())
        m_items.reserve(m_items.size() + incomingItems);
    for (const SyncRecord& record : records) {
        if (record.purged())
            continue;
        if (_applyRemoteRecord(record, indexes))
            changed.insert(record.entity());
    }
    const NamingLists named{m_items.list(), m_routines, m_lifeGoals, m_wishPlans, m_focusSessions};
    addRevivalsNamedBy(records, named, indexes, revived);
    if (!revived.isEmpty()) {
        QSet<QString> pulledKeys; // what followers of a revival may be, only when there is one
        for (const SyncRecord& record : records) {
            if (!record.purged())
                pulledKeys.insert(record.key());
        }
        RevivalLists lists = revivalLists();
        changed.unite(followRevivals(revived, lists, pulledKeys));
    }
    return changed;
}

bool AppState::_applyRemoteRecord(const SyncRecord& record, SyncIndexes& indexes)
{
    const SyncEntity entity = record.entity();
    if (entity == SyncEntity::Unknown) {
        qCDebug(lcSync).noquote() << u"跳过未知同步实体（" + record.entityName() + u":" + record.id() +
                                         u"）：本客户端版本暂不支持";
        return false;
    }
    // The engine chose this record against the copy it saw before the push; the user may have changed the
    // record since. A newer local change stays, still dirty, and goes out with the next pass.
    if (!SyncEngine::pulledWins(record, _lookupEnvelope(entity, record.id(), indexes)))
        return false;
    if (entity == SyncEntity::RoutineCheckin)
        return _applyRemoteCheckin(record, indexes);
    enum class Outcome { applied, unread, setAside, setAsideOverDirty };
    QString error;
    const Outcome outcome = _withRecords(entity, indexes, [&](auto& records, auto& index) {
        using Record = typename std::decay_t<decltype(records)>::value_type;
        std::optional<Record> read;
        std::optional<PulledMeasure> measure;
        bool readAhead = false;
        if constexpr (std::is_same_v<Record, Item>) {
            readAhead = indexes.pulledItems.take(record, read, error, measure);
            if (!readAhead && record.item())
                read = *record.item();
            else if (!readAhead)
                read = Item::fromJson(record.data(), &error);
        } else {
            read = Record::fromJson(record.data(), &error);
        }
        if (!read)
            return Outcome::unread;
        if (!readAhead)
            holdAsPulled(*read, record);
        if (!measure) {
            if constexpr (std::is_same_v<Record, Item>)
                measure = measurePulledItem(*read, record);
            else
                measure = measurePulled(*read);
        }
        const qsizetype at = index.find(records, read->id);
        if (std::optional<PulledRefusal> refused = indexes.limits.admit(entity, listOf(records), at, *measure)) {
            indexes.limits.setAside(record, std::move(*refused));
            // The service holds a newer copy than the one kept here: pushed, it would be refused at every pass.
            if (at >= 0 && records.at(at).dirty) {
                records[at].dirty = false;
                return Outcome::setAsideOverDirty;
            }
            return Outcome::setAside;
        }
        putPulled(records, index, at, std::move(*read));
        return Outcome::applied;
    });
    if (outcome == Outcome::unread)
        qCDebug(lcSync).noquote() << u"跳过无法解析的远端记录（" + record.entityName() + u":" + record.id() + u"）：" +
                                         error;
    if (outcome == Outcome::applied)
        _notSetAsideAnyMore(record, indexes);
    return outcome == Outcome::applied || outcome == Outcome::setAsideOverDirty;
}

void AppState::_notSetAsideAnyMore(const SyncRecord& record, SyncIndexes& indexes)
{
    if (!indexes.ledger.toldKeys().isEmpty())
        indexes.ledger.forget(record.key());
}

bool AppState::_applyRemoteCheckin(const SyncRecord& record, SyncIndexes& indexes)
{
    const QString& key = record.id();
    const OptDateTime day = CheckinSync::dayOf(key);
    if (!day || day->isNull() || !CheckinSync::routineIdOf(key))
        return true;
    const DateTime cutoff = DateTime::local(LogicalDay::today()).addHours(-kCheckinKeepDays * kHoursPerDayAppStateSync);
    if (*day < cutoff)
        return true;
    const QJsonValue at = record.data().value(QStringLiteral("at"));
    const OptDateTime time =
        record.deleted() ? std::nullopt : DateTime::parse(at.isString() ? at.toString() : QString());
    if (std::optional<PulledRefusal> refused = indexes.limits.admitCheckin(
            key, !record.deleted(), time.has_value(), m_routineCheckins, m_routineCheckinTimes)) {
        indexes.limits.setAside(record, std::move(*refused));
        return false;
    }
    _notSetAsideAnyMore(record, indexes);
    m_routineCheckinSync.insert(key, CheckinSync(record.updatedAt(), record.deleted(), false));
    if (record.deleted()) {
        m_routineCheckins.remove(key);
        m_routineCheckinTimes.remove(key);
        return true;
    }
    m_routineCheckins.insert(key);
    if (time)
        m_routineCheckinTimes.insert(key, time->toLocal());
    return true;
}

QSet<SyncEntity> AppState::_clearDirty(const QList<SyncRecord>& accepted, SyncIndexes& indexes)
{
    QSet<SyncEntity> changed;
    for (const SyncRecord& record : accepted) {
        const SyncEntity entity = record.entity();
        bool cleared = false;
        if (_isRecordKind(entity)) {
            cleared = _withRecords(entity, indexes,
                                   [&](auto& records, auto& index) { return clearDirtyIn(records, index, record); });
        } else if (entity == SyncEntity::RoutineCheckin) {
            const auto found = m_routineCheckinSync.find(record.id());
            cleared = found != m_routineCheckinSync.end() && !(found->updatedAt > record.updatedAt());
            if (cleared)
                found->dirty = false;
        }
        if (cleared)
            changed.insert(entity);
    }
    return changed;
}

QCoro::Task<void> AppState::markDirtyByKeys(QStringList keys)
{
    SyncIndexes indexes;
    bool marked = false;
    for (const QString& key : std::as_const(keys)) {
        const auto parts = splitRecordKey(key);
        if (!parts)
            continue;
        const QString& id = parts->second;
        const SyncEntity entity = syncEntityFromName(parts->first);
        if (_isRecordKind(entity)) {
            marked |= _withRecords(entity, indexes,
                                   [&](auto& records, auto& index) { return markDirtyIn(records, index, id); });
        } else if (entity == SyncEntity::RoutineCheckin) {
            const auto found = m_routineCheckinSync.find(id);
            if (found != m_routineCheckinSync.end()) {
                found->dirty = true;
                marked = true;
            }
        }
    }
    if (marked)
        co_await _persistAll();
}

QCoro::Task<void> AppState::flushPendingPurges(ApiRemoteDataSource& remote)
{
    const QString owner = m_dataOwner;
    QPointer<AppState> self(this);
    while (!m_pendingPurges.isEmpty()) {
        const QStringList batch = m_pendingPurges.values().mid(0, kPurgeBatchSize);
        co_await remote.purge(batch);
        // Another account's keys must not leave this account's queue.
        if (!self || m_dataOwner != owner)
            co_return;
        for (const QString& key : batch)
            m_pendingPurges.remove(key);
        _savePendingPurges();
    }
}

AppState::DroppedRecords AppState::_dropLocalRecords(const QStringList& keys, bool onlyDeleted)
{
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    DroppedRecords dropped;
    QSet<QString> removed;
    dropFrom(m_items.edit(), SyncEntity::Item, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_routines, SyncEntity::Routine, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_specialDays, SyncEntity::SpecialDay, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_lifeGoals, SyncEntity::LifeGoal, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_wishPlans, SyncEntity::WishPlan, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_inspirations, SyncEntity::Inspiration, wanted, onlyDeleted, dropped.kinds, removed);
    dropFrom(m_focusSessions, SyncEntity::FocusSession, wanted, onlyDeleted, dropped.kinds, removed);

    const QString checkinPrefix = syncEntityName(SyncEntity::RoutineCheckin) + u':';
    for (const QString& key : wanted) {
        if (!key.startsWith(checkinPrefix))
            continue;
        const QString checkin = key.mid(checkinPrefix.size());
        const auto state = m_routineCheckinSync.constFind(checkin);
        const bool deleted =
            state != m_routineCheckinSync.cend() ? state->deleted : !m_routineCheckins.contains(checkin);
        if (onlyDeleted && !deleted)
            continue;
        const bool wasChecked = m_routineCheckins.remove(checkin);
        const bool hadTime = m_routineCheckinTimes.remove(checkin) > 0;
        const bool hadState = m_routineCheckinSync.remove(checkin) > 0;
        if (wasChecked || hadTime || hadState)
            removed.insert(key);
        if (!dropped.kinds.contains(SyncEntity::RoutineCheckin))
            dropped.kinds.append(SyncEntity::RoutineCheckin);
    }
    for (const QString& key : keys) {
        if (removed.remove(key)) // each key once, in the order given
            dropped.keys.append(key);
    }
    return dropped;
}

QCoro::Task<void> AppState::_persistEntities(QList<SyncEntity> kinds)
{
    QPointer<AppState> self(this);
    // Persistence order: items, routines, special days, life goals, wish plans, inspirations, focus
    // sessions, routine check-ins.
    const std::array order{SyncEntity::Item,         SyncEntity::Routine,       SyncEntity::SpecialDay,
                           SyncEntity::LifeGoal,     SyncEntity::WishPlan,      SyncEntity::Inspiration,
                           SyncEntity::FocusSession, SyncEntity::RoutineCheckin};
    for (SyncEntity kind : order) {
        if (!kinds.contains(kind))
            continue;
        co_await _persistKind(kind);
        if (!self)
            co_return;
    }
}

QCoro::Task<void> AppState::_persistKind(SyncEntity kind)
{
    switch (kind) {
    case SyncEntity::Item:
        co_await _persistItems();
        break;
    case SyncEntity::Routine:
        co_await _persistRoutines();
        break;
    case SyncEntity::SpecialDay:
        co_await _persistSpecialDays();
        break;
    case SyncEntity::LifeGoal:
        co_await _persistLifeGoals();
        break;
    case SyncEntity::WishPlan:
        co_await _persistWishPlans();
        break;
    case SyncEntity::Inspiration:
        co_await _persistInspirations();
        break;
    case SyncEntity::FocusSession:
        co_await _persistFocusSessions();
        break;
    case SyncEntity::RoutineCheckin:
        co_await _persistCheckins();
        break;
    case SyncEntity::Unknown:
        break;
    }
}

QCoro::Task<void> AppState::_persistAll()
{
    return _persistEntities({SyncEntity::Item, SyncEntity::Routine, SyncEntity::SpecialDay, SyncEntity::LifeGoal,
                             SyncEntity::WishPlan, SyncEntity::Inspiration, SyncEntity::FocusSession,
                             SyncEntity::RoutineCheckin});
}

void AppState::_savePendingPurges()
{
    _saveOwnerValue(QStringLiteral("pendingPurges"),
                    [storage = &m_storage, keys = m_pendingPurges.values()] { storage->savePendingPurges(keys); });
}

namespace {
template <typename Record>
void collectChangedSince(const QList<Record>& records, SyncEntity entity, const DateTime& since, QList<SyncRecord>& out)
{
    for (const Record& record : records) {
        if (record.dirty && since < record.updatedAt)
            out.append(syncRecordOf(entity, record));
    }
}

// The changed copy in place of the reloaded one, or added; still to be pushed. Weighed against the reloaded
// list as every way in weighs it (`weight`): false when it is past the table or its list's bounds (`refused`),
// or cannot be read.
template <typename List, typename Record>
bool putBack(List& records, RecordIndex<Record>& index, ListWeight& weight, SyncEntity entity,
             const SyncRecord& changed, std::optional<ListRefusal>& refused)
{
    std::optional<Record> read = Record::fromJson(changed.data());
    if (!read)
        return false;
    read->dirty = true;
    const qsizetype i = index.find(listOf(records), read->id);
    refused = weight.take(listOf(records), i, RecordLimits::measure(*read), listLimitsOf(entity));
    if (refused)
        return false;
    if (i >= 0) {
        records[i] = std::move(*read);
    } else {
        records.append(std::move(*read));
        index.appended(listOf(records));
    }
    return true;
}
} // namespace

std::vector<QCoro::Task<void>> AppState::_takeImport(ImportedLists written, const ImportMark& mark)
{
    // What the user changed since the mark is in the lists about to be replaced: taken out first.
    const ChangesMeanwhile meanwhile = _changesSince(mark.at, mark.purges);
    if (written.items) {
        m_items = std::move(*written.items);
        m_items.markSaved();
        m_itemsNotLoaded = false;
    }
    if (written.routines)
        m_routines = std::move(*written.routines);
    if (written.focusSessions)
        m_focusSessions = std::move(*written.focusSessions);
    if (written.specialDays)
        m_specialDays = std::move(*written.specialDays);
    if (written.lifeGoals)
        m_lifeGoals = std::move(*written.lifeGoals);
    if (written.wishPlans)
        m_wishPlans = std::move(*written.wishPlans);
    if (written.inspirations)
        m_inspirations = std::move(*written.inspirations);
    m_lastSyncCursor.reset();
    m_lastSyncedAt.reset();
    // The values the import wrote, as stored now; saved again (as a load would after its own changes), so that
    // a save of the values it replaced, still owed, is settled by this one.
    if (written.checkins) {
        _readRoutineCheckins();
        _pruneRoutineCheckins();
        _backfillCheckinSync();
        _saveCheckinsWithoutCounting();
    }
    if (written.pendingPurges) {
        m_pendingPurges = OrderedStringSet(m_storage.loadPendingPurges());
        _savePendingPurges();
    }
    // Saved from here, in this step: under the owner the import wrote for, and on top of it.
    std::vector<QCoro::Task<void>> saves;
    if (!meanwhile.isEmpty()) {
        for (SyncEntity kind : _putBackChanges(meanwhile))
            saves.push_back(_persistKind(kind));
    }
    warmQueryIndex();
    emit changed();
    return saves;
}

AppState::ChangesMeanwhile AppState::_changesSince(const DateTime& since, const OrderedStringSet& purgesBefore) const
{
    ChangesMeanwhile changes;
    collectChangedSince(m_items.list(), SyncEntity::Item, since, changes.records);
    collectChangedSince(m_routines, SyncEntity::Routine, since, changes.records);
    collectChangedSince(m_specialDays, SyncEntity::SpecialDay, since, changes.records);
    collectChangedSince(m_lifeGoals, SyncEntity::LifeGoal, since, changes.records);
    collectChangedSince(m_wishPlans, SyncEntity::WishPlan, since, changes.records);
    collectChangedSince(m_inspirations, SyncEntity::Inspiration, since, changes.records);
    collectChangedSince(m_focusSessions, SyncEntity::FocusSession, since, changes.records);
    for (auto it = m_routineCheckinSync.cbegin(); it != m_routineCheckinSync.cend(); ++it) {
        if (it->dirty && since < it->updatedAt)
            changes.records.append(_checkinRecord(it.key(), *it));
    }
    for (const QString& key : m_pendingPurges.values()) {
        if (!purgesBefore.contains(key))
            changes.purges.append(key);
    }
    return changes;
}

QList<SyncEntity> AppState::_putBackChanges(const ChangesMeanwhile& changes)
{
    QSet<SyncEntity> kinds;
    SyncIndexes indexes;
    std::array<ListWeight, size_t(SyncEntity::RoutineCheckin)> weights;
    CheckinWeight checkinWeight;
    // What the import's lists could not take of what was changed meanwhile: told once per list.
    std::map<SyncEntity, std::pair<ListRefusal, int>> keptOut;
    for (const SyncRecord& record : changes.records) {
        const SyncEntity entity = record.entity();
        if (entity == SyncEntity::RoutineCheckin) {
            const QString& key = record.id();
            const QJsonValue at = record.data().value(QStringLiteral("at"));
            const OptDateTime time =
                record.deleted() ? std::nullopt : DateTime::parse(at.isString() ? at.toString() : QString());
            if (!checkinWeight.take(key, !record.deleted(), time.has_value(), m_routineCheckins,
                                    m_routineCheckinTimes)) {
                ++keptOut.try_emplace(entity, ListRefusal{ListRefusal::Kind::bytes, {}}, 0).first->second.second;
                continue;
            }
            m_routineCheckinSync.insert(key, CheckinSync(record.updatedAt(), record.deleted(), true));
            if (record.deleted()) {
                m_routineCheckins.remove(key);
                m_routineCheckinTimes.remove(key);
            } else {
                m_routineCheckins.insert(key);
                if (time)
                    m_routineCheckinTimes.insert(key, time->toLocal());
            }
            kinds.insert(entity);
        } else if (_isRecordKind(entity)) {
            std::optional<ListRefusal> refused;
            const bool put = _withRecords(entity, indexes, [&](auto& records, auto& index) {
                return putBack(records, index, weights[size_t(entity)], entity, record, refused);
            });
            if (put)
                kinds.insert(entity);
            if (refused)
                ++keptOut.try_emplace(entity, *refused, 0).first->second.second;
        }
    }
    for (const auto& [entity, refusal] : keptOut)
        _tellKeptOut(entity, refusal.first, refusal.second);
    if (!changes.purges.isEmpty()) {
        for (SyncEntity kind : _dropLocalRecords(changes.purges, false).kinds)
            kinds.insert(kind);
        for (const QString& key : changes.purges)
            m_pendingPurges.insert(key);
        _savePendingPurges();
    }
    // Sub-items added meanwhile may take an item of the import past what it holds: the tree's rule holds them.
    if (_settleItemTree())
        kinds.insert(SyncEntity::Item);
    return QList<SyncEntity>(kinds.cbegin(), kinds.cend());
}
