/*
 * Checks the check-in goal's own rules without a service: when its time window is open, which days
 * it is due, the texts it shows, and the local changes made on checking in, undoing and a new day.
 * The local operations return a changed copy, so tests keep the goal from before and compare the
 * two. Time comes in as an argument or from a fake clock. The start of the logical day is global
 * state that the window tests change and cleanup() puts back.
 */
#include "fake_clock.h"
#include "json_test_util.h"
#include "models/checkin.h"
#include "test_registry.h"
#include "utils/logical_day.h"

namespace {

// Without a time the member may still count as checked in, a case the list of recent check-ins has
// to handle.
CheckinMember member(const QString& userId, bool checked, std::optional<QString> at = std::nullopt)
{
    CheckinMember m;
    m.userId = userId;
    m.name = userId;
    m.checkedToday = checked;
    m.checkedAt = std::move(at);
    return m;
}

// A circle of two: the user "me" (not yet checked, streak 4) and a partner who checked in at 06:40.
CheckinGoal circle()
{
    CheckinGoal g;
    g.id = QStringLiteral("g1");
    g.title = QStringLiteral("早起");
    g.shared = true;
    g.memberCount = 2;
    // Window bounds are minutes of the day: 480 is 08:00 and 540 is 09:00.
    g.startMinute = 480;
    g.endMinute = 540;
    g.streak = 4;
    g.totalDays = 20;
    g.circleStreak = 2;
    CheckinMember me = member(QStringLiteral("me"), false);
    // Equal to the goal's own streak, since this entry stands for the user. A local check raises
    // both.
    me.streak = 4;
    me.monthDays = {QStringLiteral("2025-03-06")};
    CheckinMember partner = member(QStringLiteral("p"), true, QStringLiteral("06:40"));
    partner.streak = 9;
    partner.todayNote = QStringLiteral("早");
    partner.reactionCounts = {{QStringLiteral("👍"), 1}};
    partner.myReaction = QStringLiteral("👍");
    g.members = {me, partner};
    return g;
}

// A moment in March 2025, the month used by the tests below; the 7th is a Friday.
DateTime at(int day, int hour, int minute)
{
    return FakeClock::at(2025, 3, day, hour, minute);
}

} // namespace

class TstCheckinGoalOps : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, so a day start of 240 can't leak into the
    // next row.
    void cleanup() { LogicalDay::setDayStartMinute(0); }

    void windowState_data()
    {
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<std::optional<int>>("start");
        QTest::addColumn<std::optional<int>>("end");
        QTest::addColumn<DateTime>("time");
        QTest::addColumn<CheckinWindowState>("state");
        // Typed as optionals because a row's values must match the column types exactly; a plain
        // int would be rejected when the row is built.
        const std::optional<int> s8 = 480, e9 = 540;
        QTest::addRow("at the start") << 0 << s8 << e9 << at(7, 8, 0) << CheckinWindowState::open;
        QTest::addRow("at the end") << 0 << s8 << e9 << at(7, 9, 0) << CheckinWindowState::open;
        // The window works in whole minutes and includes its last one: 09:00:59 is still minute
        // 540, and only 09:01 is past it.
        QTest::addRow("end minute, late seconds")
            << 0 << s8 << e9 << DateTime::local({2025, 3, 7}, {9, 0, 59}) << CheckinWindowState::open;
        QTest::addRow("a minute after") << 0 << s8 << e9 << at(7, 9, 1) << CheckinWindowState::passed;
        QTest::addRow("a minute before") << 0 << s8 << e9 << at(7, 7, 59) << CheckinWindowState::notYet;
        // A window needs both bounds. With either one missing there is no state to tell, whatever
        // the time.
        QTest::addRow("no start") << 0 << std::optional<int>() << e9 << at(7, 12, 0) << CheckinWindowState::none;
        QTest::addRow("no end") << 0 << s8 << std::optional<int>() << at(7, 3, 0) << CheckinWindowState::none;
        // With the day starting at 04:00, 01:30 is minute 1530 of the evening before.
        QTest::addRow("past midnight with a day start, window closed")
            << 240 << std::optional<int>(1320) << std::optional<int>(1500) << at(8, 1, 30)
            << CheckinWindowState::passed;
        // The end of 1560 is 02:00 of the next morning, so minute 1530 is still inside.
        QTest::addRow("past midnight with a day start, window open")
            << 240 << std::optional<int>(1320) << std::optional<int>(1560) << at(8, 1, 30) << CheckinWindowState::open;
        // Without a shifted day start, 01:30 is simply minute 90, which lies before the start at
        // 1320.
        QTest::addRow("past midnight without a day start")
            << 0 << std::optional<int>(1320) << std::optional<int>(1500) << at(8, 1, 30) << CheckinWindowState::notYet;
        // 03:59 still belongs to the day before, as minute 239 + 1440 = 1679, long after the end
        // at 540.
        QTest::addRow("just before the day start") << 240 << s8 << e9 << at(8, 3, 59) << CheckinWindowState::passed;
    }
    void windowState()
    {
        QFETCH(int, dayStart);
        QFETCH(std::optional<int>, start);
        QFETCH(std::optional<int>, end);
        QFETCH(DateTime, time);
        QFETCH(CheckinWindowState, state);
        LogicalDay::setDayStartMinute(dayStart);
        CheckinGoal goal;
        goal.startMinute = start;
        goal.endMinute = end;
        QCOMPARE(goal.windowState(time), state);
        // Pins the current time to the same moment, so the overload without an argument has to
        // agree with the one above.
        FakeClock clock(time);
        QCOMPARE(goal.windowState(), state);
        // Passed ranks 1 and not yet open ranks 2. An open window and a goal without one both rank
        // 0.
        const int rank = state == CheckinWindowState::passed ? 1 : (state == CheckinWindowState::notYet ? 2 : 0);
        QCOMPARE(goal.pendingRank(), rank);
    }

    void scheduledOn()
    {
        CheckinGoal goal;
        // Weekdays count as in QDate, from 1 for Monday to 7 for Sunday.
        goal.weekdays = {1};
        const QDate tuesday(2025, 3, 4);
        QVERIFY(goal.scheduledOn(tuesday)); // daily ignores weekdays
        goal.freqType = CheckinFreq::weekly;
        QVERIFY(!goal.scheduledOn(tuesday));
        // Six days after Tuesday the 4th is Monday the 10th, the one day in the list.
        QVERIFY(goal.scheduledOn(tuesday.addDays(6)));
        goal.weekdays.clear();
        // An empty list on a weekly goal means no restriction, so it is due on any day.
        QVERIFY(goal.scheduledOn(tuesday));
        goal.weekdays = {7};
        QVERIFY(goal.scheduledOn(QDate(2025, 3, 9)));
    }

    void texts_data()
    {
        QTest::addColumn<CheckinFreq>("freq");
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<QString>("text");
        QTest::addRow("daily") << CheckinFreq::daily << QList<int>{1, 2} << u"每天"_s;
        QTest::addRow("weekly without days") << CheckinFreq::weekly << QList<int>{} << u"每周"_s;
        QTest::addRow("sorted") << CheckinFreq::weekly << QList<int>{5, 1, 3} << u"周一、三、五"_s;
        QTest::addRow("sunday last") << CheckinFreq::weekly << QList<int>{7, 1} << u"周一、日"_s;
        // 0, 9 and -1 lie outside 1 to 7 and the second 2 is a repeat, so only Tuesday is left.
        QTest::addRow("out of range and repeated days dropped")
            << CheckinFreq::weekly << QList<int>{0, 2, 9, 2, -1} << u"周二"_s;
        // Once the 8 is dropped nothing remains, and the text is the one for a weekly goal without
        // days.
        QTest::addRow("only out of range") << CheckinFreq::weekly << QList<int>{8} << u"每周"_s;
    }
    void texts()
    {
        QFETCH(CheckinFreq, freq);
        QFETCH(QList<int>, weekdays);
        QFETCH(QString, text);
        CheckinGoal goal;
        goal.freqType = freq;
        goal.weekdays = weekdays;
        QCOMPARE(goal.freqText(), text);
    }

    void minuteTexts()
    {
        QCOMPARE(CheckinGoal::_minuteText(65), u"01:05"_s);
        // Hours aren't wrapped at 24, because a window may run past midnight: 1500 / 60 = 25.
        QCOMPARE(CheckinGoal::_minuteText(1500), u"25:00"_s);
        QCOMPARE(CheckinGoal::_minuteText(0), u"00:00"_s);
        CheckinGoal goal;
        QVERIFY(!goal.windowStartText() && !goal.windowText() && !goal.remindText());
        goal.startMinute = 300;
        QCOMPARE(goal.windowStartText(), u"05:00"_s);
        // A start alone has its own text, but the range stays empty until the end is set as well.
        QVERIFY(!goal.windowText());
        goal.endMinute = 540;
        goal.remindMinute = 1260;
        QCOMPARE(goal.windowText(), u"05:00 - 09:00"_s);
        QCOMPARE(goal.remindText(), u"21:00"_s);
    }

    void membersToday()
    {
        CheckinGoal goal = circle();
        QVERIFY(!goal.isOwner());
        goal.role = QStringLiteral("owner");
        QVERIFY(goal.isOwner());
        // Only the partner has checked in so far. Everybody counts as done once the user has too,
        // provided the goal is shared and has more than one member.
        QCOMPARE(goal.todayMemberDoneCount(), 1);
        QVERIFY(!goal.allMembersDoneToday());
        goal.members[0].checkedToday = true;
        QVERIFY(goal.allMembersDoneToday());
        goal.memberCount = 1; // a circle of one has no "all members"
        QVERIFY(!goal.allMembersDoneToday());
        goal.memberCount = 2;
        goal.shared = false;
        QVERIFY(!goal.allMembersDoneToday());
    }

    void recentCheckinsLatestTwo()
    {
        CheckinGoal goal;
        // Deliberately out of order. The two latest times are 21:05 and 09:30, so 07:10 falls out,
        // as do the unchecked member and the one without a time.
        goal.members = {member(u"a"_s, true, u"07:10"_s), member(u"b"_s, true, u"21:05"_s), member(u"c"_s, false),
                        member(u"d"_s, true, u"09:30"_s), member(u"e"_s, true)};
        const QList<CheckinMember> recent = goal.recentCheckins();
        QCOMPARE(recent.size(), 2);
        QCOMPARE(recent.at(0).userId, u"b"_s);
        QCOMPARE(recent.at(1).userId, u"d"_s);
        // With fewer than two timed check-ins, a checked member without a time still takes a
        // place. An unchecked one doesn't.
        goal.members = {member(u"e"_s, true), member(u"c"_s, false)};
        QCOMPARE(goal.recentCheckins().size(), 1);
    }

    void localCheckThenUncheck()
    {
        const CheckinGoal before = circle();
        const CheckinGoal checked = before.withLocalCheck(at(7, 9, 12), u"me"_s, u"起来了"_s);
        QVERIFY(checked.checkedToday);
        QCOMPARE(checked.checkedAt, u"09:12"_s);
        QVERIFY(checked.checkedLate); // the window closed at 09:00
        QCOMPARE(checked.streak, 5);
        QCOMPARE(checked.totalDays, 21);
        QCOMPARE(checked.todayNote, u"起来了"_s);
        // The circle's streak is left alone, although this check completes the circle for today.
        QCOMPARE(checked.circleStreak, 2);
        const CheckinMember& me = checked.members.at(0);
        QVERIFY(me.checkedToday && me.checkedLate);
        QCOMPARE(me.checkedAt, u"09:12"_s);
        QCOMPARE(me.streak, 5);
        QCOMPARE(me.todayNote, u"起来了"_s);
        // Only the entry with the given user id changes.
        QCOMPARE(checked.members.at(1), before.members.at(1));

        const CheckinGoal undone = checked.withLocalUncheck(u"me"_s);
        QVERIFY(!undone.checkedToday && !undone.checkedLate && !undone.checkedAt && !undone.todayNote);
        // Undoing takes back exactly what the check added to the goal: 5 to 4 for the streak and
        // 21 to 20 for the total.
        QCOMPARE(undone.streak, 4);
        QCOMPARE(undone.totalDays, 20);
        const CheckinMember& meAgain = undone.members.at(0);
        QVERIFY(!meAgain.checkedToday && !meAgain.checkedLate && !meAgain.checkedAt && !meAgain.todayNote);
        QCOMPARE(meAgain.streak, 5); // the member's streak waits for the service
        QCOMPARE(meAgain.monthDays, before.members.at(0).monthDays);
        QCOMPARE(undone.members.at(1), before.members.at(1));
    }

    void localCheckWhenAlreadyChecked()
    {
        const CheckinGoal checked = circle().withLocalCheck(at(7, 8, 30), u"me"_s, std::nullopt);
        QVERIFY(!checked.checkedLate);
        // A second check changes nothing: the time stays 08:30 and the goal doesn't become late,
        // although 09:30 is past the window.
        QCOMPARE(checked.withLocalCheck(at(7, 9, 30), u"me"_s, std::nullopt), checked);

        // A note given afterwards replaces only the note, on the goal and on the user's entry,
        // without counting the day twice.
        const CheckinGoal noted = checked.withLocalCheck(at(7, 9, 30), u"me"_s, u"补一句"_s);
        CheckinGoal expected = checked;
        expected.todayNote = u"补一句"_s;
        expected.members[0].todayNote = u"补一句"_s;
        QCOMPARE(noted, expected);
    }

    void uncheckNeverGoesBelowZero()
    {
        CheckinGoal goal;
        goal.checkedToday = true;
        const CheckinGoal undone = goal.withLocalUncheck(u"me"_s);
        QCOMPARE(undone.streak, 0);
        // A total that was never known stays unset and doesn't turn into 0.
        QVERIFY(!undone.totalDays);
        goal.totalDays = 0;
        // One less than the smallest int would overflow, which is undefined for signed numbers, so
        // the lower limit must be applied without that subtraction.
        goal.streak = std::numeric_limits<int>::min();
        QCOMPARE(goal.withLocalUncheck(u"me"_s).totalDays, 0);
        QCOMPARE(goal.withLocalUncheck(u"me"_s).streak, 0);
        goal.checkedToday = false;
        goal.streak = std::numeric_limits<int>::max();
        // At the other end the streak stays at its maximum instead of overflowing.
        QCOMPARE(goal.withLocalCheck(at(7, 8, 0), u"me"_s, std::nullopt).streak, std::numeric_limits<int>::max());
    }

    // A new day clears what belongs to today, for the goal and for each member, reactions
    // included, and keeps the streaks and totals.
    void dayRolloverClearsToday()
    {
        CheckinGoal goal = circle().withLocalCheck(at(7, 8, 30), u"me"_s, u"早"_s);
        goal.freqType = CheckinFreq::weekly;
        goal.weekdays = {1, 3};
        // The 8th is a Saturday and the goal is due on Mondays and Wednesdays. The 10th, checked
        // at the end, is a Monday.
        const CheckinGoal saturday = goal.withDayRollover(QDate(2025, 3, 8));
        QVERIFY(!saturday.scheduledToday);
        QVERIFY(!saturday.checkedToday && !saturday.checkedLate && !saturday.checkedAt && !saturday.todayNote);
        QCOMPARE(saturday.streak, goal.streak);
        QCOMPARE(saturday.totalDays, goal.totalDays);
        QCOMPARE(saturday.circleStreak, goal.circleStreak);
        for (const CheckinMember& m : saturday.members) {
            QVERIFY(!m.checkedToday && !m.checkedLate && !m.checkedAt && !m.todayNote && !m.myReaction);
            QVERIFY(m.reactionCounts.isEmpty());
        }
        QCOMPARE(saturday.members.at(1).streak, 9);
        QCOMPARE(saturday.members.at(0).monthDays, goal.members.at(0).monthDays);
        QVERIFY(goal.withDayRollover(QDate(2025, 3, 10)).scheduledToday);
    }

    void cacheRoundTripKeepsTheWholeGoal()
    {
        // Every field set away from its default; month records are never cached, so none here.
        CheckinGoal goal = circle().withLocalCheck(at(7, 9, 12), u"me"_s, u"起来了"_s);
        goal.icon = u"🌅"_s;
        // Above 2147483647, so the round trip also shows that the value isn't squeezed into a
        // signed 32-bit int.
        goal.colorValue = 0xFFFF8A65;
        goal.freqType = CheckinFreq::weekly;
        goal.weekdays = {1, 3, 5};
        goal.remindMinute = 420;
        goal.inviteCode = u"ABCD2345"_s;
        goal.status = u"archived"_s;
        goal.role = u"owner"_s;
        goal.scheduledToday = false;
        goal.updatedAt = u"2025-03-07T01:12:00Z"_s;
        goal.members[1].avatar = u"cat"_s;
        goal.members[1].avatarUrl = u"https://example.invalid/a.png"_s;
        QString error;
        const auto back = CheckinGoal::fromJson(goal.toJson(), &error);
        // Checked before the result is dereferenced, and a failure prints the reason fromJson
        // gave.
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(*back, goal);
    }

    void circleMilestones()
    {
        QCOMPARE(circleMilestoneText(180), u"全员连续 180 天，半年不间断 🌟"_s);
        QCOMPARE(circleMilestoneText(3), u"全员连续 3 天，结伴起步了 🌱"_s);
        QCOMPARE(circleMilestoneText(365), u"全员连续 365 天！这就是伙伴的力量 🎆"_s);
        int texts = 0;
        // Sweeps past the last milestone at 365 and counts the days that have a text, so one added
        // or lost by mistake changes the total of nine.
        for (int days = -1; days <= 400; ++days)
            texts += circleMilestoneText(days) ? 1 : 0;
        QCOMPARE(texts, 9);
        QVERIFY(!circleMilestoneText(4));
    }
};

PLINDO_TEST(TstCheckinGoalOps)
#include "tst_checkin_goal_ops.moc"
