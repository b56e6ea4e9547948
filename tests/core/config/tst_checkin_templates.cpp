/*
 * Compares the three built-in check-in templates field by field with their expected values, in
 * table order, as a plain check of constants.
 */
#include "config/checkin_templates.h"
#include "test_registry.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TstCheckinTemplates : public QObject {
    Q_OBJECT
private slots:
    void threeRowsInOrder()
    {
        QCOMPARE(kCheckinTemplates.size(), 3);
        // The rows are reached by position, so a new order fails here even if the contents stay
        // the same.
        const CheckinTemplate& early = kCheckinTemplates.at(0);
        QCOMPARE(early.id, u"early_rise"_s);
        QCOMPARE(early.label, u"早起搭子"_s);
        QCOMPARE(early.title, early.label);
        QCOMPARE(early.emoji, u"🌅"_s);
        QCOMPARE(early.color, 0xFFFF8A65u);
        QCOMPARE(early.freqType, CheckinFreq::daily);
        QVERIFY(early.weekdays.isEmpty());
        // Times are minutes since midnight: 300 is 5:00, 540 is 9:00 and the reminder at 420 is
        // 7:00. The description below repeats these hours as text, so the numbers and the text
        // have to be changed together.
        QCOMPARE(early.startMinute, 300);
        QCOMPARE(early.endMinute, 540);
        QCOMPARE(early.remindMinute, 420);
        QCOMPARE(early.description, u"每天 5:00-9:00 打卡，7:00 提醒"_s);

        const CheckinTemplate& fitness = kCheckinTemplates.at(1);
        QCOMPARE(fitness.id, u"fitness"_s);
        QCOMPARE(fitness.title, u"健身搭子"_s);
        QCOMPARE(fitness.emoji, u"💪"_s);
        QCOMPARE(fitness.color, 0xFF66BB6Au);
        QCOMPARE(fitness.freqType, CheckinFreq::weekly);
        // Weekdays count from Monday as 1, so 1, 3, 5 are the Monday, Wednesday and Friday named
        // in the description.
        QCOMPARE(fitness.weekdays, (QList<int>{1, 3, 5}));
        // This template has no time window, only a reminder: 1080 is 18 * 60, or 18:00.
        QVERIFY(!fitness.startMinute && !fitness.endMinute);
        QCOMPARE(fitness.remindMinute, 1080);
        QCOMPARE(fitness.description, u"周一三五，傍晚 18:00 提醒"_s);

        const CheckinTemplate& reading = kCheckinTemplates.at(2);
        QCOMPARE(reading.id, u"reading"_s);
        QCOMPARE(reading.title, u"读书搭子"_s);
        QCOMPARE(reading.emoji, u"📖"_s);
        QCOMPARE(reading.color, 0xFF42A5F5u);
        QCOMPARE(reading.freqType, CheckinFreq::daily);
        QVERIFY(!reading.startMinute && !reading.endMinute);
        // 1260 is 21 * 60, the 21:00 of the description.
        QCOMPARE(reading.remindMinute, 1260);
        QCOMPARE(reading.description, u"每天读书，21:00 提醒"_s);
    }
};

PLINDO_TEST(TstCheckinTemplates)
#include "tst_checkin_templates.moc"
