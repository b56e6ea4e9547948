#include "hour_offsets.h"

namespace hour_offsets {
namespace {

constexpr qint64 kMargin = 3 * kMsPerHour; // wider than any clock change
constexpr qint64 kProbeStep = 6 * kMsPerHour;

// Instants [from, to] over which one offset (milliseconds) holds.
struct Span {
    qint64 from = 0;
    qint64 to = 0;
    qint64 offset = 0;
};

// Probes every six hours from `from` to `to` (and `to` itself): one offset at all of them holds over the
// whole span unless the clocks changed there and back between two probes (not met in any zone; the
// per-hour checks below assume the same over seven hours). None when they differ.
std::optional<Span> steadySpan(const OffsetSource& source, qint64 from, qint64 to)
{
    const std::optional<qint64> offset = source.offsetAt(from);
    if (!offset || *offset % 1000 != 0)
        return std::nullopt;
    for (qint64 at = from + kProbeStep; at < to; at += kProbeStep) {
        if (source.offsetAt(at) != offset)
            return std::nullopt;
    }
    if (source.offsetAt(to) != offset)
        return std::nullopt;
    return Span{from, to, *offset};
}

// A whole local day from before its first hour to after its last, when one offset holds over it.
std::optional<Span> steadyLocalDay(const OffsetSource& source, qint64 localHour)
{
    const qint64 dayStart = floorDiv(localHour, 24) * kMsPerDay;
    const std::optional<qint64> first = source.instantOf(dayStart);
    if (!first)
        return std::nullopt;
    const std::optional<Span> span = steadySpan(source, *first - kMargin, *first + kMsPerDay + kMargin);
    if (!span || span->offset != dayStart - *first)
        return std::nullopt;
    return span;
}

std::optional<Span> steadyUtcDay(const OffsetSource& source, qint64 utcHour)
{
    const qint64 from = floorDiv(utcHour, 24) * kMsPerDay;
    return steadySpan(source, from, from + kMsPerDay - 1);
}

// Every UTC hour inside the span has its offset, and so has every local hour whose instants lie inside it
// with the margin on both sides (no gap or repeat near it).
std::pair<HourRun, HourRun> runsOf(const Span& span)
{
    const int offset = int(span.offset / 1000);
    const qint64 firstUtc = floorDiv(span.from - 1, kMsPerHour) + 1;
    const qint64 endUtc = floorDiv(span.to + 1, kMsPerHour);
    const qint64 firstLocal = floorDiv(span.from + kMargin + span.offset - 1, kMsPerHour) + 1;
    const qint64 endLocal = floorDiv(span.to - kMargin + span.offset, kMsPerHour);
    return {HourRun{firstLocal, qMax<qint64>(0, endLocal - firstLocal), offset},
            HourRun{firstUtc, qMax<qint64>(0, endUtc - firstUtc), offset}};
}

// One offset from well before the hour's first instant to well after its last: no change near it.
int offsetOfLocalHourAlone(const OffsetSource& source, qint64 localHour)
{
    const qint64 start = localHour * kMsPerHour;
    const std::optional<qint64> first = source.instantOf(start);
    if (!first)
        return kMixedHour;
    const qint64 candidate = start - *first;
    if (candidate % 1000 != 0 || source.offsetAt(*first - kMargin) != candidate ||
        source.offsetAt(start + kMsPerHour - candidate + kMargin) != candidate)
        return kMixedHour;
    return int(candidate / 1000);
}

int offsetOfUtcHourAlone(const OffsetSource& source, qint64 utcHour)
{
    const qint64 start = utcHour * kMsPerHour;
    const std::optional<qint64> first = source.offsetAt(start);
    if (!first || *first % 1000 != 0 || source.offsetAt(start + kMsPerHour - 1) != first)
        return kMixedHour;
    return int(*first / 1000);
}

} // namespace

std::optional<int> Table::find(Clock clock, qint64 hour) const
{
    const QHash<qint64, int>& hours = clock == Clock::Local ? m_byLocalHour : m_byUtcHour;
    const auto found = hours.constFind(hour);
    if (found == hours.cend())
        return std::nullopt;
    return *found;
}

void Table::add(const HourRun& local, const HourRun& utc)
{
    for (qint64 hour = local.first; hour < local.first + local.count; ++hour)
        m_byLocalHour.insert(hour, local.offset);
    for (qint64 hour = utc.first; m_keepUtcHours && hour < utc.first + utc.count; ++hour)
        m_byUtcHour.insert(hour, utc.offset);
}

void Table::clear()
{
    m_byLocalHour.clear();
    m_byUtcHour.clear();
}

int Table::offsetOnMiss(OffsetSource& source, Clock clock, qint64 hour)
{
    if (const std::optional<int> known = source.known(clock, hour)) {
        (clock == Clock::Local ? m_byLocalHour : m_byUtcHour).insert(hour, *known);
        return *known;
    }
    std::pair<HourRun, HourRun> runs; // local, UTC
    if (const std::optional<Span> day =
            clock == Clock::Local ? steadyLocalDay(source, hour) : steadyUtcDay(source, hour)) {
        runs = runsOf(*day);
    } else if (clock == Clock::Local) {
        runs.first = HourRun{hour, 1, offsetOfLocalHourAlone(source, hour)};
    } else {
        runs.second = HourRun{hour, 1, offsetOfUtcHourAlone(source, hour)};
    }
    add(runs.first, runs.second);
    source.learned(runs.first, runs.second);
    // A steady day holds all of its hours; the mixed answer would still be right, only slower.
    return find(clock, hour).value_or(kMixedHour);
}

} // namespace hour_offsets
