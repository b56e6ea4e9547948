#include "list_weight.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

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
    if ((joined > 0 || measure.bytes > before) && others + measure.bytes > limits.bytes)
        return ListRefusal{ListRefusal::Kind::bytes, RecordLimits::megabytes(limits.bytes)};
    return std::nullopt;
}

void ListWeight::inRuns(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work)
{
    if (count < kPooledRecords) {
        work(0, count);
        return;
    }
    const qsizetype runs = qMax(1, QThreadPool::globalInstance()->maxThreadCount()) * 4;
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    for (qsizetype i = 0; i < runs; ++i)
        ranges.emplace_back(count * i / runs, count * (i + 1) / runs);
    QtConcurrent::blockingMap(ranges,
                              [&work](const std::pair<qsizetype, qsizetype>& range) { work(range.first, range.second); });
}

bool CheckinWeight::take(const QString& key, bool done, bool timed, const OrderedStringSet& held,
                         const QMap<QString, DateTime>& times)
{
    total(held, times);
    const qsizetype before = held.contains(key) ? RecordLimits::checkinBytes(key, times.contains(key)) : 0;
    const qsizetype after = done ? RecordLimits::checkinBytes(key, timed) : 0;
    if (after > before && *m_total - before + after > RecordLimits::kCheckinBytes)
        return false;
    *m_total += after - before;
    return true;
}

qsizetype CheckinWeight::total(const OrderedStringSet& held, const QMap<QString, DateTime>& times)
{
    if (!m_total) {
        qsizetype total = 0;
        for (const QString& heldKey : held.values())
            total += RecordLimits::checkinBytes(heldKey, times.contains(heldKey));
        m_total = total;
    }
    return *m_total;
}
