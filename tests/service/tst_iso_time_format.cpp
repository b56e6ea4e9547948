#include "http/iso_time.h"
#include "test_registry.h"

#include <QDateTime>
#include <QTest>

// Instants written for pull pages: the same text as Qt's ISO form with the microseconds appended.
class TstIsoTimeFormat : public QObject {
    Q_OBJECT

    static QString reference(qint64 micros)
    {
        qint64 millis = micros / 1000;
        qint64 subMillis = micros % 1000;
        if (subMillis < 0) {
            subMillis += 1000;
            millis -= 1;
        }
        QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(Qt::ISODateWithMs);
        text.chop(1);
        if (subMillis != 0)
            text += QString::number(subMillis).rightJustified(3, u'0');
        return text + u'Z';
    }

private slots:
    void matchesQtAcrossTheCalendar()
    {
        const qint64 day = 86'400'000'000;
        // Epoch, the microsecond either side of it, leap days, century rules, years 1 and 9999 and beyond.
        QList<qint64> instants{0, 1, -1, 999, 1000, -1000, -999'999, 1'741'000'000'123'456};
        for (const QDate& date : {QDate(1600, 2, 29), QDate(1700, 3, 1), QDate(1900, 2, 28), QDate(2000, 2, 29),
                                  QDate(2024, 12, 31), QDate(2100, 3, 1), QDate(1, 1, 1), QDate(9999, 12, 31),
                                  QDate(10000, 1, 1), QDate(-1, 12, 31)}) {
            const qint64 start = QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;
            instants << start << start - 1 << start + day - 1 << start + 12'345'678'901;
        }
        // Every 97 hours and a few microseconds over four centuries.
        for (qint64 at = -day * 146'097; at < day * 146'097; at += 349'200'000'007)
            instants << at;
        for (const qint64 micros : instants)
            QCOMPARE(formatIsoUtcMicros(micros), reference(micros));
    }
};

PLINDO_TEST(TstIsoTimeFormat)
#include "tst_iso_time_format.moc"
