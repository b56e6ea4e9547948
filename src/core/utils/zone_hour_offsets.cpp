/*
 * Turns wall-clock times of one zone into epoch milliseconds, using an offset kept per hour where
 * there is one. instantOf asks m_hours, with m_rules as its source, and falls back to QDateTime
 * for dates outside the table and hours marked kMixedHour.
 */
#include "zone_hour_offsets.h"

#include <QDateTime>

using namespace hour_offsets;

ZoneHourOffsets::ZoneHourOffsets(QTimeZone zone) : m_rules(std::move(zone)) {}

std::optional<qint64> ZoneHourOffsets::Rules::offsetAt(qint64 instant) const
{
    return qint64(zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(instant, Qt::UTC))) * 1000;
}

std::optional<qint64> ZoneHourOffsets::Rules::instantOf(qint64 wall) const
{
    const QDateTime at(dateOfWall(wall), timeOfWall(wall), zone);
    if (!at.isValid())
        return std::nullopt;
    return at.toMSecsSinceEpoch();
}

std::optional<qint64> ZoneHourOffsets::instantOf(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (m_rules.zone.isValid() && covers(date)) {
        const qint64 wall = wallOf(date, time);
        // Floor division puts times before 1970 in the right hour: -1 ms belongs to hour -1, not
        // 0.
        const int offset = m_hours.offsetOfLocalHour(m_rules, floorDiv(wall, kMsPerHour));
        // The table's offset is in seconds: at UTC+8 it is 28800, so 28,800,000 ms are taken off.
        if (offset != kMixedHour)
            return wall - qint64(offset) * 1000;
    }
    const QDateTime at(date, time, m_rules.zone);
    if (!at.isValid())
        return std::nullopt;
    return at.toMSecsSinceEpoch();
}
