#include "date_time.h"

#include <QRegularExpression>

namespace {

QDateTime makeLocal(QDate date, QTime time)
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

} // namespace

DateTime::DateTime(const QDateTime& dt, int subMilliMicros)
    : m_dt(dt)
    , m_subMicros(dt.isValid() ? qBound(0, subMilliMicros, 999) : 0)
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
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"                       // date
        R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"  // time with optional fraction
        R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));            // zone
    const QString s = text.trimmed().toString();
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
    QString out = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                      .arg(d.year(), 4, 10, QLatin1Char('0'))
                      .arg(d.month(), 2, 10, QLatin1Char('0'))
                      .arg(d.day(), 2, 10, QLatin1Char('0'))
                      .arg(t.hour(), 2, 10, QLatin1Char('0'))
                      .arg(t.minute(), 2, 10, QLatin1Char('0'))
                      .arg(t.second(), 2, 10, QLatin1Char('0'))
                      .arg(t.msec(), 3, 10, QLatin1Char('0'));
    if (m_subMicros != 0)
        out += QStringLiteral("%1").arg(m_subMicros, 3, 10, QLatin1Char('0'));
    if (isUtc())
        out += QLatin1Char('Z');
    return out;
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

QString isoOrEmpty(const OptDateTime& value)
{
    return value && value->isValid() ? value->toIsoString() : QString();
}
