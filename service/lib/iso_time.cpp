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
                if (digits < 6) {
                    fractionMicros = fractionMicros * 10 + (text[at].unicode() - u'0');
                }
                ++digits;
                ++at;
            }
            if (digits == 0 || digits > 9) {
                return std::nullopt;
            }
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
        const int hours = sign != 0 ? digitsAt(text, at, 2) : -1;
        if (hours < 0) {
            return std::nullopt;
        }
        int minutes = 0;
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
    if (at != text.size() || !date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    const qint64 secs = (date.toJulianDay() - kUnixEpochJulianDay) * 86400 + time.msecsSinceStartOfDay() / 1000;
    return (secs - offsetSecs) * 1000000 + fractionMicros;
}

QString formatIsoUtcMicros(qint64 micros)
{
    // Floor division keeps instants before 1970 correct.
    qint64 millis = micros / 1000;
    qint64 subMillis = micros % 1000;
    if (subMillis < 0) {
        subMillis += 1000;
        millis -= 1;
    }
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(Qt::ISODateWithMs);
    if (text.endsWith(u'Z')) {
        text.chop(1);
    }
    if (subMillis != 0) {
        text += QString::number(subMillis).rightJustified(3, u'0');
    }
    return text + u'Z';
}
