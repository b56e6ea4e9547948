/*
 * Tests how a check-in is filed under a day, marked late, counted into streaks and shown in the
 * statistics, and how bad input is refused. A table-driven test calls the day arithmetic directly;
 * the other tests go through CheckinPeople, which holds the clock, sends requests as a person and
 * hands back the JSON answers. Each of those tests builds its own CheckinPeople, so no goal or
 * setting passes from one test to another. Inside a test the steps build on each other: the clock
 * has to be set before the request whose day it decides, and later totals count the check-ins made
 * earlier.
 */
#include "checkin_days.h"
#include "checkin_people.h"
#include "test_registry.h"

#include <QTest>

namespace {

// JSON key under which a returned goal carries its id. Requests and day records name the same
// value "goalId", so the two keys can't be swapped.
const QString kIdCheckinDayRules = QStringLiteral("id");

// Turns the record array of one day into an object keyed by goal id, so a test can ask for a goal
// without relying on the order of the answer. Two records with the same goal id would collapse
// into the later one. A failed request has no "records" and gives an empty object.
QJsonObject dayRecords(CheckinPeople& s, const CheckinPeople::Person& p, const QString& day)
{
    QJsonObject byGoal;
    const QJsonArray records =
        s.get(p, QStringLiteral("/checkin/day?date=") + day).json.value(QStringLiteral("records")).toArray();
    for (const QJsonValue& record : records) {
        byGoal.insert(record.toObject().value(QStringLiteral("goalId")).toString(), record);
    }
    return byGoal;
}

// Asks the service which day it takes as today for this person, rather than working it out here,
// so the clock, the offset and the day start all take part in the answer.
QString serverDay(CheckinPeople& s, const CheckinPeople::Person& p)
{
    return s.get(p, QStringLiteral("/checkin/list")).json.value(QStringLiteral("serverDay")).toString();
}

} // namespace

// The logical day, late and make-up check-ins, streaks over due days and the computed views.
class TstCheckinDayRules : public QObject {
    Q_OBJECT
private slots:
    void dayMath_data()
    {
        // The offset counts minutes east of UTC and dayStart counts minutes after local midnight.
        // The expected minute is counted from the midnight of the logical day, not from its start,
        // so it can pass 1440.
        QTest::addColumn<QString>("utc");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("minute");
        QTest::addRow("UTC+8 morning") << "2024-03-11T02:00:00Z" << 480 << 0 << "2024-03-11" << 600;
        // 17:30 UTC plus 480 minutes is 01:30 on the 12th. That is before 04:00, so the day stays
        // the 11th and the minute is 1440 + 90 = 1530.
        QTest::addRow("before a 04:00 start") << "2024-03-11T17:30:00Z" << 480 << 240 << "2024-03-11" << 1530;
        // The start minute itself belongs to the new day: 20:00 UTC is exactly 04:00 on the 12th,
        // which gives minute 240 and not 1680 of the 11th.
        QTest::addRow("at the start") << "2024-03-11T20:00:00Z" << 480 << 240 << "2024-03-12" << 240;
        QTest::addRow("half hour west") << "2024-01-10T02:00:00Z" << -210 << 0 << "2024-01-09" << 1350;
        // 05:00 UTC less 210 minutes is 01:30 on the 10th, before the 02:00 start, so both the
        // negative offset and the day start act on the same row.
        QTest::addRow("west with a start") << "2024-01-10T05:00:00Z" << -210 << 120 << "2024-01-09" << 90 + 1440;
    }
    void dayMath()
    {
        QFETCH(QString, utc);
        QFETCH(int, offset);
        QFETCH(int, dayStart);
        QFETCH(QString, day);
        QFETCH(int, minute);
        // The day functions take microseconds since the epoch, hence the factor on Qt's
        // milliseconds. The Z in each text makes Qt read it as UTC; without it the result would
        // depend on the time zone of the machine.
        const qint64 micros = QDateTime::fromString(utc, Qt::ISODate).toMSecsSinceEpoch() * 1000;
        const checkin_service::UserClock clock{offset, dayStart};
        QCOMPARE(checkin_service::dayKey(checkin_service::logicalDayOf(micros, clock)), day);
        QCOMPARE(checkin_service::minuteOfLogicalDay(micros, clock), minute);
    }

    void lateAndMakeUpAcrossTheDayStart()
    {
        CheckinPeople s;
        const auto me = s.person(QStringLiteral("夜猫"));
        // A day start of 240 puts the change of day at 04:00. The checks below depend on it until
        // the last step sets it back to 0.
        const auto settings =
            s.post(me, QStringLiteral("/checkin/settings"), QJsonObject{{QStringLiteral("dayStartMinute"), 240}});
        QCOMPARE(settings.json.value(QStringLiteral("dayStartMinute")).toInt(), 240);
        QCOMPARE(settings.json.value(QStringLiteral("dayStartSetting")).toInt(), 240);
        // The three goals differ in their window: 21:00 to 23:30, none at all, and 06:00 to 09:00.
        // Lateness is judged against the window, so the goal without one shows that a check-in at
        // 01:30 is not late merely because of the hour.
        const QString night = s.createGoal(me, QStringLiteral("睡前读书"), false,
                                           {{QStringLiteral("startMinute"), 1260}, {QStringLiteral("endMinute"), 1410}})
                                  .value(kIdCheckinDayRules)
                                  .toString();
        const QString anytime = s.createGoal(me, QStringLiteral("喝水"), false).value(kIdCheckinDayRules).toString();
        const QString morning = s.createGoal(me, QStringLiteral("晨跑"), false,
                                             {{QStringLiteral("startMinute"), 360}, {QStringLiteral("endMinute"), 540}})
                                    .value(kIdCheckinDayRules)
                                    .toString();

        // 01:30 on the 12th still belongs to the 11th; it lies after the 21:00-23:30 window.
        s.setLocal(QDate(2024, 3, 12), QTime(1, 30));
        QCOMPARE(serverDay(s, me), u"2024-03-11");
        // Counted from the midnight of the 11th, 01:30 is minute 1530, past the window's end at
        // 1410. The time is still reported as the wall clock shows it, not as 25:30.
        const QJsonObject lateNight = s.check(me, night);
        QCOMPARE(lateNight.value(QStringLiteral("checkedToday")).toBool(), true);
        QCOMPARE(lateNight.value(QStringLiteral("checkedLate")).toBool(), true);
        QCOMPARE(lateNight.value(QStringLiteral("checkedAt")).toString(), u"01:30");
        QCOMPARE(s.check(me, anytime).value(QStringLiteral("checkedLate")).toBool(), false);
        QVERIFY(dayRecords(s, me, QStringLiteral("2024-03-11")).contains(night));

        // A make-up for the day before (by "day", made now) is late; older or later days are refused.
        const QJsonObject makeUp = s.check(me, night, {{QStringLiteral("day"), QStringLiteral("2024-03-10")}});
        QCOMPARE(makeUp.value(QStringLiteral("checkedToday")).toBool(), true); // today's check-in is untouched
        QCOMPARE(dayRecords(s, me, QStringLiteral("2024-03-10"))
                     .value(night)
                     .toObject()
                     .value(QStringLiteral("late"))
                     .toBool(),
                 true);
        // With the 11th as today, the 9th is still accepted, so a make-up reaches two days back.
        // The returned goal id shows that the request went through.
        QCOMPARE(s.check(me, night, {{QStringLiteral("day"), QStringLiteral("2024-03-09")}}).value(kIdCheckinDayRules).toString(),
                 night);
        // These are the nearest days outside the accepted range. The 8th is three days back; the
        // 12th is already the calendar date at 01:30, but it lies ahead of the logical day and so
        // counts as the future.
        for (const char* day : {"2024-03-08", "2024-03-12"}) {
            const auto refused = s.post(
                me, QStringLiteral("/checkin/check"),
                QJsonObject{{QStringLiteral("goalId"), night}, {QStringLiteral("day"), QString::fromLatin1(day)}});
            QCOMPARE(refused.status, 400);
            QCOMPARE(refused.json.value(QStringLiteral("code")).toString(), u"invalid_day");
        }

        // A check-in queued at 08:00 on the 11th and sent on the 12th keeps its time and is not late.
        s.setLocal(QDate(2024, 3, 12), QTime(10, 0));
        // Midnight UTC is 08:00 for this person, inside the 06:00 to 09:00 window of the 11th. The
        // record is filed under the day that was sent, so the goal remains unchecked for the 12th.
        const QJsonObject replayed = s.check(me, morning,
                                             {{QStringLiteral("day"), QStringLiteral("2024-03-11")},
                                              {QStringLiteral("at"), QStringLiteral("2024-03-11T00:00:00.000Z")}});
        QCOMPARE(replayed.value(QStringLiteral("checkedToday")).toBool(), false);
        const QJsonObject record = dayRecords(s, me, QStringLiteral("2024-03-11")).value(morning).toObject();
        QCOMPARE(record.value(QStringLiteral("at")).toString(), u"08:00");
        QCOMPARE(record.value(QStringLiteral("late")).toBool(), false);
        // The same entry sent for today at a time of yesterday lies outside today: late.
        const QJsonObject stale =
            s.check(me, morning, {{QStringLiteral("at"), QStringLiteral("2024-03-11T00:00:00.000Z")}});
        QCOMPARE(stale.value(QStringLiteral("checkedLate")).toBool(), true);
        // A time ahead of the service is taken as now.
        s.post(me, QStringLiteral("/checkin/uncheck"), QJsonObject{{QStringLiteral("goalId"), morning}});
        const QJsonObject ahead =
            s.check(me, morning, {{QStringLiteral("at"), QStringLiteral("2030-01-01T00:00:00Z")}});
        QCOMPARE(ahead.value(QStringLiteral("checkedAt")).toString(), u"10:00");

        // Moving the day start back to midnight moves the day at 03:00 forward.
        s.setLocal(QDate(2024, 3, 13), QTime(3, 0));
        QCOMPARE(serverDay(s, me), u"2024-03-12");
        s.post(me, QStringLiteral("/checkin/settings"), QJsonObject{{QStringLiteral("dayStartMinute"), 0}});
        QCOMPARE(serverDay(s, me), u"2024-03-13");
    }

    void offsetHeaderDecidesTheDay()
    {
        CheckinPeople s;
        auto me = s.person(QStringLiteral("旅人"), -210);
        // The instant stays fixed through the whole test, so each change of day comes from the
        // offset: 02:00 UTC is 22:30 on the 9th at -210 and 10:00 on the 10th at 480.
        s.now = QDateTime(QDate(2024, 1, 10), QTime(2, 0), Qt::UTC);
        QCOMPARE(serverDay(s, me), u"2024-01-09");
        me.offsetMinutes = 480;
        QCOMPARE(serverDay(s, me), u"2024-01-10");
        s.fixture.setHeader("X-TZ-Offset", "east");
        const auto refused = s.fixture.get(QStringLiteral("/checkin/list"), me.account.token);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.json.value(QStringLiteral("code")).toString(), u"invalid_tz_offset");
        // Without the header the offset last sent holds.
        s.fixture.setHeader("X-TZ-Offset", {});
        // The 10th shows that 480 is still in force: the refused "east" did not replace it, and a
        // return to -210 would give the 9th.
        QCOMPARE(s.fixture.get(QStringLiteral("/checkin/list"), me.account.token)
                     .json.value(QStringLiteral("serverDay"))
                     .toString(),
                 u"2024-01-10");
    }

    void streaksCountDueDaysOnly()
    {
        CheckinPeople s;
        const auto me = s.person(QStringLiteral("健身"));
        s.setLocal(QDate(2024, 3, 11), QTime(9, 0)); // a Monday
        // The weekdays are sent unsorted and with 3 twice; the goal has to come back with them
        // sorted and each listed once. Day 1 is Monday, so the goal is due on Monday, Wednesday
        // and Friday.
        const QString goalId = s.createGoal(me, QStringLiteral("力量训练"), false,
                                            {{QStringLiteral("freqType"), QStringLiteral("weekly")},
                                             {QStringLiteral("weekdays"), QJsonArray{5, 1, 3, 3}}})
                                   .value(kIdCheckinDayRules)
                                   .toString();
        QCOMPARE(s.listed(me, goalId).value(QStringLiteral("weekdays")).toArray(), (QJsonArray{1, 3, 5}));
        // Moves the clock to 19:00 on the given day of March 2024 and checks in there. The clock
        // stays at that time afterwards, so the statistics further down are read as of the evening
        // of the 20th.
        const auto checkOn = [&](int day) {
            s.setLocal(QDate(2024, 3, day), QTime(19, 0));
            return s.check(me, goalId);
        };
        checkOn(11);
        checkOn(13);
        QCOMPARE(checkOn(15).value(QStringLiteral("streak")).toInt(), 3);
        s.setLocal(QDate(2024, 3, 16), QTime(9, 0)); // Saturday: not due, the run stands
        QCOMPARE(s.listed(me, goalId).value(QStringLiteral("scheduledToday")).toBool(), false);
        QCOMPARE(s.listed(me, goalId).value(QStringLiteral("streak")).toInt(), 3);
        s.setLocal(QDate(2024, 3, 18), QTime(9, 0)); // Monday, not yet checked: still open
        QCOMPARE(s.listed(me, goalId).value(QStringLiteral("streak")).toInt(), 3);
        // The check-in brings the total to four days (11, 13, 15, 19), but Tuesday can't stand in
        // for Monday the 18th. That Monday was still open on the day itself and breaks the run
        // once it has passed.
        const QJsonObject tuesday = checkOn(19); // not due: counted as a day, not in the run
        QCOMPARE(tuesday.value(QStringLiteral("totalDays")).toInt(), 4);
        QCOMPARE(tuesday.value(QStringLiteral("streak")).toInt(), 0); // Monday was missed
        QCOMPARE(checkOn(20).value(QStringLiteral("streak")).toInt(), 1);

        const QJsonObject stats = s.get(me, QStringLiteral("/checkin/stats")).json;
        const QJsonObject totals = stats.value(QStringLiteral("totals")).toObject();
        // Five check-ins on five different days: 11, 13, 15, 19 and 20. The Tuesday outside the
        // schedule counts in the totals, though not in a streak. The current run is 1, from the
        // 20th, and the best is 3, from the 11th to the 15th.
        QCOMPARE(totals.value(QStringLiteral("checks")).toInt(), 5);
        QCOMPARE(totals.value(QStringLiteral("daysWithCheck")).toInt(), 5);
        QCOMPARE(totals.value(QStringLiteral("firstDay")).toString(), u"2024-03-11");
        QCOMPARE(totals.value(QStringLiteral("activeGoals")).toInt(), 1);
        const QJsonObject goal = stats.value(QStringLiteral("goals")).toArray().at(0).toObject();
        QCOMPARE(goal.value(QStringLiteral("currentStreak")).toInt(), 1);
        QCOMPARE(goal.value(QStringLiteral("bestStreak")).toInt(), 3);
        QCOMPARE(goal.value(QStringLiteral("totalCount")).toInt(), 5);
        QCOMPARE(goal.value(QStringLiteral("monthCount")).toInt(), 5);
        QCOMPARE(goal.value(QStringLiteral("sinceDay")).toString(), u"2024-03-11");
        QCOMPARE(goal.value(QStringLiteral("freqType")).toString(), u"weekly");
        QCOMPARE(goal.value(QStringLiteral("recentDays")).toArray().size(), 5);

        const QJsonObject calendar = s.get(me, QStringLiteral("/checkin/calendar?month=2024-03")).json;
        // Only days with a check-in have an entry, each holding a number of check-ins, so a month
        // without any gives an empty object rather than one full of zeros.
        QCOMPARE(calendar.value(QStringLiteral("days")).toObject().size(), 5);
        QCOMPARE(calendar.value(QStringLiteral("days")).toObject().value(QStringLiteral("2024-03-19")).toInt(), 1);
        QCOMPARE(s.get(me, QStringLiteral("/checkin/calendar?month=2024-02"))
                     .json.value(QStringLiteral("days"))
                     .toObject()
                     .size(),
                 0);

        const QJsonObject annual = s.get(me, QStringLiteral("/checkin/annual?year=2024")).json;
        QCOMPARE(annual.value(QStringLiteral("checks")).toInt(), 5);
        QCOMPARE(annual.value(QStringLiteral("bestStreak")).toInt(), 3);
        QCOMPARE(annual.value(QStringLiteral("lastDay")).toString(), u"2024-03-20");
        // The months are indexed from 0, so index 2 is March.
        QCOMPARE(annual.value(QStringLiteral("monthlyDays")).toArray().at(2).toInt(), 5);
        QCOMPARE(annual.value(QStringLiteral("topGoal")).toObject().value(QStringLiteral("title")).toString(),
                 u"力量训练");
        QCOMPARE(s.get(me, QStringLiteral("/checkin/annual?year=2023")).json.value(QStringLiteral("checks")).toInt(),
                 0);

        const QJsonObject detail =
            s.get(me, QStringLiteral("/checkin/detail?goalId=") + goalId + QStringLiteral("&month=2024-03")).json;
        QCOMPARE(detail.value(QStringLiteral("month")).toString(), u"2024-03");
        const QJsonObject mine = detail.value(QStringLiteral("members")).toArray().at(0).toObject();
        QCOMPARE(mine.value(QStringLiteral("monthDays")).toArray().size(), 5);
        QCOMPARE(mine.value(QStringLiteral("monthRecords"))
                     .toObject()
                     .value(QStringLiteral("2024-03-13"))
                     .toObject()
                     .value(QStringLiteral("at"))
                     .toString(),
                 u"19:00");
    }

    void refusalsLeaveTheDataUnchanged_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("code");
        const auto row = [](const char* name, const char* path, QJsonObject body, const char* code) {
            QTest::addRow("%s", name) << QString::fromLatin1(path) << body << QString::fromLatin1(code);
        };
        const QString title = QStringLiteral("title");
        for (const char* path : {"/checkin/create", "/checkin/update"}) {
            // Every row in this loop runs against both paths. Cutting the nine characters of
            // "/checkin/" leaves "create" or "update" as a prefix, which keeps the row names
            // distinct.
            const QByteArray p(path);
            // The explicit QByteArray matters: where Qt builds strings lazily, a plain
            // concatenation would return an expression that refers to temporaries already gone.
            const auto name = [&p](const char* what) { return QByteArray(p.mid(9) + ": " + what); };
            row(name("blank title"), path, {{title, QStringLiteral("  ")}}, "invalid_title");
            row(name("long title"), path, {{title, QString(51, u'长')}}, "invalid_title");
            row(name("frequency"), path, {{QStringLiteral("freqType"), QStringLiteral("monthly")}}, "invalid_freq");
            row(name("weekday 0"), path, {{QStringLiteral("weekdays"), QJsonArray{0, 3}}}, "invalid_weekdays");
            row(name("weekday 8"), path, {{QStringLiteral("weekdays"), QJsonArray{8}}}, "invalid_weekdays");
            row(name("weekly without days"), path,
                {{QStringLiteral("freqType"), QStringLiteral("weekly")}, {QStringLiteral("weekdays"), QJsonArray()}},
                "invalid_weekdays");
            // A window whose end equals its start is refused just like a reversed one, so the end
            // has to lie after the start.
            row(name("empty window"), path, {{QStringLiteral("startMinute"), 540}, {QStringLiteral("endMinute"), 540}},
                "invalid_window");
            row(name("reversed window"), path,
                {{QStringLiteral("startMinute"), 600}, {QStringLiteral("endMinute"), 540}}, "invalid_window");
            row(name("minute 1440"), path, {{QStringLiteral("remindMinute"), 1440}}, "invalid_minute");
            row(name("negative minute"), path, {{QStringLiteral("startMinute"), -1}}, "invalid_minute");
            row(name("minute as text"), path, {{QStringLiteral("endMinute"), QStringLiteral("09:00")}},
                "invalid_minute");
        }
        // Elsewhere in this class 0, 120 and 240 are accepted as day starts, so a new rule for
        // this setting has to part those values from 45, 390 and -30.
        for (int minute : {45, 390, -30}) {
            row(QByteArray("day start " + QByteArray::number(minute)).constData(), "/checkin/settings",
                {{QStringLiteral("dayStartMinute"), minute}}, "invalid_day_start");
        }
        // The text "60" has to be refused for its type, not converted to a number.
        row("day start as text", "/checkin/settings", {{QStringLiteral("dayStartMinute"), QStringLiteral("60")}},
            "invalid_day_start");
        row("check: day format", "/checkin/check", {{QStringLiteral("day"), QStringLiteral("2024/03/11")}},
            "invalid_date");
        row("check: time", "/checkin/check", {{QStringLiteral("at"), QStringLiteral("yesterday")}}, "invalid_time");
        row("check: long note", "/checkin/check", {{QStringLiteral("note"), QString(101, u'字')}}, "invalid_note");
        row("join: unknown code", "/checkin/join", {{QStringLiteral("inviteCode"), QStringLiteral("ABCDEFGH")}},
            "invalid_invite_code");
    }
    void refusalsLeaveTheDataUnchanged()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, code);
        CheckinPeople s;
        const auto me = s.person(QStringLiteral("我"));
        // A day start, a weekly goal with a window and a check-in with a note give a refused
        // request something it could damage. With an empty account, the comparison at the end
        // would prove little.
        s.post(me, QStringLiteral("/checkin/settings"), QJsonObject{{QStringLiteral("dayStartMinute"), 120}});
        const QJsonObject goal = s.createGoal(me, QStringLiteral("散步"), false,
                                              {{QStringLiteral("freqType"), QStringLiteral("weekly")},
                                               {QStringLiteral("weekdays"), QJsonArray{2, 4}},
                                               {QStringLiteral("startMinute"), 420},
                                               {QStringLiteral("endMinute"), 480}});
        s.check(me, goal.value(kIdCheckinDayRules).toString(), {{QStringLiteral("note"), QStringLiteral("公园一圈")}});
        const QJsonObject before = s.get(me, QStringLiteral("/checkin/list")).json;

        if (path != u"/checkin/create") {
            body.insert(QStringLiteral("goalId"), goal.value(kIdCheckinDayRules));
        }
        if (path == u"/checkin/create") {
            // A create request needs these fields to get past the other checks, so those the row
            // leaves out are borrowed from the valid goal. The "minute 1440" row, for example,
            // gains a title, a frequency and weekdays, leaving the minute as the only fault.
            // Fields the row does set are kept, since they carry the bad value.
            for (const char* key : {"title", "freqType", "weekdays"}) {
                if (!body.contains(QLatin1String(key))) {
                    body.insert(QLatin1String(key), goal.value(QLatin1String(key)));
                }
            }
        }
        const auto refused = s.post(me, path, body);
        QCOMPARE(refused.status, code == u"invalid_invite_code" ? 404 : 400);
        QCOMPARE(refused.json.value(QStringLiteral("code")).toString(), code);
        const QString message = refused.json.value(QStringLiteral("error")).toString();
        // The message has to begin with a character above U+2000, which holds for Chinese text and
        // fails for a Latin one. Emptiness is tested first because front() must not be called on
        // an empty string.
        QVERIFY2(!message.isEmpty() && message.front().unicode() > 0x2000, qPrintable(message));

        QJsonObject after = s.get(me, QStringLiteral("/checkin/list")).json;
        // The two lists are fetched at different moments, so the server time may differ without
        // any stored data having changed.
        after.remove(QStringLiteral("serverTime"));
        QJsonObject expected = before;
        expected.remove(QStringLiteral("serverTime"));
        QCOMPARE(after, expected);
    }
};

PLINDO_TEST(TstCheckinDayRules)
#include "tst_checkin_day_rules.moc"
