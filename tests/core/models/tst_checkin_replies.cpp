/*
 * Exercises the readers for check-in replies: the goal list with its nudges, day entries, the
 * calendar, goal details, statistics and the annual summary. Most tests parse one JSON text and
 * compare fields, showing which odd input is tolerated (skipped, truncated or replaced by a
 * default) and which is refused. Derived answers such as month totals, scheduled days and the most
 * active month are checked with small worked data. The refusals share one table, where each row
 * names a reader and readerNamed() turns that name into a function with a common signature.
 */
#include "json_test_util.h"
#include "models/checkin_reply.h"
#include "models/checkin_stats.h"
#include "test_registry.h"

#include <functional>

namespace {

// Reads the text with the reader that the row names; true when it reads.
using Reader = std::function<bool(const QJsonObject&, QString*)>;

// Hides the record type behind a plain yes or no, so one table can drive readers with different
// results. Record needs a static fromJson that takes the object and an error pointer and returns
// an optional.
template <typename Record> Reader readerOf()
{
    return [](const QJsonObject& json, QString* error) { return Record::fromJson(json, error).has_value(); };
}

// Maps the reader column of wrongTypesFail_data() to a function. A name that matches no branch
// ends at the annual reader, so a row for a new record needs its own branch here first.
Reader readerNamed(const QString& name)
{
    if (name == u"list")
        return readerOf<CheckinListSnapshot>();
    if (name == u"nudge")
        return readerOf<CheckinNudge>();
    if (name == u"entry")
        return readerOf<CheckinDayEntry>();
    if (name == u"calendar")
        return readerOf<CheckinCalendar>();
    if (name == u"detail")
        return readerOf<CheckinDetail>();
    if (name == u"stats")
        return readerOf<CheckinStats>();
    if (name == u"goalStats")
        return readerOf<CheckinGoalStats>();
    return readerOf<CheckinAnnual>();
}

} // namespace

class TstCheckinReplies : public QObject {
    Q_OBJECT
private slots:
    void listSnapshot()
    {
        QString error;
        // The number 5 among the goals and the "x" among the nudges are there to be skipped, which
        // leaves two of each.
        const auto snapshot = CheckinListSnapshot::fromJson(jsonObject(uR"({
            "goals": [{"id": "g1", "title": "读书"}, 5, {"id": "g2", "streak": 3.9}],
            "pendingNudges": [{"id": 41.7, "goalTitle": "读书", "fromName": "小林", "goalId": "g1",
                               "fromUserId": "u2", "createdAt": "2025-03-07T08:00:00Z"},
                              {"goalTitle": "早起", "fromName": null}, "x"],
            "serverDay": "2025-03-07", "dayStartMinute": 240, "dayStartSetting": 240.5})"_s),
                                                            &error);
        QVERIFY2(snapshot, qPrintable(error));
        QCOMPARE(snapshot->goals.size(), 2);
        // Fractions are cut off, so 3.9 gives 3 here and the nudge id 41.7 gives 41 below.
        QCOMPARE(snapshot->goals.at(1).streak, 3);
        QCOMPARE(snapshot->pendingNudges.size(), 2);
        QCOMPARE(snapshot->pendingNudges.at(0).id, 41);
        QCOMPARE(snapshot->pendingNudges.at(0).fromName, u"小林"_s);
        // A nudge without an id is kept with id 0, and its null sender name gets the same default
        // text as a member without a name.
        QCOMPARE(snapshot->pendingNudges.at(1).id, 0);
        QCOMPARE(snapshot->pendingNudges.at(1).fromName, u"伙伴"_s);
        QCOMPARE(snapshot->serverDay, u"2025-03-07"_s);
        QCOMPARE(snapshot->dayStartMinute, 240);
        QCOMPARE(snapshot->dayStartSetting, 240);

        const auto empty = CheckinListSnapshot::fromJson({});
        // An empty reply is valid. The day settings then hold no value instead of 0, so a caller
        // can tell "not sent" from a day that starts at minute 0.
        QVERIFY(empty && empty->goals.isEmpty() && empty->pendingNudges.isEmpty());
        QVERIFY(!empty->serverDay && !empty->dayStartMinute && !empty->dayStartSetting);
    }

    void dayEntry()
    {
        const auto entry = CheckinDayEntry::fromJson(jsonObject(
            uR"({"title": "早起", "icon": "🌅", "colorValue": 4294937189, "at": "06:10", "note": null, "late": true,
                 "goalId": "g1"})"_s));
        QVERIFY(entry);
        // The value does not fit a signed 32-bit integer, and the LL suffix gives the literal the
        // 64-bit type to compare with.
        QCOMPARE(entry->colorValue, 4294937189LL);
        QCOMPARE(entry->at, u"06:10"_s);
        QVERIFY(!entry->note);
        QVERIFY(entry->late);
        // Nothing is required in an entry: text falls back to empty, the colour to 0 and the icon
        // to no value.
        const auto bare = CheckinDayEntry::fromJson({});
        QVERIFY(bare && bare->title.isEmpty() && !bare->icon && bare->colorValue == 0 && !bare->late);
    }

    void calendarCountsDays()
    {
        const auto calendar = CheckinCalendar::fromJson(jsonObject(uR"({"month": "2025-03", "serverDay": "2025-03-07",
                 "days": {"2025-03-01": 2, "2025-03-02": 1.9, "2025-03-03": "3", "2025-03-04": null}})"_s));
        QVERIFY(calendar);
        QCOMPARE(calendar->days.value(u"2025-03-02"_s), 1);
        // The sum is 2 + 1 + 0 + 0: 1.9 is cut to 1, while the text "3" and the null count as 0
        // and do not fail the calendar.
        QCOMPARE(calendar->monthChecks(), 3);
        // Days are counted by entry, so the two whose count reads as 0 are still included.
        QCOMPARE(calendar->monthDays(), 4);
        // A list in place of the day map reads as an empty map, not as an error.
        const auto listed = CheckinCalendar::fromJson(jsonObject(uR"({"days": [["2025-03-01", 2]]})"_s));
        QVERIFY(listed && listed->days.isEmpty() && listed->monthChecks() == 0 && listed->monthDays() == 0);
    }

    void detailNeedsAGoal()
    {
        QString error;
        // The goal is the one part that a detail cannot do without. A missing goal and one that is
        // a list both fail, while month and members may be absent.
        QVERIFY(!CheckinDetail::fromJson(jsonObject(uR"({"month": "2025-03", "members": []})"_s), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!CheckinDetail::fromJson(jsonObject(uR"({"goal": [1]})"_s)));
        const auto bare = CheckinDetail::fromJson(jsonObject(uR"({"goal": {"id": "g1"}})"_s));
        QVERIFY(bare);
        QCOMPARE(bare->goal.id, u"g1"_s);
        QVERIFY(bare->month.isEmpty() && bare->members.isEmpty());
        // Day records are read for a detail's members, and the stray 3 in the list is skipped.
        const auto full = CheckinDetail::fromJson(jsonObject(uR"({"goal": {"id": "g1"}, "month": "2025-03",
            "members": [{"userId": "u1", "monthDays": ["2025-03-01"],
                         "monthRecords": {"2025-03-01": {"at": "07:00", "note": "早", "late": true}}}, 3]})"_s));
        QVERIFY(full);
        QCOMPARE(full->month, u"2025-03"_s);
        QCOMPARE(full->members.size(), 1);
        // The parentheses keep the commas inside the braces from being taken as separators between
        // macro arguments.
        QCOMPARE(full->members.at(0).monthRecords.value(u"2025-03-01"_s),
                 (CheckinDayRecord{u"07:00"_s, u"早"_s, true}));
    }

    void statsDefaults()
    {
        // A missing, listed or null "totals" gives the same zeros, so only an object there is
        // looked into.
        for (const QString& text : {uR"({})"_s, uR"({"totals": [1, 2]})"_s, uR"({"totals": null})"_s}) {
            const auto stats = CheckinStats::fromJson(jsonObject(text));
            QVERIFY(stats);
            QCOMPARE(stats->checks, 0);
            QCOMPARE(stats->daysWithCheck, 0);
            QVERIFY(!stats->firstDay);
            QCOMPARE(stats->activeGoals, 0);
            QVERIFY(stats->goals.isEmpty());
        }
        // The values nested under "totals" end up directly on the stats record, beside the goals.
        const auto stats = CheckinStats::fromJson(jsonObject(uR"({
            "totals": {"checks": 120.8, "daysWithCheck": 60, "firstDay": "2024-11-02", "activeGoals": 3},
            "goals": [{"id": "g1", "title": "读书", "freqType": "weekly", "weekdays": [2, 4], "currentStreak": 5,
                       "bestStreak": 12, "totalCount": 40, "monthCount": 6, "sinceDay": "2024-11-02",
                       "recentDays": ["2025-03-06", 20250305], "lateDays": "none"},
                      {"title": "跑步", "freqType": 1}, "skip"]})"_s));
        QVERIFY(stats);
        QCOMPARE(stats->checks, 120);
        QCOMPARE(stats->firstDay, u"2024-11-02"_s);
        QCOMPARE(stats->goals.size(), 2);
        const CheckinGoalStats& reading = stats->goals.at(0);
        // Weekday numbers run from Monday as 1, as in QDate::dayOfWeek(), so [2, 4] means Tuesday
        // and Thursday.
        QCOMPARE(reading.freqType, CheckinFreq::weekly);
        QCOMPARE(reading.recentDays, (QStringList{u"2025-03-06"_s, u"20250305"_s}));
        // Text in place of the late days reads as an empty list.
        QVERIFY(reading.lateDays.isEmpty());
        QVERIFY(reading.scheduledOn(QDate(2025, 3, 4)));  // Tuesday
        QVERIFY(!reading.scheduledOn(QDate(2025, 3, 5))); // Wednesday
        const CheckinGoalStats& running = stats->goals.at(1);
        // A frequency that is a number falls back to daily and does not fail the reply.
        QCOMPARE(running.freqType, CheckinFreq::daily);
        // Missing recent days stay without a value, which differs from an empty list, whereas
        // missing late days simply become an empty list.
        QVERIFY(!running.recentDays);
        QVERIFY(running.lateDays.isEmpty());
        // With a daily goal the same Wednesday counts as scheduled, though no weekdays were given.
        QVERIFY(running.scheduledOn(QDate(2025, 3, 5)));
    }

    void annual()
    {
        // A top goal given as text is treated as none, leaving its title and icon without a value
        // and its count at 0.
        const auto bare = CheckinAnnual::fromJson(jsonObject(uR"({"year": 2024, "topGoal": "读书"})"_s));
        QVERIFY(bare);
        QVERIFY(!bare->topGoalTitle && !bare->topGoalIcon);
        QCOMPARE(bare->topGoalCount, 0);
        QVERIFY(bare->monthlyDays.isEmpty());
        QVERIFY(!bare->mostActiveMonth());
        const auto year = CheckinAnnual::fromJson(jsonObject(uR"({"checks": 300, "daysWithCheck": 200,
            "bestStreak": 40, "firstDay": "2024-01-03", "lastDay": "2024-12-30", "monthlyDays": [0, 3, "x", 5.5, 5],
            "monthlyChecks": [0, 4], "topGoal": {"title": "读书", "icon": "📖", "count": 150}})"_s));
        QVERIFY(year);
        // The unreadable "x" becomes 0 and keeps its place. Dropping it would shift the later
        // counts to the wrong months.
        QCOMPARE(year->monthlyDays, (QList<int>{0, 3, 0, 5, 5}));
        // Position 3 and position 4 both hold 5 after truncation, and the earlier one wins:
        // position 3 counted from 0 is month 4.
        QCOMPARE(year->mostActiveMonth(), 4);
        QCOMPARE(year->topGoalTitle, u"读书"_s);
        QCOMPARE(year->topGoalCount, 150);
    }

    void mostActiveMonth_data()
    {
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<int>("month"); // 0 for none
        QTest::addRow("tie goes to the earlier month") << QList<int>{0, 3, 5, 5, 0} << 3;
        QTest::addRow("all zero") << QList<int>{0, 0, 0} << 0;
        QTest::addRow("empty") << QList<int>{} << 0;
        QTest::addRow("negative counts are no activity") << QList<int>{-2, -1} << 0;
        // The 9 is the thirteenth entry and so belongs to no month, which leaves January with its
        // count of 1 as the answer.
        QTest::addRow("entries past December ignored") << QList<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9} << 1;
    }
    void mostActiveMonth()
    {
        QFETCH(QList<int>, days);
        QFETCH(int, month);
        CheckinAnnual annual;
        // The list is set directly, so negative counts and overlong lists reach the calculation
        // without passing through the JSON reader.
        annual.monthlyDays = days;
        // Months start at 1, so 0 can stand for "no month" without clashing with a real answer.
        QCOMPARE(annual.mostActiveMonth().value_or(0), month);
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("input");
        // Each input breaks a single value, so the failure can be traced to that key.
        QTest::addRow("list goals object") << "list"
                                           << R"({"goals": {"g1": {}}})";
        QTest::addRow("list goal with a wrong type") << "list"
                                                     << R"({"goals": [{"title": 3}]})";
        QTest::addRow("list nudges text") << "list"
                                          << R"({"pendingNudges": "none"})";
        QTest::addRow("list server day number") << "list"
                                                << R"({"serverDay": 20250307})";
        QTest::addRow("list day start text") << "list"
                                             << R"({"dayStartMinute": "240"})";
        QTest::addRow("nudge id text") << "nudge"
                                       << R"({"id": "41"})";
        QTest::addRow("nudge goal id number") << "nudge"
                                              << R"({"goalId": 7})";
        QTest::addRow("nudge created at number") << "nudge"
                                                 << R"({"createdAt": 1741300000})";
        QTest::addRow("entry goal id number") << "entry"
                                              << R"({"goalId": 7})";
        QTest::addRow("entry late text") << "entry"
                                         << R"({"late": "yes"})";
        QTest::addRow("calendar month number") << "calendar"
                                               << R"({"month": 202503})";
        QTest::addRow("detail goal wrong type") << "detail"
                                                << R"({"goal": {"streak": "5"}})";
        // The empty goal object is supplied so that the month is what fails here, not a missing
        // goal. The next row does the same for members.
        QTest::addRow("detail month number") << "detail"
                                             << R"({"goal": {}, "month": 3})";
        QTest::addRow("detail members object") << "detail"
                                               << R"({"goal": {}, "members": {}})";
        // An object under "totals" has its members type-checked, although a "totals" of another
        // shape is ignored.
        QTest::addRow("stats totals checks text") << "stats"
                                                  << R"({"totals": {"checks": "9"}})";
        QTest::addRow("stats goals object") << "stats"
                                            << R"({"goals": {}})";
        QTest::addRow("stats goal id number") << "stats"
                                              << R"({"goals": [{"id": 1}]})";
        // These rows read a goal's statistics directly, while the row above reaches the same
        // record through the list in the stats reply.
        QTest::addRow("goal stats weekdays text") << "goalStats"
                                                  << R"({"weekdays": ["1"]})";
        QTest::addRow("goal stats shared number") << "goalStats"
                                                  << R"({"shared": 1})";
        QTest::addRow("annual checks text") << "annual"
                                            << R"({"checks": "300"})";
        QTest::addRow("annual year text") << "annual"
                                          << R"({"year": "2024"})";
        // Likewise, a top goal that is an object must have a numeric count, even though a top goal
        // given as text is passed over.
        QTest::addRow("annual top goal count text") << "annual"
                                                    << R"({"topGoal": {"count": "3"}})";
    }
    void wrongTypesFail()
    {
        QFETCH(QString, reader);
        QFETCH(QString, input);
        QString error;
        QVERIFY(!readerNamed(reader)(jsonObject(input), &error));
        // A refusal must also fill in the error text, so a reader that returns no value silently
        // does not pass.
        QVERIFY(!error.isEmpty());
    }
};

// As the class with Q_OBJECT lives in this .cpp file, its generated .moc file has to be included
// after it.
PLINDO_TEST(TstCheckinReplies)
#include "tst_checkin_replies.moc"
