#include "odd_zones.h"
#include "test_registry.h"
#include "utils/zone_hour_offsets.h"

#include <QDateTime>
#include <QTest>

class TstZoneHourOffsets : public QObject {
    Q_OBJECT
private slots:
    // Every hour of a year with odd clock changes, at an uneven minute, in an order that jumps between
    // days: each instant must be the one QDateTime gives in that zone, and invalid where it is invalid.
    void matchesQDateTimeInTheZone_data()
    {
        addOddClockChangeZones();
        QTest::addRow("New York") << QByteArray("America/New_York") << 2025;
        QTest::addRow("Shanghai") << QByteArray("Asia/Shanghai") << 2025;
    }
    void matchesQDateTimeInTheZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, year);
        const QTimeZone tz(zone);
        QVERIFY(tz.isValid());
        ZoneHourOffsets offsets(tz);
        const QDateTime start(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
        const int hours = QDate(year, 1, 1).daysInYear() * 24;
        QStringList faults;
        for (int i = 0; i < hours; ++i) {
            const int k = int(qint64(i) * 7919 % hours);
            const QDateTime wall = start.addMSecs(qint64(k) * 3'600'000 + qint64(k) * 7'001 % 3'600'000);
            const QDateTime qt(wall.date(), wall.time(), tz);
            const std::optional<qint64> ours = offsets.instantOf(wall.date(), wall.time());
            if (ours.has_value() != qt.isValid() || (ours && *ours != qt.toMSecsSinceEpoch()))
                faults.append(wall.toString(Qt::ISODateWithMs));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 5).join(u", ")));
    }

    void withoutAZoneNothingIsValid()
    {
        ZoneHourOffsets offsets;
        QVERIFY(!offsets.instantOf(QDate(2025, 7, 1), QTime(12, 0)));
        QVERIFY(!ZoneHourOffsets(QTimeZone("Asia/Shanghai")).instantOf(QDate(), QTime(12, 0)));
    }
};

PLINDO_TEST(TstZoneHourOffsets)
#include "tst_zone_hour_offsets.moc"
