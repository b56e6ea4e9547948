/*
 * Converts between ISO 8601 text and microseconds since 1970 in UTC. Parsing takes a zone offset
 * and up to nine fraction digits, and refuses text without a zone; formatting writes UTC with
 * three fraction digits, or six when the microseconds need them. Formatting splits off the
 * microseconds first, then tries the arithmetic path and falls back to QDateTime for unusual
 * years.
 */
#include "iso_time.h"

#include <QDateTime>
#include <QRegularExpression>

std::optional<qint64> parseIsoUtcMicros(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?(Z|z|[+-]\d{2}(?::?\d{2})?)$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(match.capturedView(1).toInt(), match.capturedView(2).toInt(), match.capturedView(3).toInt());
    const int second = match.hasCaptured(6) ? match.capturedView(6).toInt() : 0;
    const QTime time(match.capturedView(4).toInt(), match.capturedView(5).toInt(), second);
    // QTime allows seconds 0 to 59, so a leap second written as 60 is refused, like 30 February.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    qint64 fractionMicros = 0;
    if (match.hasCaptured(7)) {
        QString digits = match.captured(7);
        // Padded or cut to six digits, never rounded: 5 becomes 500000 and 123456789 becomes
        // 123456.
        digits = digits.leftJustified(6, u'0', true);
        fractionMicros = digits.toLongLong();
    }
    qint64 offsetSecs = 0;
    const QStringView zone = match.capturedView(8);
    if (zone != u"Z" && zone != u"z") {
        const int sign = zone.front() == u'-' ? -1 : 1;
        // +05:30, +0530 and +05 are all read here; the first gives 5 and 30, an offset of 19800
        // seconds.
        const QString digits = zone.mid(1).toString().remove(u':');
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        offsetSecs = sign * (hours * 3600 + minutes * 60);
    }
    const QDateTime utc(date, time, Qt::UTC);
    // Local time less its offset is UTC: 08:00+08:00 is midnight.
    return (utc.toMSecsSinceEpoch() - offsetSecs * 1000) * 1000 + fractionMicros;
}

namespace {

// Years 1 to 9999 written digit by digit (a pull page formats a thousand of them); none outside that
// range, which is left to QDateTime.
std::optional<QString> formatCommonYears(qint64 millis, qint64 subMillis)
{
    constexpr qint64 kMsPerDay = 86'400'000;
    qint64 days = millis / kMsPerDay;
    qint64 msOfDay = millis % kMsPerDay;
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        days -= 1;
    }
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    const qint64 z = days + 719'468;
    // Years are counted from 1 March, so a leap day falls at the end; an era is 400 years, 146097
    // days. For 1970-01-01 z is 719468: era 4, day 135080 of it, year 369, day 306 of that year,
    // month index 10, hence January 1970.
    const qint64 era = (z >= 0 ? z : z - 146'096) / 146'097;
    const qint64 dayOfEra = z - era * 146'097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    const qint64 day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const qint64 month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999) {
        return std::nullopt;
    }
    // The longest text, with six fraction digits, takes 27 characters.
    char16_t text[28];
    qsizetype length = 0;
    const auto put = [&text, &length](qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            text[length + i] = char16_t(u'0' + value % 10);
            value /= 10;
        }
        length += digits;
    };
    const auto mark = [&text, &length](char16_t c) { text[length++] = c; };
    put(year, 4);
    mark(u'-');
    put(month, 2);
    mark(u'-');
    put(day, 2);
    mark(u'T');
    put(msOfDay / 3'600'000, 2);
    mark(u':');
    put(msOfDay / 60'000 % 60, 2);
    mark(u':');
    put(msOfDay / 1000 % 60, 2);
    mark(u'.');
    put(msOfDay % 1000, 3);
    if (subMillis != 0) {
        put(subMillis, 3);
    }
    mark(u'Z');
    return QString(reinterpret_cast<const QChar*>(text), length);
}

} // namespace

QString formatIsoUtcMicros(qint64 micros)
{
    // Floor division keeps instants before 1970 correct.
    qint64 millis = micros / 1000;
    qint64 subMillis = micros % 1000;
    // An input of -1 gives millisecond -1 and 999 microseconds: 1969-12-31T23:59:59.999999Z.
    if (subMillis < 0) {
        subMillis += 1000;
        millis -= 1;
    }
    if (auto text = formatCommonYears(millis, subMillis)) {
        return *text;
    }
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(Qt::ISODateWithMs);
    // The Z comes off so the microsecond digits can follow the milliseconds.
    if (text.endsWith(u'Z')) {
        text.chop(1);
    }
    if (subMillis != 0) {
        text += QString::number(subMillis).rightJustified(3, u'0');
    }
    return text + u'Z';
}
