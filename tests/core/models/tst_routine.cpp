/*
 * Checks Routine: reading and writing JSON, deciding on which days it falls, turning a day into a
 * time, and the summary texts. JSON rows pass through fromJson and toJson, while the schedule
 * tests start from a small routine made by makeRoutine and change the fields they are about. Two
 * things outlast a single statement: the fake clock, which supplies absent times, and the minute
 * at which a logical day starts, which belongs to the whole process. Both are put back after each
 * row, so the tests do not depend on their order.
 */
#include "fake_clock.h"
#include "json_test_util.h"
#include "models/routine.h"
#include "test_registry.h"
#include "utils/logical_day.h"

namespace {
// Gives a routine at 08:05 with no active range, so only the type, weekdays and month day decide
// when it falls. monthDay is set afterwards because it is not passed to the constructor.
Routine makeRoutine(RecurrenceType type, QList<int> weekdays = {1}, int monthDay = 1)
{
    Routine r(u"r1"_s, u"晨跑"_s, type, std::move(weekdays), 8, 5, FakeClock::at(2025, 1, 1, 8));
    r.monthDay = monthDay;
    return r;
}
} // namespace

class TstRoutine : public QObject {
    Q_OBJECT
private slots:
    void init() { m_clock = std::make_unique<FakeClock>(FakeClock::at(2025, 3, 7, 9, 30)); }
    void cleanup()
    {
        m_clock.reset();
        // The day start is set through a static call and would otherwise carry over into later
        // tests. Qt Test runs cleanup after a failed row too, so the reset also happens then.
        LogicalDay::setDayStartMinute(0);
    }

    void fullRoundTripIsLossless()
    {
        // Most values differ from the defaults, so a field that was skipped and then filled in
        // would show up. The unknown key "legacy" must return with its nested null, the weekdays
        // must keep their unsorted order 3, 1, and updatedAt must keep its microseconds.
        const QJsonObject input = jsonObject(uR"({
            "legacy": [1, {"x": null}],
            "id": "r1", "title": "读书", "recurrenceType": "monthly", "weekdays": [3, 1], "monthDay": 31,
            "hour": 21, "minute": 30, "advanceMinutes": 15, "quadrant": "importantUrgent", "enabled": false,
            "activeFrom": "2025-03-05", "activeUntil": "2025-12-31",
            "wishPlan": {"planId": "p", "wishId": "w", "phase": 1, "taskKey": "k"},
            "deletedAt": "2025-03-06T10:00:00.000Z", "dirty": true,
            "createdAt": "2025-01-01T08:00:00.000", "updatedAt": "2025-03-01T08:00:00.000123"})"_s);
        QString error;
        const auto routine = Routine::fromJson(input, &error);
        QVERIFY2(routine, qPrintable(error));
        QCOMPARE(routine->toJson(), input);
    }

    void readsLeniently_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Keys that must not appear in the output at all, as opposed to being written as null the
        // way deletedAt is.
        QTest::addColumn<QStringList>("absent");
        QTest::addRow("defaults, updatedAt follows createdAt")
            << R"({"id": "r", "createdAt": "2025-01-01T08:00:00.000"})"
            << R"({"title": "", "recurrenceType": "weekly", "weekdays": [1], "monthDay": 1, "hour": 9, "minute": 0,
                   "advanceMinutes": 0, "quadrant": "importantNotUrgent", "enabled": true, "deletedAt": null,
                   "dirty": false, "createdAt": "2025-01-01T08:00:00.000", "updatedAt": "2025-01-01T08:00:00.000"})"
            << QStringList{"activeFrom", "activeUntil", "wishPlan"};
        // A null is treated like an absent key. As createdAt is null too, both times come from the
        // fake clock.
        QTest::addRow("nulls give defaults")
            << R"({"id": "r", "title": null, "weekdays": null, "hour": null, "enabled": null, "createdAt": null,
                   "updatedAt": null, "activeFrom": null})"
            << R"({"title": "", "weekdays": [1], "hour": 9, "enabled": true,
                   "createdAt": "2025-03-07T09:30:00.000", "updatedAt": "2025-03-07T09:30:00.000"})"
            << QStringList{"activeFrom"};
        // An empty list is a value of its own: it must not turn into the default [1] that an
        // absent or null list gets.
        QTest::addRow("empty weekdays stay empty") << R"({"id": "r", "weekdays": []})"
                                                   << R"({"weekdays": []})" << QStringList();
        // The fraction is dropped, so 2.9 is Tuesday (2) and not Wednesday (3).
        QTest::addRow("weekday numbers truncate") << R"({"id": "r", "weekdays": [2.9, 5]})"
                                                  << R"({"weekdays": [2, 5]})" << QStringList();
        // Neither an unknown name nor a value that is no text at all fails here; both fall back to
        // the default, unlike the wrong types in wrongTypesFail.
        QTest::addRow("unmatched names") << R"({"id": "r", "recurrenceType": "yearly", "quadrant": 3})"
                                         << R"({"recurrenceType": "weekly", "quadrant": "importantNotUrgent"})"
                                         << QStringList();
        // The date is taken as written, without converting the offset. In a zone at +09:00,
        // 23:30+08:00 is already 00:30 on 10 March, and a conversion would move the last active
        // day.
        QTest::addRow("active day cut to its date")
            << R"({"id": "r", "activeFrom": "2025-03-05T18:30:00", "activeUntil": "2025-03-09T23:30:00+08:00"})"
            << R"({"activeFrom": "2025-03-05", "activeUntil": "2025-03-09"})" << QStringList();
        // These optional parts are dropped when malformed and the rest of the routine is still
        // read.
        QTest::addRow("malformed active days and link are none")
            << R"({"id": "r", "activeFrom": 5, "activeUntil": "someday", "wishPlan": [1]})"
            << "{}" << QStringList{"activeFrom", "activeUntil", "wishPlan"};
        // Text that is no time falls back to createdAt, whereas a number in updatedAt makes the
        // read fail, as wrongTypesFail shows.
        QTest::addRow("unreadable updatedAt follows createdAt")
            << R"({"id": "r", "createdAt": "2025-02-01T00:00:00.000", "updatedAt": "later"})"
            << R"({"updatedAt": "2025-02-01T00:00:00.000"})" << QStringList();
    }
    void readsLeniently()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QStringList, absent);
        QString error;
        const auto routine = Routine::fromJson(jsonObject(input), &error);
        QVERIFY2(routine, qPrintable(error));
        // Expected lists only the keys a row is about; the id, for one, is in the output but not
        // in the table.
        QVERIFY(jsonHolds(routine->toJson(), jsonObject(expected), absent));
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addRow("id number") << R"({"id": 1})";
        QTest::addRow("title bool") << R"({"id": "r", "title": false})";
        // One bad element fails the whole routine; it is not skipped, although numbers out of
        // range are accepted and ignored later by the schedule.
        QTest::addRow("weekdays text element") << R"({"id": "r", "weekdays": [1, "3"]})";
        QTest::addRow("weekdays object") << R"({"id": "r", "weekdays": {"1": true}})";
        QTest::addRow("monthDay text") << R"({"id": "r", "monthDay": "1"})";
        QTest::addRow("hour text") << R"({"id": "r", "hour": "9"})";
        QTest::addRow("minute bool") << R"({"id": "r", "minute": true})";
        QTest::addRow("advanceMinutes text") << R"({"id": "r", "advanceMinutes": "5"})";
        QTest::addRow("enabled number") << R"({"id": "r", "enabled": 1})";
        QTest::addRow("dirty text") << R"({"id": "r", "dirty": "no"})";
        QTest::addRow("deletedAt number") << R"({"id": "r", "deletedAt": 0})";
        QTest::addRow("updatedAt number") << R"({"id": "r", "updatedAt": 0})";
        QTest::addRow("createdAt object") << R"({"id": "r", "createdAt": {}})";
    }
    void wrongTypesFail()
    {
        QFETCH(QString, input);
        QString error;
        QVERIFY(!Routine::fromJson(jsonObject(input), &error));
        // The caller must get a reason along with the empty result.
        QVERIFY(!error.isEmpty());
    }

    // A month day beyond the month's end moves back to its last day, so a routine on the 31st
    // falls once in every month.
    void monthlyFallsOnTheLastDayOfShortMonths_data()
    {
        QTest::addColumn<int>("monthDay");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("scheduled");
        QTest::addRow("31 on 31 January") << 31 << QDate(2025, 1, 31) << true;
        // The move to the last day must not add a second occurrence: January has a 31st, so the
        // 30th stays free.
        QTest::addRow("31 not on 30 January") << 31 << QDate(2025, 1, 30) << false;
        QTest::addRow("31 on 30 April") << 31 << QDate(2025, 4, 30) << true;
        QTest::addRow("31 on 28 February 2025") << 31 << QDate(2025, 2, 28) << true;
        QTest::addRow("31 on 29 February 2024") << 31 << QDate(2024, 2, 29) << true;
        // In a leap year the last day is the 29th, so the 28th must not count, while in 2025 it
        // does.
        QTest::addRow("31 not on 28 February 2024") << 31 << QDate(2024, 2, 28) << false;
        QTest::addRow("29 on 28 February 2025") << 29 << QDate(2025, 2, 28) << true;
        // The occurrence moved back to 28 February, so it must not spill over into March as well.
        QTest::addRow("29 not on 1 March 2025") << 29 << QDate(2025, 3, 1) << false;
        QTest::addRow("15 on 15th") << 15 << QDate(2025, 6, 15) << true;
        // Zero is tried on both ends of June, so neither raising it to 1 nor counting it as the
        // last day would pass.
        QTest::addRow("0 never, first") << 0 << QDate(2025, 6, 1) << false;
        QTest::addRow("0 never, last") << 0 << QDate(2025, 6, 30) << false;
        // 27 June is 30 - 3, the day that counting back from the month's end would give.
        QTest::addRow("negative never") << -3 << QDate(2025, 6, 27) << false;
    }
    void monthlyFallsOnTheLastDayOfShortMonths()
    {
        QFETCH(int, monthDay);
        QFETCH(QDate, day);
        QFETCH(bool, scheduled);
        const Routine r = makeRoutine(RecurrenceType::monthly, {1}, monthDay);
        QCOMPARE(r.scheduledOn(day), scheduled);
        // The overload that takes a time must agree with the one that takes a date, even in the
        // last minute of the day.
        QCOMPARE(r.scheduledOn(DateTime::local(day, QTime(23, 59))), scheduled);
    }

    void weeklyAndDaily_data()
    {
        // The enum is stored as an int in the table and cast back in the test body.
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("scheduled");
        // 3 March 2025 is a Monday and 9 March the Sunday of the same week; weekdays count from 1
        // for Monday to 7 for Sunday, as in QDate.
        const QDate monday(2025, 3, 3);
        const QDate sunday(2025, 3, 9);
        QTest::addRow("weekly on Monday") << int(RecurrenceType::weekly) << QList<int>{1, 3} << monday << true;
        QTest::addRow("weekly not Tuesday")
            << int(RecurrenceType::weekly) << QList<int>{1, 3} << monday.addDays(1) << false;
        QTest::addRow("weekly on Sunday is 7") << int(RecurrenceType::weekly) << QList<int>{7} << sunday << true;
        QTest::addRow("empty weekdays never") << int(RecurrenceType::weekly) << QList<int>{} << monday << false;
        // The day is Wednesday, 5 March, so the valid 3 must still match among the values outside
        // 1 to 7.
        QTest::addRow("out-of-range weekdays ignored")
            << int(RecurrenceType::weekly) << QList<int>{0, 8, -1, 3} << monday.addDays(2) << true;
        // Guards against taking the weekday modulo 7, which would make 0 and 7 the same day.
        QTest::addRow("0 is not Sunday") << int(RecurrenceType::weekly) << QList<int>{0} << sunday << false;
        QTest::addRow("daily ignores weekdays") << int(RecurrenceType::daily) << QList<int>{} << sunday << true;
    }
    void weeklyAndDaily()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, weekdays);
        QFETCH(QDate, day);
        QFETCH(bool, scheduled);
        QCOMPARE(makeRoutine(RecurrenceType(type), weekdays).scheduledOn(day), scheduled);
    }

    void activeRangeIsInclusive()
    {
        // A daily routine falls on each day, so the range alone decides the results below.
        Routine r = makeRoutine(RecurrenceType::daily);
        r.activeFrom = QDate(2025, 3, 10);
        r.activeUntil = QDate(2025, 3, 20);
        QVERIFY(!r.activeOn(QDate(2025, 3, 9)));
        QVERIFY(r.activeOn(QDate(2025, 3, 10)));
        // The last day counts as a whole, up to 23:59, and not just to its first minute.
        QVERIFY(r.scheduledOn(DateTime::local(QDate(2025, 3, 20), QTime(23, 59))));
        QVERIFY(!r.scheduledOn(QDate(2025, 3, 21)));
    }

    // scheduledOn answers from the schedule alone, while occursOn also asks whether the routine is
    // enabled. Code that needs real occurrences must therefore use occursOn.
    void disabledIsScheduledButDoesNotOccur()
    {
        Routine r = makeRoutine(RecurrenceType::daily);
        QVERIFY(r.occursOn(QDate(2025, 3, 7)));
        r.enabled = false;
        QVERIFY(r.scheduledOn(QDate(2025, 3, 7)));
        QVERIFY(!r.occursOn(QDate(2025, 3, 7)));
    }

    // A time before the day start belongs to the end of the logical day, so it lands on the next
    // calendar date.
    void occurrenceTimeFollowsTheDayStart_data()
    {
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expected");
        // 02:00 is minute 120, which is below 240, so the occurrence for 7 March is on 8 March.
        QTest::addRow("02:00 with day start 04:00") << 240 << 2 << 0 << "2025-03-08T02:00:00.000";
        QTest::addRow("09:00 with day start 04:00") << 240 << 9 << 0 << "2025-03-07T09:00:00.000";
        // Minute 240 is not below 240: the day start itself still belongs to the same date.
        QTest::addRow("04:00 at the day start") << 240 << 4 << 0 << "2025-03-07T04:00:00.000";
        QTest::addRow("02:00 with midnight start") << 0 << 2 << 0 << "2025-03-07T02:00:00.000";
        QTest::addRow("05:59 with day start 06:00") << 360 << 5 << 59 << "2025-03-08T05:59:00.000";
        // Hour 25 is minute 1500, one day and 60 minutes, which gives 01:00 on the next date.
        QTest::addRow("hour past 23 runs on") << 0 << 25 << 0 << "2025-03-08T01:00:00.000";
    }
    void occurrenceTimeFollowsTheDayStart()
    {
        QFETCH(int, dayStart);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, expected);
        // Must be set before occurrenceTime is called, which reads it; cleanup puts it back to
        // midnight.
        LogicalDay::setDayStartMinute(dayStart);
        Routine r = makeRoutine(RecurrenceType::daily);
        r.hour = hour;
        r.minute = minute;
        QCOMPARE(r.occurrenceTime(QDate(2025, 3, 7)).toIsoString(), expected);
    }

    void hugeTimeValuesDoNotOverflow()
    {
        Routine r = makeRoutine(RecurrenceType::daily);
        // 2147483647 hours and as many minutes make 130996502467 minutes, far beyond a 32-bit int,
        // and signed overflow is undefined behaviour in C++.
        r.hour = std::numeric_limits<int>::max();
        r.minute = std::numeric_limits<int>::max();
        const DateTime t = r.occurrenceTime(QDate(2025, 3, 7));
        // Either no time or a later one is accepted; a wrapped sum could land before the day
        // itself.
        QVERIFY(t.isNull() || t > FakeClock::at(2025, 3, 8));
        QVERIFY(!r.scheduleSummary().isEmpty());
    }

    void scheduleSummary_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expected");
        // The days are listed in week order, not in stored order, and hour and minute are padded
        // to two digits.
        QTest::addRow("weekly sorted") << int(RecurrenceType::weekly) << QList<int>{3, 1} << 8 << 5
                                       << "周一、周三 08:05";
        QTest::addRow("weekly all") << int(RecurrenceType::weekly) << QList<int>{7, 6, 5, 4, 3, 2, 1} << 0 << 0
                                    << "周一、周二、周三、周四、周五、周六、周日 00:00";
        // Only 1 and 3 lie within the week, so 9, -1, 0 and 8 leave no trace in the text.
        QTest::addRow("weekly skips values outside 1..7")
            << int(RecurrenceType::weekly) << QList<int>{9, 3, -1, 0, 1, 8} << 8 << 5 << "周一、周三 08:05";
        QTest::addRow("daily") << int(RecurrenceType::daily) << QList<int>{1} << 21 << 0 << "每天 21:00";
        QTest::addRow("monthly") << int(RecurrenceType::monthly) << QList<int>{1} << 9 << 0 << "每月 15 号 09:00";
    }
    void scheduleSummary()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, weekdays);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, expected);
        // The month day 15 is passed for each row, but it shows only in the monthly text.
        Routine r = makeRoutine(RecurrenceType(type), weekdays, 15);
        r.hour = hour;
        r.minute = minute;
        QCOMPARE(r.scheduleSummary(), expected);
    }

    // The text uses the largest unit that divides the minutes evenly; zero and negative values
    // both read as a reminder on time.
    void advanceSummary_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("expected");
        QTest::addRow("0") << 0 << "准点提醒";
        QTest::addRow("negative") << -5 << "准点提醒";
        // 2880 is 2 times 1440, so whole days are preferred to 48 hours.
        QTest::addRow("2 days") << 2880 << "提前 2 天";
        QTest::addRow("2 hours") << 120 << "提前 2 小时";
        // 90 is not a multiple of 60, so it stays in minutes and is not rounded to hours.
        QTest::addRow("90 minutes") << 90 << "提前 90 分钟";
        // 1500 is 25 times 60 but not a multiple of 1440, so it is given in hours even though it
        // is longer than a day.
        QTest::addRow("25 hours") << 1500 << "提前 25 小时";
    }
    void advanceSummary()
    {
        QFETCH(int, minutes);
        QFETCH(QString, expected);
        Routine r = makeRoutine(RecurrenceType::daily);
        r.advanceMinutes = minutes;
        QCOMPARE(r.advanceSummary(), expected);
    }

    void copyWithKeepsWhatItCannotChange()
    {
        Routine r = makeRoutine(RecurrenceType::weekly, {1, 3});
        // Sets the optional parts first, so that a copy which lost one of them would differ from
        // the original.
        r.activeFrom = QDate(2025, 3, 1);
        r.planLink = PlanLink(u"p"_s, u"w"_s, 0, u"k"_s);
        r.deletedAt = FakeClock::at(2025, 3, 2);
        r.extra = jsonObject(uR"({"x": 1})"_s);
        // Without changes the copy must write the same JSON, unknown keys included.
        QCOMPARE(r.copyWith().toJson(), r.toJson());
        // Designated initializers must follow the order in which the members are declared; members
        // left out mean "keep the old value".
        const Routine c = r.copyWith({.title = u"夜跑"_s,
                                      .recurrenceType = RecurrenceType::daily,
                                      .weekdays = QList<int>{5},
                                      .hour = 20,
                                      .enabled = false,
                                      .updatedAt = FakeClock::at(2025, 3, 7)});
        QCOMPARE(c.title, u"夜跑"_s);
        QCOMPARE(c.recurrenceType, RecurrenceType::daily);
        QCOMPARE(c.weekdays, QList<int>{5});
        QCOMPARE(c.hour, 20);
        // The minute was not passed, so it is still the 5 from makeRoutine beside the new hour.
        QCOMPARE(c.minute, 5);
        // False is a real change here and must not be mistaken for a value that was not given.
        QVERIFY(!c.enabled);
        QCOMPARE(c.updatedAt, FakeClock::at(2025, 3, 7));
        QCOMPARE(c.activeFrom, r.activeFrom);
        QCOMPARE(c.planLink, r.planLink);
        QCOMPARE(c.deletedAt, r.deletedAt);
        QCOMPARE(c.extra, r.extra);
        QCOMPARE(c.createdAt, r.createdAt);
    }

private:
    // Owned here from init to cleanup; rows without a createdAt take their times from it.
    std::unique_ptr<FakeClock> m_clock;
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT is included below,
// after the full declaration.
PLINDO_TEST(TstRoutine)
#include "tst_routine.moc"
