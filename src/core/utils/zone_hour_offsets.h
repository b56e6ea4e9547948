#pragma once

#include <QDate>
#include <QHash>
#include <QTime>
#include <QTimeZone>
#include <optional>

// Wall-clock times of one fixed zone turned into instants through an offset kept per hour, worked out a
// day at a time: QDateTime with a QTimeZone looks the zone's transitions up for every value, and a
// reminder rebuild converts thousands. Hours near a clock change are left to QDateTime, value by value.
class ZoneHourOffsets final {
public:
    explicit ZoneHourOffsets(QTimeZone zone = QTimeZone());

    // Milliseconds since the epoch of the wall-clock time in the zone, as QDateTime(date, time, zone)
    // gives them; none where that QDateTime is invalid.
    std::optional<qint64> instantOf(QDate date, QTime time);

private:
    int offsetOfHour(qint64 localHour);
    void fillDay(qint64 localHour);
    qint64 offsetAt(qint64 instant) const;

    QTimeZone m_zone;
    QHash<qint64, int> m_byLocalHour;
};
