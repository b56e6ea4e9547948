/*
 * Checks the two focus formatters: a length in minutes as words, and a time in milliseconds as
 * clock digits. Both are pure functions of their arguments, so every case is one table row.
 */
#include "focus/focus_format.h"
#include "test_registry.h"

#include <QTest>

using namespace std::chrono_literals;

class TstFocusFormat : public QObject {
    Q_OBJECT
private slots:
    void minutes_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("expected");
        QTest::addRow("zero") << 0 << "0 分钟";
        QTest::addRow("under an hour") << 45 << "45 分钟";
        QTest::addRow("59") << 59 << "59 分钟";
        QTest::addRow("one hour") << 60 << "1 小时";
        // 95 is 60 + 35. After an hour part the minute unit shrinks from 分钟 to 分, and at full
        // hours the minute part is left out.
        QTest::addRow("hours and minutes") << 95 << "1 小时 35 分";
        QTest::addRow("cap") << 720 << "12 小时";
    }
    void minutes()
    {
        QFETCH(int, minutes);
        QFETCH(QString, expected);
        QCOMPARE(formatFocusMinutes(minutes), expected);
    }

    void clock_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<bool>("withHours");
        QTest::addColumn<QString>("expected");
        QTest::addRow("25 min") << qint64(25 * 60'000) << false << "25:00";
        QTest::addRow("five seconds") << qint64(5'000) << false << "00:05";
        // Milliseconds are cut, not rounded: 5999 still shows 5 seconds.
        QTest::addRow("fraction cut") << qint64(5'999) << false << "00:05";
        QTest::addRow("125 min without hours") << qint64(125 * 60'000) << false << "125:00";
        // 125 minutes are 2 hours and 5 minutes; behind an hour field the minutes are padded to
        // two digits.
        QTest::addRow("125 min with hours") << qint64(125 * 60'000) << true << "2:05:00";
        QTest::addRow("3 h with hours") << qint64(3 * 3'600'000) << true << "3:00:00";
        QTest::addRow("3 h without hours") << qint64(3 * 3'600'000) << false << "180:00";
        // withHours only permits an hour field; below one hour none is shown.
        QTest::addRow("under an hour with hours") << qint64(59 * 60'000 + 59'000) << true << "59:59";
        // Times below zero are shown as zero.
        QTest::addRow("negative") << qint64(-5'000) << false << "00:00";
        QTest::addRow("negative with hours") << qint64(-7'200'000) << true << "00:00";
    }
    void clock()
    {
        QFETCH(qint64, ms);
        QFETCH(bool, withHours);
        QFETCH(QString, expected);
        QCOMPARE(formatFocusClock(std::chrono::milliseconds(ms), withHours), expected);
    }
};

PLINDO_TEST(TstFocusFormat)
#include "tst_focus_format.moc"
