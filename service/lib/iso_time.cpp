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
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    qint64 fractionMicros = 0;
    if (match.hasCaptured(7)) {
        QString digits = match.captured(7);
        digits = digits.leftJustified(6, u'0', true);
        fractionMicros = digits.toLongLong();
    }
    qint64 offsetSecs = 0;
    const QStringView zone = match.capturedView(8);
    if (zone != u"Z" && zone != u"z") {
        const int sign = zone.front() == u'-' ? -1 : 1;
        const QString digits = zone.mid(1).toString().remove(u':');
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        offsetSecs = sign * (hours * 3600 + minutes * 60);
    }
    const QDateTime utc(date, time, Qt::UTC);
    return (utc.toMSecsSinceEpoch() - offsetSecs * 1000) * 1000 + fractionMicros;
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
