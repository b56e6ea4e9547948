#include "date_time.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <sys/stat.h>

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

constexpr qint64 kMsPerHour = 3'600'000;
constexpr qint64 kMsPerDay = 86'400'000;
constexpr qint64 kJulianDayOfEpoch = 2'440'588; // 1970-01-01
constexpr int kMixedHour = std::numeric_limits<int>::min();

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

qint64 wallOf(QDate date, QTime time)
{
    return (date.toJulianDay() - kJulianDayOfEpoch) * kMsPerDay + time.msecsSinceStartOfDay();
}

QDate dateOfWall(qint64 wall)
{
    return QDate::fromJulianDay(floorDiv(wall, kMsPerDay) + kJulianDayOfEpoch);
}

QTime timeOfWall(qint64 wall)
{
    return QTime::fromMSecsSinceStartOfDay(int(wall - floorDiv(wall, kMsPerDay) * kMsPerDay));
}

// Zone changes seen by any thread's cache, for localZoneGeneration.
std::atomic<quint64> zoneChanges{0};

// Qt converts every local time under one process-wide lock, through mktime and tzset, and with TZ unset
// each tzset looks at /etc/localtime. Offsets are the same for every time of an hour unless the clocks
// change within it, so each thread keeps the offset of every hour it has met: by local hour for wall-clock
// times, by UTC hour for instants. TZ is compared on every call; with TZ unset the zone file is looked at
// once a second, and a change drops every entry.
struct ZoneCache {
    static constexpr qint64 kFileCheckNs = 1'000'000'000;
    QHash<qint64, int> byLocalHour; // kMixedHour: the clocks change within that hour
    QHash<qint64, int> byUtcHour;
    std::string zone;
    bool zoneSet = false;
    std::optional<qint64> fileCheckedNs; // none until the first look at /etc/localtime
    std::array<qint64, 4> fileSignature{};

    void followZone()
    {
        const char* tz = std::getenv("TZ");
        bool same = tz ? zoneSet && zone == tz : !zoneSet;
        if (!tz) {
            const qint64 nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
            if (!fileCheckedNs || nowNs - *fileCheckedNs > kFileCheckNs) {
                fileCheckedNs = nowNs;
                struct stat info {};
                std::array<qint64, 4> signature{};
                if (::stat("/etc/localtime", &info) == 0)
                    signature = {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_mtime), qint64(info.st_size)};
                same = same && signature == fileSignature;
                fileSignature = signature;
            }
        }
        if (same)
            return;
        zoneChanges.fetch_add(1, std::memory_order_relaxed);
        byLocalHour.clear();
        byUtcHour.clear();
        zoneSet = tz != nullptr;
        zone = tz ? tz : "";
    }

    // The zone as this thread last saw it: TZ, or the zone file when TZ is unset.
    bool sameZoneAs(bool set, const std::string& name, const std::array<qint64, 4>& file) const
    {
        return set == zoneSet && (zoneSet ? name == zone : file == fileSignature);
    }
};

// Offsets every thread has worked out, for the zone the last writer saw: the threads reading one stored
// list meet the same hours, and each would otherwise ask Qt for all of them under its one lock. A thread
// only reads entries written for the zone it sees itself; one that sees another zone starts the table anew.
struct SharedOffsets {
    std::mutex lock;
    bool zoneSet = false;
    std::string zone;
    std::array<qint64, 4> fileSignature{};
    QHash<qint64, int> byLocalHour;
    QHash<qint64, int> byUtcHour;

    // Called with the lock held.
    void follow(const ZoneCache& cache)
    {
        if (cache.sameZoneAs(zoneSet, zone, fileSignature))
            return;
        zoneSet = cache.zoneSet;
        zone = cache.zone;
        fileSignature = cache.fileSignature;
        byLocalHour.clear();
        byUtcHour.clear();
    }
};

SharedOffsets& sharedOffsets()
{
    static SharedOffsets shared;
    return shared;
}

thread_local int t_zoneHeld = 0; // open DateTime::ZoneHold scopes on this thread

ZoneCache& zoneCache()
{
    thread_local ZoneCache cache;
    if (t_zoneHeld == 0)
        cache.followZone();
    return cache;
}

constexpr qint64 kMargin = 3 * kMsPerHour; // wider than any clock change
constexpr qint64 kProbeStep = 6 * kMsPerHour;

qint64 offsetAtInstant(qint64 instant)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime);
    return wallOf(local.date(), local.time()) - instant;
}

std::optional<int> sharedOffset(const ZoneCache& cache, bool byLocal, qint64 hour)
{
    SharedOffsets& shared = sharedOffsets();
    const std::lock_guard guard(shared.lock);
    if (!cache.sameZoneAs(shared.zoneSet, shared.zone, shared.fileSignature))
        return std::nullopt;
    const QHash<qint64, int>& table = byLocal ? shared.byLocalHour : shared.byUtcHour;
    const auto found = table.constFind(hour);
    if (found == table.cend())
        return std::nullopt;
    return *found;
}

void shareOffsets(const ZoneCache& cache, const QList<std::pair<qint64, int>>& local,
                  const QList<std::pair<qint64, int>>& utc)
{
    SharedOffsets& shared = sharedOffsets();
    const std::lock_guard guard(shared.lock);
    shared.follow(cache);
    for (const auto& [hour, offset] : local)
        shared.byLocalHour.insert(hour, offset);
    for (const auto& [hour, offset] : utc)
        shared.byUtcHour.insert(hour, offset);
}

// One offset holds over the instants [from, to]: every UTC hour inside it has that offset, and so has
// every local hour whose instants lie inside it with the margin on both sides (no gap or repeat near it).
void fillSpan(ZoneCache& cache, qint64 from, qint64 to, qint64 offsetMs)
{
    QList<std::pair<qint64, int>> local;
    QList<std::pair<qint64, int>> utc;
    const int offset = int(offsetMs / 1000);
    for (qint64 hour = floorDiv(from - 1, kMsPerHour) + 1; (hour + 1) * kMsPerHour - 1 <= to; ++hour) {
        cache.byUtcHour.insert(hour, offset);
        utc.append({hour, offset});
    }
    for (qint64 hour = floorDiv(from + kMargin + offsetMs - 1, kMsPerHour) + 1;
         (hour + 1) * kMsPerHour - offsetMs + kMargin <= to; ++hour) {
        cache.byLocalHour.insert(hour, offset);
        local.append({hour, offset});
    }
    shareOffsets(cache, local, utc);
}

// Probes every six hours from `from` to `to` (and `to` itself): one offset at all of them holds over the
// whole span unless the clocks changed there and back between two probes (the per-hour check assumes the
// same over seven hours). None when they differ.
std::optional<qint64> steadyOffset(qint64 from, qint64 to)
{
    const qint64 offset = offsetAtInstant(from);
    if (offset % 1000 != 0)
        return std::nullopt;
    for (qint64 at = from + kProbeStep; at < to; at += kProbeStep) {
        if (offsetAtInstant(at) != offset)
            return std::nullopt;
    }
    if (offsetAtInstant(to) != offset)
        return std::nullopt;
    return offset;
}

// The offsets of a whole local day (and of the UTC hours under it) at once, when one offset holds from
// before its first hour to after its last.
void fillLocalDay(ZoneCache& cache, qint64 localHour)
{
    const qint64 dayStart = floorDiv(localHour, 24) * 24 * kMsPerHour;
    const QDateTime midnight(dateOfWall(dayStart), QTime(0, 0), Qt::LocalTime);
    if (!midnight.isValid())
        return;
    const qint64 first = midnight.toMSecsSinceEpoch();
    const qint64 from = first - kMargin;
    const qint64 to = first + kMsPerDay + kMargin;
    const std::optional<qint64> offset = steadyOffset(from, to);
    if (offset && *offset == dayStart - first)
        fillSpan(cache, from, to, *offset);
}

void fillUtcDay(ZoneCache& cache, qint64 utcHour)
{
    const qint64 from = floorDiv(utcHour, 24) * kMsPerDay;
    const qint64 to = from + kMsPerDay - 1;
    if (const std::optional<qint64> offset = steadyOffset(from, to))
        fillSpan(cache, from, to, *offset);
}

// The offset of every wall-clock time of the local hour, or kMixedHour when the clocks change near it: a
// wall-clock time in a gap or a repeated stretch is left to Qt's own rules, one value at a time.
int offsetOfLocalHour(ZoneCache& cache, qint64 localHour)
{
    auto found = cache.byLocalHour.constFind(localHour);
    if (found != cache.byLocalHour.cend())
        return *found;
    if (const std::optional<int> shared = sharedOffset(cache, true, localHour)) {
        cache.byLocalHour.insert(localHour, *shared);
        return *shared;
    }
    fillLocalDay(cache, localHour);
    found = cache.byLocalHour.constFind(localHour);
    if (found != cache.byLocalHour.cend())
        return *found;
    const qint64 start = localHour * kMsPerHour;
    const QDateTime first(dateOfWall(start), timeOfWall(start), Qt::LocalTime);
    int offset = kMixedHour;
    if (first.isValid()) {
        const qint64 candidate = start - first.toMSecsSinceEpoch();
        // One offset from well before the hour's first instant to well after its last: no change near it.
        if (candidate % 1000 == 0 && offsetAtInstant(start - candidate - kMargin) == candidate &&
            offsetAtInstant(start + kMsPerHour - candidate + kMargin) == candidate)
            offset = int(candidate / 1000);
    }
    cache.byLocalHour.insert(localHour, offset);
    shareOffsets(cache, {{localHour, offset}}, {});
    return offset;
}

// The offset of every instant of the UTC hour, or kMixedHour.
int offsetOfUtcHour(ZoneCache& cache, qint64 utcHour)
{
    auto found = cache.byUtcHour.constFind(utcHour);
    if (found != cache.byUtcHour.cend())
        return *found;
    if (const std::optional<int> shared = sharedOffset(cache, false, utcHour)) {
        cache.byUtcHour.insert(utcHour, *shared);
        return *shared;
    }
    fillUtcDay(cache, utcHour);
    found = cache.byUtcHour.constFind(utcHour);
    if (found != cache.byUtcHour.cend())
        return *found;
    const qint64 start = utcHour * kMsPerHour;
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(start, Qt::LocalTime);
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(start + kMsPerHour - 1, Qt::LocalTime);
    int offset = kMixedHour;
    if (first.isValid() && last.isValid()) {
        const qint64 firstOffset = wallOf(first.date(), first.time()) - start;
        const qint64 lastOffset = wallOf(last.date(), last.time()) - (start + kMsPerHour - 1);
        if (firstOffset == lastOffset && firstOffset % 1000 == 0)
            offset = int(firstOffset / 1000);
    }
    cache.byUtcHour.insert(utcHour, offset);
    shareOffsets(cache, {}, {{utcHour, offset}});
    return offset;
}

// Years 1..9999, told by the Julian day: asking a QDate for its year goes through the calendar.
constexpr qint64 kFirstCachedJulianDay = 1'721'426; // 0001-01-01
constexpr qint64 kLastCachedJulianDay = 5'373'484;  // 9999-12-31

bool cacheable(QDate date)
{
    const qint64 day = date.toJulianDay();
    return day >= kFirstCachedJulianDay && day <= kLastCachedJulianDay;
}

char16_t unitAt(QStringView s, qsizetype pos)
{
    return s[pos].unicode();
}

char16_t unitAt(QByteArrayView s, qsizetype pos)
{
    return char16_t(uchar(s[pos]));
}

// Fixed-width decimal digits at s[pos], or -1 when one of them is not a digit.
template <typename Text> int digitsAt(Text s, qsizetype pos, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = unitAt(s, pos + i);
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
template <typename Text> std::optional<WrittenForm> parseWrittenForm(Text s)
{
    if (s.size() < 10 || unitAt(s, 4) != u'-' || unitAt(s, 7) != u'-')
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
    if (s.size() < 19 || (unitAt(s, 10) != u'T' && unitAt(s, 10) != u' ') || unitAt(s, 13) != u':' ||
        unitAt(s, 16) != u':')
        return std::nullopt;
    const int hour = digitsAt(s, 11, 2);
    const int minute = digitsAt(s, 14, 2);
    const int second = digitsAt(s, 17, 2);
    if (hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype pos = 19;
    if (pos < s.size() && (unitAt(s, pos) == u'.' || unitAt(s, pos) == u',')) {
        ++pos;
        int count = 0;
        while (pos < s.size() && unitAt(s, pos) >= u'0' && unitAt(s, pos) <= u'9') {
            if (count < 6)
                form.micros = form.micros * 10 + (unitAt(s, pos) - u'0');
            ++count;
            ++pos;
        }
        if (count == 0)
            return std::nullopt;
        for (int i = count; i < 6; ++i)
            form.micros *= 10;
    }
    if (pos < s.size() && (unitAt(s, pos) == u'Z' || unitAt(s, pos) == u'z')) {
        form.utc = true;
        ++pos;
    }
    if (pos != s.size())
        return std::nullopt;
    form.time = QTime(hour, minute, second, form.micros / 1000);
    return form;
}

// yyyy-MM-ddTHH:mm:ss.zzz[uuu][Z] into buf; years 0..9999. Written by hand: stored lists write thousands
// of these and arg() chains would dominate a save.
template <typename Char> qsizetype writeIso(QDate d, QTime t, int subMicros, bool utc, Char* buf)
{
    qsizetype n = 0;
    const auto put = [&](int value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            buf[n + i] = Char('0' + value % 10);
            value /= 10;
        }
        n += width;
    };
    put(d.year(), 4);
    buf[n++] = Char('-');
    put(d.month(), 2);
    buf[n++] = Char('-');
    put(d.day(), 2);
    buf[n++] = Char('T');
    put(t.hour(), 2);
    buf[n++] = Char(':');
    put(t.minute(), 2);
    buf[n++] = Char(':');
    put(t.second(), 2);
    buf[n++] = Char('.');
    put(t.msec(), 3);
    if (subMicros != 0)
        put(subMicros, 3);
    if (utc)
        buf[n++] = Char('Z');
    return n;
}

} // namespace

DateTime::ZoneHold::ZoneHold()
{
    if (t_zoneHeld == 0)
        zoneCache(); // looks at the zone once, for the whole hold
    ++t_zoneHeld;
}

DateTime::ZoneHold::~ZoneHold()
{
    --t_zoneHeld;
}

DateTime::DateTime(const QDateTime& dt, int subMilliMicros)
{
    if (!dt.isValid())
        return;
    *this = dt.timeSpec() == Qt::UTC ? utcFromMSecs(dt.toMSecsSinceEpoch()) : localFromMSecs(dt.toMSecsSinceEpoch());
    m_subMicros = qint16(qBound(0, subMilliMicros, 999));
}

DateTime DateTime::local(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const qint64 wall = wallOf(date, time);
    if (cacheable(date)) {
        const int offset = offsetOfLocalHour(zoneCache(), floorDiv(wall, kMsPerHour));
        if (offset != kMixedHour)
            return DateTime(wall - qint64(offset) * 1000, offset, 0, Form::Local);
    }
    const QDateTime dt = makeLocalUncached(date, time);
    if (!dt.isValid())
        return {};
    const qint64 msecs = dt.toMSecsSinceEpoch();
    return DateTime(msecs, int((wallOf(dt.date(), dt.time()) - msecs) / 1000), 0, Form::Local);
}

DateTime DateTime::localFromMSecs(qint64 msecsSinceEpoch)
{
    const QDate utcDate = dateOfWall(msecsSinceEpoch);
    if (cacheable(utcDate)) {
        const int offset = offsetOfUtcHour(zoneCache(), floorDiv(msecsSinceEpoch, kMsPerHour));
        if (offset != kMixedHour)
            return DateTime(msecsSinceEpoch, offset, 0, Form::Local);
    }
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime);
    if (!dt.isValid())
        return {};
    return DateTime(msecsSinceEpoch, int((wallOf(dt.date(), dt.time()) - msecsSinceEpoch) / 1000), 0, Form::Local);
}

DateTime DateTime::utcFromMSecs(qint64 msecsSinceEpoch)
{
    return DateTime(msecsSinceEpoch, 0, 0, Form::Utc);
}

DateTime DateTime::utcFromParts(QDate date, QTime time, int subMicros)
{
    if (!date.isValid() || !time.isValid())
        return {};
    return DateTime(wallOf(date, time), 0, subMicros, Form::Utc);
}

DateTime DateTime::withMicros(int subMicros) const
{
    DateTime out = *this;
    if (out.isValid())
        out.m_subMicros = qint16(qBound(0, subMicros, 999));
    return out;
}

std::optional<DateTime> DateTime::fromParts(QDate date, QTime time, int micros, bool utc)
{
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const DateTime dt = utc ? utcFromParts(date, time, 0) : local(date, time);
    return dt.withMicros(micros % 1000);
}

std::optional<DateTime> DateTime::parse(QStringView text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"                       // date
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)" // time with optional fraction
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));           // zone
    const QStringView trimmed = text.trimmed();
    if (const auto form = parseWrittenForm(trimmed))
        return fromParts(form->date, form->time, form->micros, form->utc);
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
        return local(date, time).withMicros(micros % 1000);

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

std::optional<DateTime> DateTime::parseUtf8(QByteArrayView text)
{
    // The written form has no blanks to trim and only ASCII; any other text is read as parse() reads it.
    if (const auto form = parseWrittenForm(text))
        return fromParts(form->date, form->time, form->micros, form->utc);
    return parse(QString::fromUtf8(text));
}

DateTime DateTime::parseOrNull(QStringView text)
{
    return parse(text).value_or(DateTime());
}

QString DateTime::toIsoString() const
{
    if (isNull())
        return {};
    const QDate d = date();
    const QTime t = time();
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
    char16_t buf[28];
    const qsizetype n = writeIso(d, t, m_subMicros, isUtc(), buf);
    return QString(reinterpret_cast<const QChar*>(buf), n);
}

void DateTime::appendIsoTo(QByteArray& out) const
{
    if (isNull())
        return;
    const QDate d = date();
    if (d.year() < 0 || d.year() > 9999) {
        out.append(toIsoString().toLatin1());
        return;
    }
    char buf[28];
    const qsizetype n = writeIso(d, time(), m_subMicros, isUtc(), buf);
    out.append(buf, n);
}

QDate DateTime::date() const
{
    return isNull() ? QDate() : dateOfWall(wallMSecs());
}

QTime DateTime::time() const
{
    return isNull() ? QTime() : timeOfWall(wallMSecs());
}

QDateTime DateTime::toQDateTime() const
{
    if (isNull())
        return {};
    return QDateTime::fromMSecsSinceEpoch(m_msecs, isUtc() ? Qt::UTC : Qt::LocalTime);
}

DateTime DateTime::toLocal() const
{
    if (m_form != Form::Utc)
        return *this;
    return localFromMSecs(m_msecs).withMicros(m_subMicros);
}

DateTime DateTime::toUtc() const
{
    return isNull() ? DateTime() : DateTime(m_msecs, 0, m_subMicros, Form::Utc);
}

DateTime DateTime::addMSecs(qint64 ms) const
{
    if (isNull())
        return {};
    if (isUtc())
        return DateTime(m_msecs + ms, 0, m_subMicros, Form::Utc);
    return localFromMSecs(m_msecs + ms).withMicros(m_subMicros);
}

DateTime DateTime::addDays(qint64 days) const
{
    if (isNull())
        return {};
    if (isUtc())
        return DateTime(m_msecs + days * kMsPerDay, 0, m_subMicros, Form::Utc);
    return local(date().addDays(days), time()).withMicros(m_subMicros);
}

DateTime DateTime::addMonths(int months) const
{
    if (isNull())
        return {};
    if (isUtc())
        return utcFromParts(date().addMonths(months), time(), m_subMicros);
    return local(date().addMonths(months), time()).withMicros(m_subMicros);
}

DateTime DateTime::startOfDay() const
{
    return isNull() ? DateTime() : DateTime::local(date());
}

DateTime DateTime::truncatedToMinute() const
{
    if (isNull())
        return {};
    const QTime t(hour(), minute());
    return isUtc() ? utcFromParts(date(), t, 0) : local(date(), t);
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

quint64 localZoneGeneration()
{
    zoneCache();
    return zoneChanges.load(std::memory_order_relaxed);
}

qint64 wallClockKey(const DateTime& time)
{
    if (time.isNull())
        return std::numeric_limits<qint64>::min();
    const DateTime local = time.isUtc() ? time.toLocal() : time;
    return (local.toMSecsSinceEpoch() + qint64(local.offsetFromUtc()) * 1000 + kJulianDayOfEpoch * kMsPerDay) * 1000 +
           local.microsecond();
}

QString isoOrEmpty(const OptDateTime& value)
{
    return value && value->isValid() ? value->toIsoString() : QString();
}
