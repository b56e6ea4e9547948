/*
 * Converts between ISO text and microseconds since 1970 in UTC. The parser walks one index through
 * the text with digitsAt and takeChar, which move it only on success, and leaves the calendar
 * checks to the end. The formatters split the count with splitMicros and write common years by
 * hand, and fall back to QDateTime for the others. Both formatters take the same route, so they
 * give the same text.
 */
#include "iso_time.h"

#include <QDateTime>

namespace {

// Reads `count` ASCII digits at `at` (moving past them); -1 when they are not all there.
int digitsAt(QStringView text, qsizetype& at, int count)
{
    if (at + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c - u'0');
    }
    at += count;
    return value;
}

bool takeChar(QStringView text, qsizetype& at, char16_t c)
{
    // A mismatch leaves `at` in place, so a caller can try one character after another, such as
    // 'T' and then a blank.
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

} // namespace

// YYYY-MM-DD[T ]hh:mm[:ss[(.|,)fraction]](Z|z|±hh[[:]mm]); read by hand, since a push reads one per record.
std::optional<qint64> parseIsoUtcMicros(QStringView text)
{
    qsizetype at = 0;
    const int year = digitsAt(text, at, 4);
    // Each field moves `at`, so the reads stay separate statements in text order. A missing dash
    // gives -1, which the test below catches for all three.
    const int month = takeChar(text, at, u'-') ? digitsAt(text, at, 2) : -1;
    const int day = takeChar(text, at, u'-') ? digitsAt(text, at, 2) : -1;
    if (year < 0 || month < 0 || day < 0 || !(takeChar(text, at, u'T') || takeChar(text, at, u' '))) {
        return std::nullopt;
    }
    const int hour = digitsAt(text, at, 2);
    const int minute = takeChar(text, at, u':') ? digitsAt(text, at, 2) : -1;
    if (hour < 0 || minute < 0) {
        return std::nullopt;
    }
    int second = 0;
    qint64 fractionMicros = 0;
    if (takeChar(text, at, u':')) {
        second = digitsAt(text, at, 2);
        if (second < 0) {
            return std::nullopt;
        }
        if (takeChar(text, at, u'.') || takeChar(text, at, u',')) {
            int digits = 0;
            while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
                // Digits past the sixth are counted but dropped, so .1234567 is cut to 123456 and
                // not rounded.
                if (digits < 6) {
                    fractionMicros = fractionMicros * 10 + (text[at].unicode() - u'0');
                }
                ++digits;
                ++at;
            }
            if (digits == 0 || digits > 9) {
                return std::nullopt;
            }
            // Scales short fractions up to microseconds: .25 reads as 25 with two digits, and four
            // rounds make it 250000.
            for (int i = digits; i < 6; ++i) {
                fractionMicros *= 10;
            }
        }
    }
    qint64 offsetSecs = 0;
    if (!takeChar(text, at, u'Z') && !takeChar(text, at, u'z')) {
        int sign = 0;
        if (takeChar(text, at, u'+')) {
            sign = 1;
        } else if (takeChar(text, at, u'-')) {
            sign = -1;
        }
        // With neither Z nor a sign there is no zone, and the -1 makes the text fail.
        const int hours = sign != 0 ? digitsAt(text, at, 2) : -1;
        if (hours < 0) {
            return std::nullopt;
        }
        int minutes = 0;
        // The minutes may be left out, but whatever follows the hours has to be two digits, with
        // or without a colon: +02, +0230 and +02:30 all pass.
        if (at < text.size()) {
            takeChar(text, at, u':');
            minutes = digitsAt(text, at, 2);
            if (minutes < 0) {
                return std::nullopt;
            }
        }
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        offsetSecs = sign * (hours * 3600 + minutes * 60);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // digitsAt vouches only for digits, so the ranges are checked here: 30 February, year 0, hour
    // 24 and second 60 are all refused, as is text left over after the zone.
    if (at != text.size() || !date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    const qint64 secs = (date.toJulianDay() - kUnixEpochJulianDay) * 86400 + time.msecsSinceStartOfDay() / 1000;
    // A zone ahead of UTC has a positive offset, which is taken off: 1970-01-01T12:00+02:00 is
    // 43200 - 7200 = 36000 seconds.
    return (secs - offsetSecs) * 1000000 + fractionMicros;
}

namespace {

// Years 1 to 9999 written digit by digit into `text` (a pull page formats a thousand of them): the length
// written, or 0 outside that range, which is left to QDateTime.
qsizetype formatCommonYears(qint64 millis, qint64 subMillis, char (&text)[28])
{
    constexpr qint64 kMsPerDay = 86'400'000;
    qint64 days = millis / kMsPerDay;
    qint64 msOfDay = millis % kMsPerDay;
    // Division rounds towards zero, so a negative rest is moved into the day before: -1 ms becomes
    // day -1 at 86,399,999 ms.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        days -= 1;
    }
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    const qint64 z = days + 719'468;
    // An era is 400 years, or 146,097 days, counted from 1 March of year 0, which is what the
    // shift above moves the start to. Taking off 146,096 first makes the division round down for
    // negative z.
    const qint64 era = (z >= 0 ? z : z - 146'096) / 146'097;
    const qint64 dayOfEra = z - era * 146'097;
    // Takes the leap days out before dividing by 365. For 1970-01-01 z is 719,468, the era 4 and
    // the day of the era 135,080, which gives year 369 of the era.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years run from March here, so the leap day comes last and month lengths follow one formula.
    // Day 306 gives index 10, which is January, and day 1; January and February belong to the next
    // calendar year, so 369 + 1600 + 1 = 1970.
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    const qint64 day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const qint64 month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999) {
        return 0;
    }
    // The longest text is 27 characters, which fits the array. No terminating zero is written, so
    // the text has to be used with the returned length.
    qsizetype length = 0;
    const auto put = [&text, &length](qint64 value, int digits) {
        // Filled from the right, which gives leading zeros: 7 in two digits becomes 07.
        for (int i = digits - 1; i >= 0; --i) {
            text[length + i] = char('0' + value % 10);
            value /= 10;
        }
        length += digits;
    };
    const auto mark = [&text, &length](char c) { text[length++] = c; };
    put(year, 4);
    mark('-');
    put(month, 2);
    mark('-');
    put(day, 2);
    mark('T');
    put(msOfDay / 3'600'000, 2);
    mark(':');
    put(msOfDay / 60'000 % 60, 2);
    mark(':');
    put(msOfDay / 1000 % 60, 2);
    mark('.');
    put(msOfDay % 1000, 3);
    if (subMillis != 0) {
        put(subMillis, 3);
    }
    mark('Z');
    return length;
}

// Milliseconds since 1970 and the microseconds past them; floor division keeps instants before 1970 correct.
std::pair<qint64, qint64> splitMicros(qint64 micros)
{
    qint64 millis = micros / 1000;
    qint64 subMillis = micros % 1000;
    // -1 µs divides to 0 with rest -1, and is turned into -1 ms plus 999 µs.
    if (subMillis < 0) {
        subMillis += 1000;
        millis -= 1;
    }
    return {millis, subMillis};
}

} // namespace

void appendIsoUtcMicros(QByteArray& out, qint64 micros)
{
    const auto [millis, subMillis] = splitMicros(micros);
    char text[28];
    if (const qsizetype length = formatCommonYears(millis, subMillis, text)) {
        out.append(text, length);
        return;
    }
    // Reached only for years outside 1 to 9999; the call tries the short way again, gets 0 and
    // goes on to QDateTime.
    out.append(formatIsoUtcMicros(micros).toLatin1());
}

QString formatIsoUtcMicros(qint64 micros)
{
    const auto [millis, subMillis] = splitMicros(micros);
    char common[28];
    if (const qsizetype length = formatCommonYears(millis, subMillis, common)) {
        return QString::fromLatin1(common, length);
    }
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(Qt::ISODateWithMs);
    // The Z has to come off so that the three extra digits can stand right after the milliseconds.
    if (text.endsWith(u'Z')) {
        text.chop(1);
    }
    if (subMillis != 0) {
        text += QString::number(subMillis).rightJustified(3, u'0');
    }
    return text + u'Z';
}
