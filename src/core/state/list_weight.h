#pragma once

#include "models/record_limits.h"
#include "state/ordered_string_set.h"
#include "sync/sync_record.h"
#include "utils/date_time.h"

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

// The bounds of the list of a record kind (not check-ins, which are counted in bytes alone).
RecordLimits::ListLimits listLimitsOf(SyncEntity entity);

// Why a list cannot take a record: the record itself is past the table, or the list would pass its count or its
// bytes. `phrase` is the record's ("标题超过 500 字") or the bound passed ("200 条", "0.5 MB").
struct ListRefusal {
    enum class Kind { record, records, bytes };
    Kind kind;
    QString phrase;
};

// A list of one kind of record as its bounds count it (RecordLimits::ListLimits): each record's size in the push's
// form by position (RecordLimits::measure) and their total, measured at the first weighing. The one weighing of a
// list wherever records come in: the pull, the put-back of changes made during an import, and the editors.
class ListWeight final {
public:
    // Lists longer than this are measured in runs on the pool threads.
    static constexpr qsizetype kPooledRecords = 1000;

    // Why `records` cannot take the record measured `measure` in place of the one at `at` (or as one more, < 0);
    // none when it can. A record already held past the table (from before it) may take a copy past it too, and
    // one that does not grow may stay past the list's bounds.
    template <typename Record>
    std::optional<ListRefusal> check(const QList<Record>& records, qsizetype at,
                                     const RecordLimits::RecordMeasure& measure, const RecordLimits::ListLimits& limits)
    {
        // The count first: a list full by it is not measured.
        if (at < 0) {
            if (std::optional<ListRefusal> refused = refusal(records.size() + 1, 0, 0, measure, limits))
                return refused;
        }
        if (qsizetype(m_held.size()) != records.size())
            follow(records);
        const qsizetype before = at >= 0 ? m_held[size_t(at)].bytes : 0;
        // Asked only of a record past the table: one held so from before the table may stay so.
        const bool heldPast = measure.over && at >= 0 && RecordLimits::measure(records.at(at)).over;
        return refusal(at < 0 ? records.size() + 1 : 0, m_total - before, before, measure, limits, heldPast);
    }

    // check, and when it passes, the record counted in at its place: the caller puts it there before the next
    // weighing (a record that joins the list goes after the others).
    template <typename Record>
    std::optional<ListRefusal> take(const QList<Record>& records, qsizetype at,
                                    const RecordLimits::RecordMeasure& measure, const RecordLimits::ListLimits& limits)
    {
        if (std::optional<ListRefusal> refused = check(records, at, measure, limits))
            return refused;
        const qsizetype before = at >= 0 ? m_held[size_t(at)].bytes : 0;
        m_total += measure.bytes - before;
        // Measured, but of a record not seen yet: a later follow measures it again.
        const Held taken{0, kUnseen, measure.bytes};
        if (at >= 0)
            m_held[size_t(at)] = taken;
        else
            m_held.push_back(taken);
        return std::nullopt;
    }

    // check for a weighing that outlives one operation (the editors'): the list is followed first (follow).
    template <typename Record>
    std::optional<ListRefusal> weigh(const QList<Record>& records, qsizetype at,
                                     const RecordLimits::RecordMeasure& measure, const RecordLimits::ListLimits& limits)
    {
        if (at < 0) {
            if (std::optional<ListRefusal> refused = refusal(records.size() + 1, 0, 0, measure, limits))
                return refused;
        }
        follow(records);
        return check(records, at, measure, limits);
    }

    // weigh for records that join the list together (a plan's entries), each after those before it. The first
    // refusal, or none when the list takes them all.
    template <typename Record>
    std::optional<ListRefusal> weighAdded(const QList<Record>& records, const QList<Record>& added,
                                          const RecordLimits::ListLimits& limits)
    {
        // The count first: a list full by it is not measured.
        if (records.size() + added.size() > limits.records)
            return ListRefusal{ListRefusal::Kind::records, QStringLiteral("%1 条").arg(limits.records)};
        follow(records);
        qsizetype others = m_total;
        for (qsizetype i = 0; i < added.size(); ++i) {
            const RecordLimits::RecordMeasure measured = RecordLimits::measure(added.at(i));
            if (std::optional<ListRefusal> refused = refusal(records.size() + i + 1, others, 0, measured, limits))
                return refused;
            others += measured.bytes;
        }
        return std::nullopt;
    }

    // Brings the sizes up to the list as it is now, by position: a record with the id and the stamp it was measured
    // with keeps its size, as every change of a record stamps it; any other is measured again, on the pool threads
    // when there are many. A weighing that outlives one operation (the editors') follows the list before it weighs.
    template <typename Record> void follow(const QList<Record>& records)
    {
        m_held.resize(size_t(records.size()));
        std::vector<qsizetype> stale;
        for (qsizetype i = 0; i < records.size(); ++i) {
            const Held& held = m_held[size_t(i)];
            const Record& record = records.at(i);
            if (held.id != qHash(record.id) || held.stamp != record.updatedAt.toMicrosSinceEpoch())
                stale.push_back(i);
        }
        inRuns(qsizetype(stale.size()), [&](qsizetype begin, qsizetype end) {
            for (qsizetype k = begin; k < end; ++k) {
                const Record& record = records.at(stale[size_t(k)]);
                m_held[size_t(stale[size_t(k)])] = Held{qHash(record.id), record.updatedAt.toMicrosSinceEpoch(),
                                                        RecordLimits::measure(record).bytes};
            }
        });
        m_total = 0;
        for (const Held& held : m_held)
            m_total += held.bytes;
    }

    // The list's bytes, and those of the record at `at`, as last followed or taken.
    qsizetype total() const { return m_total; }
    qsizetype bytesAt(qsizetype at) const { return m_held[size_t(at)].bytes; }
    qsizetype count() const { return qsizetype(m_held.size()); }

private:
    // A record as it was measured: its id's hash, its stamp, and its size.
    static constexpr qint64 kUnseen = std::numeric_limits<qint64>::min();
    struct Held {
        size_t id = 0;
        qint64 stamp = kUnseen;
        qsizetype bytes = 0;
    };

    // A record of `measure` in place of one of `before` bytes (`heldPast`: that one past the table), or joining the
    // list to make it `joined` long (0 for a record in place of another); the list's other records `others` bytes.
    static std::optional<ListRefusal> refusal(qsizetype joined, qsizetype others, qsizetype before,
                                              const RecordLimits::RecordMeasure& measure,
                                              const RecordLimits::ListLimits& limits, bool heldPast = false);
    // Runs `work(begin, end)` over [0, count), in runs on the pool threads when long; waits for them.
    static void inRuns(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work);

    std::vector<Held> m_held;
    qsizetype m_total = 0;
};

// The routine check-ins held, done ones with their times, as their bound counts them (RecordLimits::checkinBytes),
// measured at the first weighing. The one weighing of check-ins: the pull, the put-back and a check-in made here.
class CheckinWeight final {
public:
    // Whether the check-in of `key` can be held done (with a time when `timed`), or not done (it then takes no
    // room): counted in when it can. The caller then holds it so.
    bool take(const QString& key, bool done, bool timed, const OrderedStringSet& held,
              const QMap<QString, DateTime>& times);
    // The bytes the check-ins held take now.
    qsizetype total(const OrderedStringSet& held, const QMap<QString, DateTime>& times);
    // What holding the check-in so adds to those bytes (less than 0 when it frees some).
    static qsizetype growth(const QString& key, bool done, bool timed, const OrderedStringSet& held,
                            const QMap<QString, DateTime>& times);

private:
    std::optional<qsizetype> m_total;
};
