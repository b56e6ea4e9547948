/*
 * Decides whether a list of records, or the check-ins held, can take a change without passing its
 * bounds. The templates in the header measure the records and keep the running total, then hand
 * plain numbers to refusal, which names the first bound broken; inRuns spreads the measuring over
 * threads. Check-ins go another way: growth works out what one key adds, and take counts it into a
 * total summed once and then kept.
 */
#include "list_weight.h"

#include "utils/pooled_runs.h"

RecordLimits::ListLimits listLimitsOf(SyncEntity entity)
{
    switch (entity) {
    case SyncEntity::Item:
        return RecordLimits::kItems;
    case SyncEntity::Routine:
        return RecordLimits::kRoutines;
    case SyncEntity::SpecialDay:
        return RecordLimits::kSpecialDays;
    case SyncEntity::LifeGoal:
        return RecordLimits::kLifeGoals;
    case SyncEntity::Inspiration:
        return RecordLimits::kInspirations;
    case SyncEntity::FocusSession:
        return RecordLimits::kFocusSessions;
    case SyncEntity::WishPlan:
    default: // only ever asked for the record kinds above
        return RecordLimits::kWishPlans;
    }
}

std::optional<ListRefusal> ListWeight::refusal(qsizetype joined, qsizetype others, qsizetype before,
                                               const RecordLimits::RecordMeasure& measure,
                                               const RecordLimits::ListLimits& limits, bool heldPast)
{
    if (measure.over && !heldPast)
        return ListRefusal{ListRefusal::Kind::record, *measure.over};
    // Only a record that joins the list makes it longer, and only one that grows makes it larger.
    if (joined > limits.records)
        return ListRefusal{ListRefusal::Kind::records, QStringLiteral("%1 条").arg(limits.records)};
    // A replacement that does not grow passes even in a list already too large: with a bound of
    // 1000, others at 990 and 50 bytes before, a record of 40 passes and one of 60 is refused.
    if ((joined > 0 || measure.bytes > before) && others + measure.bytes > limits.bytes)
        return ListRefusal{ListRefusal::Kind::bytes, RecordLimits::megabytes(limits.bytes)};
    return std::nullopt;
}

void ListWeight::inRuns(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work)
{
    if (count < kPooledRecords)
        work(0, count);
    else
        inPooledRuns(count, work);
}

bool CheckinWeight::take(const QString& key, bool done, bool timed, const OrderedStringSet& held,
                         const QMap<QString, DateTime>& times)
{
    const qsizetype grows = growth(key, done, timed, held, times);
    const qsizetype total = this->total(held, times);
    // Unticking, or ticking again unchanged, passes even when the total is past the bound.
    if (grows > 0 && total + grows > RecordLimits::kCheckinBytes)
        return false;
    *m_total += grows;
    return true;
}

qsizetype CheckinWeight::growth(const QString& key, bool done, bool timed, const OrderedStringSet& held,
                                const QMap<QString, DateTime>& times)
{
    const qsizetype before = held.contains(key) ? RecordLimits::checkinBytes(key, times.contains(key)) : 0;
    const qsizetype after = done ? RecordLimits::checkinBytes(key, timed) : 0;
    return after - before;
}

qsizetype CheckinWeight::total(const OrderedStringSet& held, const QMap<QString, DateTime>& times)
{
    // Summed once only: later changes to the held keys count only if they went through take.
    if (!m_total) {
        qsizetype total = 0;
        for (const QString& heldKey : held.values())
            total += RecordLimits::checkinBytes(heldKey, times.contains(heldKey));
        m_total = total;
    }
    return *m_total;
}
