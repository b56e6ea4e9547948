#include "date_time.h"

#include <QRegularExpression>
#include <array>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

QDateTime makeLocalUncached(QDate date, QTime time)
{
    QDateTime dt(date, time, Qt::LocalTime);
    if (!dt.isValid() && date.isValid() && time.isValid()) {
        // A wall-clock time inside a daylight-saving gap: move it forward by the gap, as clocks do.
        const QDateTime asUtc(date, time, Qt::UTC);
        const int offsetBefore = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
        dt = asUtc.addSecs(-offsetBefore).toLocalTime();
    }
    return dt;
}

// Qt converts every local wall-clock time under one process-wide lock (tzset and mktime each time), and
// stored lists repeat the same values (creation and update times, whole-day deadlines). Each thread keeps
// the values it built while the zone stays the same: TZ is compared on every call, and since the system
// zone file may change under an unset TZ, entries are also dropped after a fraction of a second.
struct LocalCache {
    static constexpr int kSlotBits = 10; // direct-mapped: a newer value simply takes an older one's slot
    static constexpr qint64 kLifetimeNs = 100'000'000;
    struct Slot {
        qint64 key = 0;
        quint32 generation = 0;
        QDateTime value;
    };
    std::array<Slot, 1 << kSlotBits> entries;
    quint32 generation = 1; // bumped to drop every slot at once
    std::string zone;
    bool zoneSet = false;
    qint64 startedNs = 0;

    bool sameZone(const char* tz) const { return tz ? zoneSet && zone == tz : !zoneSet; }
};

QDateTime makeLocal(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid() || date.year() < 1 || date.year() > 9999)
        return makeLocalUncached(date, time);
    thread_local LocalCache cache;
    const char* tz = std::getenv("TZ");
    const qint64 nowNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (!cache.sameZone(tz) || nowNs - cache.startedNs > LocalCache::kLifetimeNs) {
        ++cache.generation;
        cache.zoneSet = tz != nullptr;
        cache.zone = tz ? tz : "";
        cache.startedNs = nowNs;
    }
    const qint64 key = date.toJulianDay() * 86'400'000 + time.msecsSinceStartOfDay();
    const auto index = (quint64(key) * 0x9E3779B97F4A7C15ULL) >> (64 - LocalCache::kSlotBits);
    LocalCache::Slot& slot = cache.entries[index];
    if (slot.generation == cache.generation && slot.key == key)
        return slot.value;
    slot.value = makeLocalUncached(date, time);
    slot.key = key;
    slot.generation = cache.generation;
    return slot.value;
}

// Fixed-width decimal digits at s[pos], or -1 when one of them is not a digit.
int digitsAt(QStringView s, qsizetype pos, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = s[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

struct WrittenForm {
    QDate date;
    QTime time;
    int micros = 0;
    bool utc = false;
};

// The form this program writes (yyyy-MM-dd, or with THH:mm:ss, a fraction and "Z"), read without the regular
// expression: stored lists hold thousands of such values. Nullopt means the text has another form.
std::optional<WrittenForm> parseWrittenForm(QStringView s)
{
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return std::nullopt;
    const int year = digitsAt(s, 0, 4);
    const int month = digitsAt(s, 5, 2);
    const int day = digitsAt(s, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    WrittenForm form;
    form.date = QDate(year, month, day);
    if (s.size() == 10) {
        form.time = QTime(0, 0);
        return form;
    }
    if (s.size() < 19 || (s[10] != u'T' && s[10] != u' ') || s[13] != u':' || s[16] != u':')
        return std::nullopt;
    const int hour = digitsAt(s, 11, 2);
    const int minute = digitsAt(s, 14, 2);
    const int second = digitsAt(s, 17, 2);
    if (hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype pos = 19;
    if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
        ++pos;
        int count = 0;
        while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
            if (count < 6)
                form.micros = form.micros * 10 + (s[pos].unicode() - u'0');
            ++count;
            ++pos;
        }
        if (count == 0)
            return std::nullopt;
        for (int i = count; i < 6; ++i)
            form.micros *= 10;
    }
    if (pos < s.size() && (s[pos] == u'Z' || s[pos] == u'z')) {
        form.utc = true;
        ++pos;
    }
    if (pos != s.size())
        return std::nullopt;
    form.time = QTime(hour, minute, second, form.micros / 1000);
    return form;
}

} // namespace

DateTime::DateTime(const QDateTime& dt, int subMilliMicros)
    : m_dt(dt), m_subMicros(dt.isValid() ? qBound(0, subMilliMicros, 999) : 0)
{
}

DateTime DateTime::local(QDate date, QTime time)
{
    return DateTime(makeLocal(date, time));
}

DateTime DateTime::localFromMSecs(qint64 msecsSinceEpoch)
{
    return DateTime(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime));
}

DateTime DateTime::utcFromMSecs(qint64 msecsSinceEpoch)
{
    return DateTime(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC));
}

std::optional<DateTime> DateTime::parse(QStringView text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"                       // date
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)" // time with optional fraction
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));           // zone
    const QStringView trimmed = text.trimmed();
    if (const auto form = parseWrittenForm(trimmed)) {
        if (!form->date.isValid() || !form->time.isValid())
            return std::nullopt;
        const QDateTime dt = form->utc ? QDateTime(form->date, form->time, Qt::UTC) : makeLocal(form->date, form->time);
        return DateTime(dt, form->micros % 1000);
    }
    const QString s = trimmed.toString();
    const auto m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;

    bool ok = false;
    const int year = m.captured(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;

    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    QString fraction = m.captured(7).left(6);
    while (fraction.size() < 6)
        fraction.append(QLatin1Char('0'));
    const int micros = fraction.toInt();
    const QTime time(hour, minute, second, micros / 1000);
    if (!time.isValid())
        return std::nullopt;

    const bool hasZone = !m.captured(8).isEmpty();
    if (!hasZone)
        return DateTime(makeLocal(date, time), micros % 1000);

    QDateTime utc(date, time, Qt::UTC);
    if (!m.captured(9).isEmpty()) {
        const int offsetMinutes = m.captured(10).toInt() * 60 + m.captured(11).toInt();
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        utc = utc.addSecs(-sign * offsetMinutes * 60);
    }
    if (!utc.isValid())
        return std::nullopt;
    return DateTime(utc, micros % 1000);
}

DateTime DateTime::parseOrNull(QStringView text)
{
    return parse(text).value_or(DateTime());
}

QString DateTime::toIsoString() const
{
    if (isNull())
        return {};
    const QDate d = m_dt.date();
    const QTime t = m_dt.time();
    if (d.year() < 0 || d.year() > 9999) {
        return QStringLiteral("%1-%2-%3T%4:%5:%6.%7%8%9")
            .arg(d.year(), 4, 10, QLatin1Char('0'))
            .arg(d.month(), 2, 10, QLatin1Char('0'))
            .arg(d.day(), 2, 10, QLatin1Char('0'))
            .arg(t.hour(), 2, 10, QLatin1Char('0'))
            .arg(t.minute(), 2, 10, QLatin1Char('0'))
            .arg(t.second(), 2, 10, QLatin1Char('0'))
            .arg(t.msec(), 3, 10, QLatin1Char('0'))
            .arg(m_subMicros != 0 ? QStringLiteral("%1").arg(m_subMicros, 3, 10, QLatin1Char('0')) : QString())
            .arg(isUtc() ? QStringLiteral("Z") : QString());
    }
    // Written by hand: stored lists write thousands of these and arg() chains dominate a save.
    char16_t buf[28];
    qsizetype n = 0;
    const auto put = [&](int value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            buf[n + i] = char16_t(u'0' + value % 10);
            value /= 10;
        }
        n += width;
    };
    put(d.year(), 4);
    buf[n++] = u'-';
    put(d.month(), 2);
    buf[n++] = u'-';
    put(d.day(), 2);
    buf[n++] = u'T';
    put(t.hour(), 2);
    buf[n++] = u':';
    put(t.minute(), 2);
    buf[n++] = u':';
    put(t.second(), 2);
    buf[n++] = u'.';
    put(t.msec(), 3);
    if (m_subMicros != 0)
        put(m_subMicros, 3);
    if (isUtc())
        buf[n++] = u'Z';
    return QString(reinterpret_cast<const QChar*>(buf), n);
}

DateTime DateTime::toLocal() const
{
    return isNull() ? DateTime() : DateTime(m_dt.toLocalTime(), m_subMicros);
}

DateTime DateTime::toUtc() const
{
    return isNull() ? DateTime() : DateTime(m_dt.toUTC(), m_subMicros);
}

DateTime DateTime::addMSecs(qint64 ms) const
{
    return isNull() ? DateTime() : DateTime(m_dt.addMSecs(ms), m_subMicros);
}

DateTime DateTime::addDays(qint64 days) const
{
    if (isNull())
        return {};
    if (isUtc())
        return DateTime(m_dt.addDays(days), m_subMicros);
    return DateTime(makeLocal(m_dt.date().addDays(days), m_dt.time()), m_subMicros);
}

DateTime DateTime::addMonths(int months) const
{
    if (isNull())
        return {};
    if (isUtc())
        return DateTime(m_dt.addMonths(months), m_subMicros);
    return DateTime(makeLocal(m_dt.date().addMonths(months), m_dt.time()), m_subMicros);
}

DateTime DateTime::startOfDay() const
{
    return isNull() ? DateTime() : DateTime::local(m_dt.date());
}

DateTime DateTime::truncatedToMinute() const
{
    if (isNull())
        return {};
    const QTime t(m_dt.time().hour(), m_dt.time().minute());
    return DateTime(QDateTime(m_dt.date(), t, m_dt.timeSpec()));
}

bool operator==(const DateTime& a, const DateTime& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toMicrosSinceEpoch() == b.toMicrosSinceEpoch();
}

std::strong_ordering operator<=>(const DateTime& a, const DateTime& b)
{
    if (a.isNull() || b.isNull())
        return b.isNull() <=> a.isNull();
    return a.toMicrosSinceEpoch() <=> b.toMicrosSinceEpoch();
}

qint64 wallClockKey(const DateTime& time)
{
    if (time.isNull())
        return std::numeric_limits<qint64>::min();
    const DateTime local = time.isUtc() ? time.toLocal() : time;
    return local.date().toJulianDay() * 86'400'000'000LL + qint64(local.time().msecsSinceStartOfDay()) * 1000 +
           local.microsecond();
}

QString isoOrEmpty(const OptDateTime& value)
{
    return value && value->isValid() ? value->toIsoString() : QString();
}
