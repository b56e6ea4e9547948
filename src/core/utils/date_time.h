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
class OptDateTime;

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
    static OptDateTime parse(QStringView text);
    // parse() of UTF-8 text; the written form is read from the bytes without a UTF-16 copy.
    static OptDateTime parseUtf8(QByteArrayView text);
    // Same, but a null DateTime for unreadable text.
    static DateTime parseOrNull(QStringView text);

    // yyyy-MM-ddTHH:mm:ss.zzz, then three more digits only when the microseconds are not zero, and "Z"
    // only for UTC instants.
    QString toIsoString() const;
    QString toUtcIsoString() const { return toUtc().toIsoString(); }
    // The same text appended as ASCII bytes; nothing for a null value.
    void appendIsoTo(QByteArray& out) const;

    bool isNull() const { return !isValid(); }
    bool isValid() const { return m_form == Form::Local || m_form == Form::Utc; }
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
    int microsecond() const { return int(m_subMicros); } // 0..999, below the millisecond
    int weekday() const { return date().dayOfWeek(); }   // 1 = Monday .. 7 = Sunday
    // Seconds the wall-clock time is ahead of UTC (0 for UTC instants).
    int offsetFromUtc() const { return m_offsetSecs; }

    qint64 toMSecsSinceEpoch() const { return msecs(); }
    // Saturates: a stored time may name a year far beyond what microseconds since the epoch can hold.
    qint64 toMicrosSinceEpoch() const
    {
        qint64 micros = 0;
        const qint64 ms = msecs();
        if (__builtin_mul_overflow(ms, qint64(1000), &micros) ||
            __builtin_add_overflow(micros, qint64(m_subMicros), &micros))
            return ms < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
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
    friend class OptDateTime;
    // Absent is never the form of a DateTime handed out: it marks an OptDateTime without a value.
    enum class Form : quint32 { Null, Local, Utc, Absent };
    DateTime(qint64 msecs, int offsetSecs, int subMicros, Form form)
        : m_msecsLow(quint32(quint64(msecs))), m_msecsHigh(qint32(msecs >> 32)), m_form(form),
          m_subMicros(quint32(subMicros)), m_offsetSecs(offsetSecs)
    {
    }
    static DateTime utcFromParts(QDate date, QTime time, int subMicros);
    static OptDateTime fromParts(QDate date, QTime time, int micros, bool utc);
    DateTime withMicros(int subMicros) const;
    qint64 msecs() const { return qint64((quint64(quint32(m_msecsHigh)) << 32) | m_msecsLow); }
    qint64 wallMSecs() const { return msecs() + qint64(m_offsetSecs) * 1000; }

    // Twelve bytes aligned to four: records keep seven of these each, by the hundred thousand. The instant
    // is split in two words; the offset of a local time (from the zone rules, well within a day either way)
    // and the microseconds below the millisecond share the third.
    quint32 m_msecsLow = 0; // the instant, milliseconds since 1970-01-01T00:00Z
    qint32 m_msecsHigh = 0;
    Form m_form : 2 = Form::Null;
    quint32 m_subMicros : 10 = 0; // 0..999
    qint32 m_offsetSecs : 20 = 0; // seconds, -524288..524287
};

// A DateTime or none, as std::optional<DateTime> offers it, in the DateTime's own twelve bytes: "none" is a
// form no DateTime has. A null DateTime held is a value, distinct from none.
class OptDateTime final {
public:
    using value_type = DateTime;

    OptDateTime() { m_value.m_form = DateTime::Form::Absent; }
    OptDateTime(std::nullopt_t) : OptDateTime() {}         // NOLINT(google-explicit-constructor)
    OptDateTime(const DateTime& value) : m_value(value) {} // NOLINT(google-explicit-constructor)
    OptDateTime(const std::optional<DateTime>& value)      // NOLINT(google-explicit-constructor)
        : OptDateTime(value ? OptDateTime(*value) : OptDateTime())
    {
    }

    OptDateTime& operator=(std::nullopt_t)
    {
        reset();
        return *this;
    }

    bool has_value() const { return m_value.m_form != DateTime::Form::Absent; }
    explicit operator bool() const { return has_value(); }
    const DateTime& operator*() const { return m_value; }
    DateTime& operator*() { return m_value; }
    const DateTime* operator->() const { return &m_value; }
    DateTime* operator->() { return &m_value; }
    const DateTime& value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return m_value;
    }
    DateTime value_or(const DateTime& fallback) const { return has_value() ? m_value : fallback; }
    DateTime& emplace(const DateTime& value)
    {
        m_value = value;
        return m_value;
    }
    void reset() { *this = OptDateTime(); }

    // As std::optional compares: none equals none and sorts before every value.
    friend bool operator==(const OptDateTime& a, const OptDateTime& b)
    {
        return a.has_value() && b.has_value() ? a.m_value == b.m_value : a.has_value() == b.has_value();
    }
    friend bool operator==(const OptDateTime& a, const DateTime& b) { return a.has_value() && a.m_value == b; }
    friend bool operator==(const OptDateTime& a, std::nullopt_t) { return !a.has_value(); }
    // Spelled out so that a std::optional on the left is not compared by its own template, which takes a
    // held none here for a value.
    friend bool operator==(const OptDateTime& a, const std::optional<DateTime>& b) { return a == OptDateTime(b); }
    friend std::strong_ordering operator<=>(const OptDateTime& a, const OptDateTime& b)
    {
        return a.has_value() && b.has_value() ? a.m_value <=> b.m_value : a.has_value() <=> b.has_value();
    }
    friend std::strong_ordering operator<=>(const OptDateTime& a, const DateTime& b)
    {
        return a.has_value() ? a.m_value <=> b : std::strong_ordering::less;
    }
    friend std::strong_ordering operator<=>(const OptDateTime& a, std::nullopt_t)
    {
        return a.has_value() ? std::strong_ordering::greater : std::strong_ordering::equal;
    }

private:
    DateTime m_value;
};

// Helpers for record JSON: nullable date-times written as text or null.
QString isoOrEmpty(const OptDateTime& value);

// The local wall-clock position of a time in microseconds (a UTC instant converted first; null gives the
// lowest value). Orders and filters local times without sending each one through the time-zone rules,
// which costs about a microsecond a time.
qint64 wallClockKey(const DateTime& time);

// Moves whenever the local time zone is seen to change (on any thread): keys taken with wallClockKey under
// an older value may be stale.
quint64 localZoneGeneration();
