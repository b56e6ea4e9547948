#pragma once

#include "hour_offsets.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>
#include <optional>

// Wall-clock times of one fixed zone turned into instants through an offset kept per hour: QDateTime with
// a QTimeZone looks the zone's transitions up for every value, and a reminder rebuild converts thousands.
// Hours near a clock change are left to QDateTime, value by value.
class ZoneHourOffsets final {
public:
    explicit ZoneHourOffsets(QTimeZone zone = QTimeZone());

    // Milliseconds since the epoch of the wall-clock time in the zone, as QDateTime(date, time, zone)
    // gives them; none where that QDateTime is invalid.
    std::optional<qint64> instantOf(QDate date, QTime time);

private:
    class Rules final : public hour_offsets::OffsetSource {
    public:
        explicit Rules(QTimeZone zone) : zone(std::move(zone)) {}
        std::optional<qint64> offsetAt(qint64 instant) const override;
        std::optional<qint64> instantOf(qint64 wall) const override;

        QTimeZone zone;
    };

    Rules m_rules;
    hour_offsets::Table m_hours{false};
};
