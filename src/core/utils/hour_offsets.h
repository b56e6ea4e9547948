#pragma once

#include <QDate>
#include <QHash>
#include <QTime>
#include <limits>
#include <optional>

// UTC offsets of one zone kept per hour. Qt works every conversion out through the zone rules (the local
// zone under one process-wide lock), while the offset is the same for every time of an hour unless the
// clocks change near it. A miss works the whole day out at once; a day with a change goes hour by hour.
// Wall-clock times are milliseconds since 1970-01-01T00:00 on the wall clock.
namespace hour_offsets {

constexpr qint64 kMsPerHour = 3'600'000;
constexpr qint64 kMsPerDay = 24 * kMsPerHour;
constexpr qint64 kJulianDayOfEpoch = 2'440'588; // 1970-01-01
// The offset of an hour in which the clocks change: its times are left to Qt, one value at a time.
constexpr int kMixedHour = std::numeric_limits<int>::min();

inline qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

inline qint64 wallOf(QDate date, QTime time)
{
    return (date.toJulianDay() - kJulianDayOfEpoch) * kMsPerDay + time.msecsSinceStartOfDay();
}

inline QDate dateOfWall(qint64 wall)
{
    return QDate::fromJulianDay(floorDiv(wall, kMsPerDay) + kJulianDayOfEpoch);
}

inline QTime timeOfWall(qint64 wall)
{
    return QTime::fromMSecsSinceStartOfDay(int(wall - floorDiv(wall, kMsPerDay) * kMsPerDay));
}

// Years 1..9999, told by the Julian day: asking a QDate for its year goes through the calendar.
inline bool covers(QDate date)
{
    const qint64 day = date.toJulianDay();
    return day >= 1'721'426 && day <= 5'373'484; // 0001-01-01 .. 9999-12-31
}

enum class Clock : quint8 { Local, Utc }; // hours of the wall clock, or of UTC

// Consecutive hours of one clock with one offset (seconds).
struct HourRun {
    qint64 first = 0;
    qint64 count = 0;
    int offset = 0;
};

// The zone's rules as Qt applies them, and optionally offsets other tables of the same zone worked out.
class OffsetSource {
public:
    virtual ~OffsetSource() = default;
    // Milliseconds the wall clock is ahead of UTC at the instant; none where Qt gives no valid time.
    virtual std::optional<qint64> offsetAt(qint64 instant) const = 0;
    // The instant Qt gives the wall-clock time; none where it is invalid there.
    virtual std::optional<qint64> instantOf(qint64 wall) const = 0;
    // An hour's offset another table of the same zone already holds: asked before the rules.
    virtual std::optional<int> known(Clock, qint64 /*hour*/) const { return std::nullopt; }
    // What a miss worked out, for such other tables.
    virtual void learned(const HourRun& /*local*/, const HourRun& /*utc*/) {}
};

class Table final {
public:
    // A table read only by wall-clock times keeps no UTC hours: a steady day would add a day of them.
    explicit Table(bool keepUtcHours = true) : m_keepUtcHours(keepUtcHours) {}

    // The offset (seconds) of every wall-clock time of the local hour, or kMixedHour.
    int offsetOfLocalHour(OffsetSource& source, qint64 localHour)
    {
        const auto found = m_byLocalHour.constFind(localHour);
        return found != m_byLocalHour.cend() ? *found : offsetOnMiss(source, Clock::Local, localHour);
    }
    // The offset of every instant of the UTC hour, or kMixedHour.
    int offsetOfUtcHour(OffsetSource& source, qint64 utcHour)
    {
        const auto found = m_byUtcHour.constFind(utcHour);
        return found != m_byUtcHour.cend() ? *found : offsetOnMiss(source, Clock::Utc, utcHour);
    }

    std::optional<int> find(Clock clock, qint64 hour) const;
    void add(const HourRun& local, const HourRun& utc);
    void clear();

private:
    int offsetOnMiss(OffsetSource& source, Clock clock, qint64 hour);

    QHash<qint64, int> m_byLocalHour;
    QHash<qint64, int> m_byUtcHour;
    bool m_keepUtcHours = true;
};

} // namespace hour_offsets
