/*
 * Converts between wall-clock dates, instants and ISO text for DateTime, with a per-thread cache
 * of zone offsets in front of Qt's slower local-time conversion. A local conversion asks
 * zoneCache(), which checks for a zone change, then takes the hour's offset from the thread's
 * table; hours without a single offset, and dates the table does not cover, go to Qt one value at
 * a time. Threads pass on what they learn through one locked table. Reading tries a fixed-position
 * parser first and a regular expression second, while writing uses the offset already stored in
 * the value.
 */
#include "date_time.h"

#include "hour_offsets.h"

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

// Asks Qt directly, for values the hour table cannot answer. The result may show another wall time
// than the one asked for, so the caller has to read the wall time back from it.
QDateTime makeLocalUncached(QDate date, QTime time)
{
    QDateTime dt(date, time, Qt::LocalTime);
    if (!dt.isValid() && date.isValid() && time.isValid()) {
        // A wall-clock time inside a daylight-saving gap: move it forward by the gap, as clocks do.
        const QDateTime asUtc(date, time, Qt::UTC);
        // The offset of the day before stands for the one in force before the jump. With a change
        // from +01:00 to +02:00 at 02:00, the missing 02:30 is read at +01:00, giving 01:30Z,
        // which shows as 03:30 local.
        const int offsetBefore = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
        dt = asUtc.addSecs(-offsetBefore).toLocalTime();
    }
    return dt;
}

using hour_offsets::dateOfWall;
using hour_offsets::floorDiv;
using hour_offsets::HourRun;
using hour_offsets::kJulianDayOfEpoch;
using hour_offsets::kMixedHour;
using hour_offsets::kMsPerDay;
using hour_offsets::kMsPerHour;
using hour_offsets::timeOfWall;
using hour_offsets::wallOf;

// Zone changes seen by any thread's cache, for localZoneGeneration.
std::atomic<quint64> zoneChanges{0};

// Qt converts every local time under one process-wide lock, through mktime and tzset, and with TZ unset
// each tzset looks at /etc/localtime. So each thread keeps the offset of every hour it has met: by local
// hour for wall-clock times, by UTC hour for instants. TZ is compared on every call; with TZ unset the
// zone file is looked at once a second, and a change drops every entry.
struct ZoneCache final : hour_offsets::OffsetSource {
    static constexpr qint64 kFileCheckNs = 1'000'000'000;
    hour_offsets::Table offsets;
    std::string zone;
    bool zoneSet = false;
    std::optional<qint64> fileCheckedNs; // none until the first look at /etc/localtime
    std::array<qint64, 4> fileSignature{};

    // Compares the zone in force with the one this cache was filled for. On a change it drops the
    // offsets and records the new identity, which known() and learned() then hold against the
    // shared table's.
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
                // stat() follows links, so pointing /etc/localtime at another zone changes the
                // inode here, and rewriting the file in place changes its time or size. When the
                // call fails the signature stays zero, so a file that disappears also counts as a
                // change.
                if (::stat("/etc/localtime", &info) == 0)
                    signature = {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_mtime), qint64(info.st_size)};
                same = same && signature == fileSignature;
                fileSignature = signature;
            }
        }
        if (same)
            return;
        // Relaxed order is enough because the counter publishes no other data. Each thread adds
        // its own step when it notices a switch, so one switch can move the counter several times;
        // only a difference between two readings means something.
        zoneChanges.fetch_add(1, std::memory_order_relaxed);
        offsets.clear();
        zoneSet = tz != nullptr;
        zone = tz ? tz : "";
    }

    // The zone as this thread last saw it: TZ, or the zone file when TZ is unset.
    bool sameZoneAs(bool set, const std::string& name, const std::array<qint64, 4>& file) const
    {
        return set == zoneSet && (zoneSet ? name == zone : file == fileSignature);
    }

    // Gives milliseconds, the wall clock minus the instant: in a zone eight hours ahead, instant 0
    // has wall time 28,800,000 and so that same offset. The offsets DateTime stores are in
    // seconds.
    std::optional<qint64> offsetAt(qint64 instant) const override
    {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return wallOf(local.date(), local.time()) - instant;
    }

    // The reverse of offsetAt: the instant at which local clocks show this wall time. Nullopt when
    // Qt calls the time invalid, the same test by which makeLocalUncached notices a gap.
    std::optional<qint64> instantOf(qint64 wall) const override
    {
        const QDateTime local(dateOfWall(wall), timeOfWall(wall), Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return local.toMSecsSinceEpoch();
    }

    std::optional<int> known(hour_offsets::Clock clock, qint64 hour) const override;
    void learned(const HourRun& local, const HourRun& utc) override;
};

// Offsets every thread has worked out, for the zone the last writer saw: the threads reading one stored
// list meet the same hours, and each would otherwise ask Qt for all of them under its one lock. A thread
// only reads entries written for the zone it sees itself; one that sees another zone starts the table anew.
struct SharedOffsets {
    // Guards all the members below; the zone identity and the entries must be read and replaced
    // together.
    std::mutex lock;
    bool zoneSet = false;
    std::string zone;
    std::array<qint64, 4> fileSignature{};
    hour_offsets::Table offsets;
};

// A function-local static is built on first use, and the language makes that safe when several
// threads arrive at once.
SharedOffsets& sharedOffsets()
{
    static SharedOffsets shared;
    return shared;
}

// The lock is held through the lookup, since another thread may be adding entries or starting the
// table anew. Nullopt covers both an unknown hour and a table that belongs to another zone.
std::optional<int> ZoneCache::known(hour_offsets::Clock clock, qint64 hour) const
{
    SharedOffsets& shared = sharedOffsets();
    const std::lock_guard guard(shared.lock);
    if (!sameZoneAs(shared.zoneSet, shared.zone, shared.fileSignature))
        return std::nullopt;
    return shared.offsets.find(clock, hour);
}

void ZoneCache::learned(const HourRun& local, const HourRun& utc)
{
    SharedOffsets& shared = sharedOffsets();
    const std::lock_guard guard(shared.lock);
    // The identity and the clearing change under the same lock, so no reader finds one zone's
    // entries under another zone's name. While two threads see different zones, for example
    // because one is inside a ZoneHold, each write by one discards the other's entries, which
    // costs time but gives no wrong offset.
    if (!sameZoneAs(shared.zoneSet, shared.zone, shared.fileSignature)) {
        shared.zoneSet = zoneSet;
        shared.zone = zone;
        shared.fileSignature = fileSignature;
        shared.offsets.clear();
    }
    shared.offsets.add(local, utc);
}

thread_local int t_zoneHeld = 0; // open DateTime::ZoneHold scopes on this thread

// The cache belongs to the calling thread, so its own table needs no lock. The zone is checked
// before the reference is handed out; code that skipped this function could read offsets of a zone
// no longer in force.
ZoneCache& zoneCache()
{
    thread_local ZoneCache cache;
    if (t_zoneHeld == 0)
        cache.followZone();
    return cache;
}

char16_t unitAt(QStringView s, qsizetype pos)
{
    return s[pos].unicode();
}

char16_t unitAt(QByteArrayView s, qsizetype pos)
{
    // Going through uchar keeps a byte such as 0xE5 at 0x00E5 where char is signed, instead of
    // widening it to 0xFFE5.
    return char16_t(uchar(s[pos]));
}

// Fixed-width decimal digits at s[pos], or -1 when one of them is not a digit.
template <typename Text> int digitsAt(Text s, qsizetype pos, int count)
{
    // No bounds check is made here: the caller must know that pos + count lies within the text.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = unitAt(s, pos + i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The fields as written, not yet checked: 30 February leaves an invalid date here, and fromParts()
// rejects it. The micros field holds the whole fraction, 0..999999, whose milliseconds are also in
// the time.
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
    // The length is tested first because unitAt() relies on the position being inside the text.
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
            // Digits after the sixth are passed over but not added, so ".1234567" gives 123456.
            // Short fractions are scaled up after the loop: ".5" reads as 5 and becomes 500000.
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
    // Anything left over, such as "+08:00", means another form, and the caller falls back to the
    // regular expression.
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
    // Fills the field from its last digit backwards, which pads with zeros: 7 in width 2 gives
    // "07". A value too wide for its field would lose its leading digits, hence the limit on
    // years.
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
    // Raised only after the look above, because zoneCache() skips the check once the count is
    // above zero. Nested holds just count up.
    ++t_zoneHeld;
}

DateTime::ZoneHold::~ZoneHold()
{
    // When the outermost hold ends, the next conversion looks at the zone again. The count is per
    // thread, so a hold must end on the thread that began it.
    --t_zoneHeld;
}

// Any QDateTime that is not in UTC, including one with a fixed offset or a named zone, keeps its
// instant but becomes a local value of this machine's zone. An invalid one leaves the value null.
DateTime::DateTime(const QDateTime& dt, int subMilliMicros)
{
    if (!dt.isValid())
        return;
    *this = dt.timeSpec() == Qt::UTC ? utcFromMSecs(dt.toMSecsSinceEpoch()) : localFromMSecs(dt.toMSecsSinceEpoch());
    m_subMicros = quint32(qBound(0, subMilliMicros, 999));
}

DateTime DateTime::local(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const qint64 wall = wallOf(date, time);
    if (hour_offsets::covers(date)) {
        ZoneCache& cache = zoneCache();
        // The key is the hour on the local clock. For 08:30 on 1970-01-01 in a zone eight hours
        // ahead, the wall time is 30,600,000 ms, the hour 8 and the offset 28,800 s, so the
        // instant is 1,800,000 ms.
        const int offset = cache.offsets.offsetOfLocalHour(cache, floorDiv(wall, kMsPerHour));
        if (offset != kMixedHour)
            return DateTime(wall - qint64(offset) * 1000, offset, 0, Form::Local);
    }
    const QDateTime dt = makeLocalUncached(date, time);
    if (!dt.isValid())
        return {};
    const qint64 msecs = dt.toMSecsSinceEpoch();
    // The offset is worked out from the wall time Qt returned, not the one passed in, since a time
    // inside a gap has been moved.
    return DateTime(msecs, int((wallOf(dt.date(), dt.time()) - msecs) / 1000), 0, Form::Local);
}

DateTime DateTime::localFromMSecs(qint64 msecsSinceEpoch)
{
    const QDate utcDate = dateOfWall(msecsSinceEpoch);
    if (hour_offsets::covers(utcDate)) {
        ZoneCache& cache = zoneCache();
        // Keyed by the UTC hour, unlike local(). Plain division would round toward zero and put
        // the last hour before 1970 into hour 0 along with the first hour after it.
        const int offset = cache.offsets.offsetOfUtcHour(cache, floorDiv(msecsSinceEpoch, kMsPerHour));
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
        out.m_subMicros = quint32(qBound(0, subMicros, 999));
    return out;
}

// Takes the whole six-digit fraction, but the time already holds its milliseconds, so only the
// remainder is added: 123456 leaves 456.
OptDateTime DateTime::fromParts(QDate date, QTime time, int micros, bool utc)
{
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const DateTime dt = utc ? utcFromParts(date, time, 0) : local(date, time);
    return dt.withMicros(micros % 1000);
}

OptDateTime DateTime::parse(QStringView text)
{
    // Compiled once and kept. The dashes are optional and the year may take four to six digits, so
    // "20240506" matches only after the year gives back digits until month and day fit. A zone is
    // accepted only after a time.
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
    // The fraction is cut or padded to six digits before it is read as a number, so "5" becomes
    // "500000" and a missing one becomes 0.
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
        // The sign applies to hours and minutes together, and the offset is subtracted to reach
        // UTC: 08:00+08:00 becomes 00:00Z. The value is kept as UTC, so the written offset itself
        // is not preserved.
        const int offsetMinutes = m.captured(10).toInt() * 60 + m.captured(11).toInt();
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        utc = utc.addSecs(-sign * offsetMinutes * 60);
    }
    if (!utc.isValid())
        return std::nullopt;
    return DateTime(utc, micros % 1000);
}

OptDateTime DateTime::parseUtf8(QByteArrayView text)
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
    // writeIso() has room for four year digits, so 12345 would come out as 2345. The slower path
    // writes them all, and parse() reads up to six.
    if (d.year() < 0 || d.year() > 9999) {
        return QStringLiteral("%1-%2-%3T%4:%5:%6.%7%8%9")
            .arg(d.year(), 4, 10, QLatin1Char('0'))
            .arg(d.month(), 2, 10, QLatin1Char('0'))
            .arg(d.day(), 2, 10, QLatin1Char('0'))
            .arg(t.hour(), 2, 10, QLatin1Char('0'))
            .arg(t.minute(), 2, 10, QLatin1Char('0'))
            .arg(t.second(), 2, 10, QLatin1Char('0'))
            .arg(t.msec(), 3, 10, QLatin1Char('0'))
            .arg(m_subMicros != 0 ? QStringLiteral("%1").arg(int(m_subMicros), 3, 10, QLatin1Char('0')) : QString())
            .arg(isUtc() ? QStringLiteral("Z") : QString());
    }
    // The longest text takes 27 units: 23 up to the milliseconds, three for microseconds and one
    // for "Z". No terminator is written; the returned length bounds the text.
    char16_t buf[28];
    const qsizetype n = writeIso(d, t, int(m_subMicros), isUtc(), buf);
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
    const qsizetype n = writeIso(d, time(), int(m_subMicros), isUtc(), buf);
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

// The microseconds are lost here, so a caller that needs them has to carry microsecond() along and
// pass it back to the constructor.
QDateTime DateTime::toQDateTime() const
{
    if (isNull())
        return {};
    return QDateTime::fromMSecsSinceEpoch(msecs(), isUtc() ? Qt::UTC : Qt::LocalTime);
}

DateTime DateTime::toLocal() const
{
    // A local value comes back unchanged, with the offset it was made with, even if the zone has
    // changed since.
    if (m_form != Form::Utc)
        return *this;
    return localFromMSecs(msecs()).withMicros(m_subMicros);
}

DateTime DateTime::toUtc() const
{
    return isNull() ? DateTime() : DateTime(msecs(), 0, m_subMicros, Form::Utc);
}

DateTime DateTime::addMSecs(qint64 ms) const
{
    if (isNull())
        return {};
    if (isUtc())
        return DateTime(msecs() + ms, 0, m_subMicros, Form::Utc);
    // The offset is looked up again because the sum may cross a clock change. Where clocks jump
    // from 02:00 to 03:00, three hours after 00:30 is 04:30.
    return localFromMSecs(msecs() + ms).withMicros(m_subMicros);
}

DateTime DateTime::addDays(qint64 days) const
{
    if (isNull())
        return {};
    if (isUtc())
        return DateTime(msecs() + days * kMsPerDay, 0, m_subMicros, Form::Utc);
    // Going through the wall clock keeps noon at noon although 23 or 25 hours may pass. A result
    // inside a gap is moved forward by local().
    return local(date().addDays(days), time()).withMicros(m_subMicros);
}

// QDate::addMonths() settles on the last day of a shorter month, so 31 January plus one month is
// the end of February, and taking the month off again does not return to the 31st.
DateTime DateTime::addMonths(int months) const
{
    if (isNull())
        return {};
    if (isUtc())
        return utcFromParts(date().addMonths(months), time(), m_subMicros);
    return local(date().addMonths(months), time()).withMicros(m_subMicros);
}

// A UTC value contributes its UTC date: 23:00Z on 6 May gives local midnight of 6 May even where
// it is already 7 May. Call toLocal() first to get the local day.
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
    // The operands are swapped on purpose: with only a null, this compares false with true and
    // yields less, which puts null first.
    if (a.isNull() || b.isNull())
        return b.isNull() <=> a.isNull();
    return a.toMicrosSinceEpoch() <=> b.toMicrosSinceEpoch();
}

quint64 localZoneGeneration()
{
    // Called for its side effect: this thread looks for a zone change, so that the number read
    // next already counts it.
    zoneCache();
    return zoneChanges.load(std::memory_order_relaxed);
}

// Orders by what the clock shows, not by the instant: when clocks go back, both passes through
// 02:30 get the same key. The added shift is a whole number of days, so midnights fall on
// multiples of 86,400,000,000.
qint64 wallClockKey(const DateTime& time)
{
    if (time.isNull())
        return std::numeric_limits<qint64>::min();
    const DateTime local = time.isUtc() ? time.toLocal() : time;
    return (local.toMSecsSinceEpoch() + qint64(local.offsetFromUtc()) * 1000 + kJulianDayOfEpoch * kMsPerDay) * 1000 +
           local.microsecond();
}

// Both "none" and a held null value give the empty text.
QString isoOrEmpty(const OptDateTime& value)
{
    return value && value->isValid() ? value->toIsoString() : QString();
}
