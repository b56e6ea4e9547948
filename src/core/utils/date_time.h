#pragma once

// What any feature may use: dates and times, the clock and timers, logical days, texts, JSON, parsers, ids
// and limits. A feature's own rules live in its folder.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <compare>
#include <limits>
#include <optional>

// The one date-time value of the project. QDateTime keeps milliseconds only, while records written by
// other builds may carry microseconds; this keeps the sub-millisecond part beside it so a value read is
// written back unchanged. A value is either a local wall-clock time or a UTC instant (read with "Z" or an
// offset), and keeps that form when written.
//
// A value holds its instant and, for local times, the UTC offset of its wall-clock time, so comparing,
// ordering and reading the date never go through the time-zone rules. Offsets come from a per-thread
// cache keyed by the hour, filled a day at a time and shared between threads, dropped when the zone
// changes; an hour that holds a clock change is worked out one value at a time.
class DateTime final {
public:
    // While one lives on a thread, conversions there do not look for a zone switch (TZ, the zone file) each
    // time: for reading thousands of stored times at once. A switch made meanwhile is followed after it.
    class ZoneHold final {
    public:
        ZoneHold();
        ~ZoneHold();
        ZoneHold(const ZoneHold&) = delete;
        ZoneHold& operator=(const ZoneHold&) = delete;
    };

    DateTime() = default; // null
    explicit DateTime(const QDateTime& dt, int subMilliMicros = 0);

    static DateTime local(QDate date, QTime time = QTime(0, 0));
    static DateTime localFromMSecs(qint64 msecsSinceEpoch);
    static DateTime utcFromMSecs(qint64 msecsSinceEpoch);

    // ISO-8601 reader: date only, "T" or a blank, '.' or ',' before up to any number of fraction digits
    // (six kept), "Z" or ±hh[:mm]. Text it does not accept, or a date/time out of range, gives nullopt.
    static std::optional<DateTime> parse(QStringView text);
    // parse() of UTF-8 text; the written form is read from the bytes without a UTF-16 copy.
    static std::optional<DateTime> parseUtf8(QByteArrayView text);
    // Same, but a null DateTime for unreadable text.
    static DateTime parseOrNull(QStringView text);

    // yyyy-MM-ddTHH:mm:ss.zzz, then three more digits only when the microseconds are not zero, and "Z"
    // only for UTC instants.
    QString toIsoString() const;
    QString toUtcIsoString() const { return toUtc().toIsoString(); }
    // The same text appended as ASCII bytes; nothing for a null value.
    void appendIsoTo(QByteArray& out) const;

    bool isNull() const { return m_form == Form::Null; }
    bool isValid() const { return m_form != Form::Null; }
    bool isUtc() const { return m_form == Form::Utc; }

    // The same instant as a QDateTime in local time or UTC (this conversion does go through the zone rules).
    QDateTime toQDateTime() const;
    DateTime toLocal() const;
    DateTime toUtc() const;

    QDate date() const;
    QTime time() const;
    int year() const { return date().year(); }
    int month() const { return date().month(); }
    int day() const { return date().day(); }
    int hour() const { return time().hour(); }
    int minute() const { return time().minute(); }
    int second() const { return time().second(); }
    int millisecond() const { return time().msec(); }
    int microsecond() const { return m_subMicros; }  // 0..999, below the millisecond
    int weekday() const { return date().dayOfWeek(); } // 1 = Monday .. 7 = Sunday
    // Seconds the wall-clock time is ahead of UTC (0 for UTC instants).
    int offsetFromUtc() const { return m_offsetSecs; }

    qint64 toMSecsSinceEpoch() const { return m_msecs; }
    // Saturates: a stored time may name a year far beyond what microseconds since the epoch can hold.
    qint64 toMicrosSinceEpoch() const
    {
        qint64 micros = 0;
        if (__builtin_mul_overflow(m_msecs, qint64(1000), &micros) || __builtin_add_overflow(micros, m_subMicros, &micros))
            return m_msecs < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        return micros;
    }

    // Elapsed-time arithmetic (a day here is 24 hours).
    DateTime addMSecs(qint64 ms) const;
    DateTime addSecs(qint64 s) const { return addMSecs(s * 1000); }
    DateTime addMinutes(qint64 m) const { return addMSecs(m * 60'000); }
    DateTime addHours(qint64 h) const { return addMSecs(h * 3'600'000); }
    // Calendar arithmetic: the same wall-clock time on another date.
    DateTime addDays(qint64 days) const;
    DateTime addMonths(int months) const;

    qint64 msecsTo(const DateTime& other) const { return other.toMSecsSinceEpoch() - toMSecsSinceEpoch(); }
    qint64 secsTo(const DateTime& other) const { return msecsTo(other) / 1000; }
    qint64 microsTo(const DateTime& other) const
    {
        qint64 out = 0;
        if (__builtin_sub_overflow(other.toMicrosSinceEpoch(), toMicrosSinceEpoch(), &out))
            return other.toMSecsSinceEpoch() < toMSecsSinceEpoch() ? std::numeric_limits<qint64>::min()
                                                                   : std::numeric_limits<qint64>::max();
        return out;
    }

    // Local midnight of this value's calendar date (its own date for local values).
    DateTime startOfDay() const;
    // The same calendar date with the time cut to whole minutes.
    DateTime truncatedToMinute() const;

    // Instants compare by the moment they stand for, whatever their form; null sorts first.
    friend bool operator==(const DateTime& a, const DateTime& b);
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b);

private:
    enum class Form : quint8 { Null, Local, Utc };
    DateTime(qint64 msecs, int offsetSecs, int subMicros, Form form)
        : m_msecs(msecs), m_offsetSecs(offsetSecs), m_subMicros(qint16(subMicros)), m_form(form)
    {
    }
    static DateTime utcFromParts(QDate date, QTime time, int subMicros);
    static std::optional<DateTime> fromParts(QDate date, QTime time, int micros, bool utc);
    DateTime withMicros(int subMicros) const;
    qint64 wallMSecs() const { return m_msecs + qint64(m_offsetSecs) * 1000; }

    qint64 m_msecs = 0; // the instant, milliseconds since 1970-01-01T00:00Z
    qint32 m_offsetSecs = 0;
    qint16 m_subMicros = 0;
    Form m_form = Form::Null;
};

using OptDateTime = std::optional<DateTime>;

// Helpers for record JSON: nullable date-times written as text or null.
QString isoOrEmpty(const OptDateTime& value);

// The local wall-clock position of a time in microseconds (a UTC instant converted first; null gives the
// lowest value). Orders and filters local times without sending each one through the time-zone rules,
// which costs about a microsecond a time.
qint64 wallClockKey(const DateTime& time);

// Moves whenever the local time zone is seen to change (on any thread): keys taken with wallClockKey under
// an older value may be stale.
quint64 localZoneGeneration();
