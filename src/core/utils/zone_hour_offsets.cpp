#include "zone_hour_offsets.h"

#include <QDateTime>
#include <limits>

namespace {

constexpr qint64 kMsPerHour = 3'600'000;
constexpr qint64 kMsPerDay = 24 * kMsPerHour;
constexpr qint64 kJulianDayOfEpoch = 2'440'588; // 1970-01-01
constexpr qint64 kMargin = 3 * kMsPerHour;      // wider than any clock change
constexpr qint64 kProbeStep = 6 * kMsPerHour;
constexpr int kMixedHour = std::numeric_limits<int>::min();

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

QDateTime wallAsUtc(qint64 wall)
{
    return QDateTime::fromMSecsSinceEpoch(wall, Qt::UTC);
}

} // namespace

ZoneHourOffsets::ZoneHourOffsets(QTimeZone zone) : m_zone(std::move(zone)) {}

qint64 ZoneHourOffsets::offsetAt(qint64 instant) const
{
    return qint64(m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(instant, Qt::UTC))) * 1000;
}

std::optional<qint64> ZoneHourOffsets::instantOf(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const qint64 day = date.toJulianDay();
    if (m_zone.isValid() && day > kJulianDayOfEpoch - 3'000'000 && day < kJulianDayOfEpoch + 3'000'000) {
        const qint64 wall = (day - kJulianDayOfEpoch) * kMsPerDay + time.msecsSinceStartOfDay();
        const int offset = offsetOfHour(floorDiv(wall, kMsPerHour));
        if (offset != kMixedHour)
            return wall - qint64(offset) * 1000;
    }
    const QDateTime at(date, time, m_zone);
    if (!at.isValid())
        return std::nullopt;
    return at.toMSecsSinceEpoch();
}

int ZoneHourOffsets::offsetOfHour(qint64 localHour)
{
    auto found = m_byLocalHour.constFind(localHour);
    if (found != m_byLocalHour.cend())
        return *found;
    fillDay(localHour);
    found = m_byLocalHour.constFind(localHour);
    if (found != m_byLocalHour.cend())
        return *found;
    // One offset from well before the hour's first instant to well after its last: no change near it.
    const qint64 start = localHour * kMsPerHour;
    const QDateTime asUtc = wallAsUtc(start);
    const QDateTime first(asUtc.date(), asUtc.time(), m_zone);
    int offset = kMixedHour;
    if (first.isValid()) {
        const qint64 candidate = start - first.toMSecsSinceEpoch();
        if (candidate % 1000 == 0 && offsetAt(start - candidate - kMargin) == candidate &&
            offsetAt(start + kMsPerHour - candidate + kMargin) == candidate)
            offset = int(candidate / 1000);
    }
    m_byLocalHour.insert(localHour, offset);
    return offset;
}

// Every hour of the local day at once when one offset holds from three hours before its first instant to
// three hours after its last, probed every six hours (clocks that change there and back between two
// probes are not met in any zone; the per-hour check above assumes as much over seven hours).
void ZoneHourOffsets::fillDay(qint64 localHour)
{
    const qint64 dayStart = floorDiv(localHour, 24) * kMsPerDay;
    const QDateTime midnight(wallAsUtc(dayStart).date(), QTime(0, 0), m_zone);
    if (!midnight.isValid())
        return;
    const qint64 first = midnight.toMSecsSinceEpoch();
    const qint64 offset = dayStart - first;
    if (offset % 1000 != 0)
        return;
    const qint64 to = first + kMsPerDay + kMargin;
    for (qint64 at = first - kMargin; at < to; at += kProbeStep) {
        if (offsetAt(at) != offset)
            return;
    }
    if (offsetAt(to) != offset)
        return;
    for (qint64 hour = floorDiv(dayStart, kMsPerHour); hour < floorDiv(dayStart, kMsPerHour) + 24; ++hour)
        m_byLocalHour.insert(hour, int(offset / 1000));
}
