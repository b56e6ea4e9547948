/*
 * Compares the tab's text functions with fixed sentences, without a window or a service. The
 * helpers member, circle and days build goals with a few fields set, and the tests pass them
 * straight to the functions. Results made of spans are flattened by checkinSpansText first, so
 * that wording and separators are compared in one string. Only the sorting into sections is run
 * under a fixed clock.
 */
#include "checkins/tab/checkin_tab_texts.h"
#include "fake_clock.h"
#include "test_registry.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using ReactionCounts = QMap<QString, int>;

// The id doubles as the name, so the expected texts can speak of "p0" or "p9".
CheckinMember member(const QString& id, bool checked)
{
    CheckinMember m;
    m.userId = id;
    m.name = id;
    m.checkedToday = checked;
    return m;
}

// A circle due today: the user's own state first, then the partners'.
CheckinGoal circle(bool meChecked, QList<bool> partners, bool due = true)
{
    // The user is members[0] and partner i is members[i + 1] with the id "p<i>". So circle(false,
    // {true, false}) holds me, p0 and p1, and only p0 has checked in.
    CheckinGoal goal;
    goal.id = u"c"_s;
    goal.shared = true;
    goal.scheduledToday = due;
    goal.checkedToday = meChecked;
    goal.members.append(member(u"me"_s, meChecked));
    for (int i = 0; i < partners.size(); ++i)
        goal.members.append(member(u"p%1"_s.arg(i), partners[i]));
    goal.memberCount = int(goal.members.size());
    return goal;
}

// An absent total and a total of 0 are different inputs: the first makes the text fall back to the
// streak, the second leaves it empty.
CheckinGoal days(std::optional<int> total, int streak)
{
    CheckinGoal goal;
    goal.totalDays = total;
    goal.streak = streak;
    return goal;
}

} // namespace

// The tab's sentences and small texts, case by case.
class TstCheckinTabTexts : public QObject {
    Q_OBJECT
private slots:
    // The kept style adds the streak from 3 days on, the both style from 1, and the streak style
    // ignores the total. A total of 0 gives no text even beside a streak of 5.
    void keptDays_data()
    {
        QTest::addColumn<std::optional<int>>("total");
        QTest::addColumn<int>("streak");
        QTest::addColumn<CheckinDaysStyle>("style");
        QTest::addColumn<QString>("text");
        QTest::addRow("kept, short streak left out") << std::optional<int>(12) << 2 << CheckinDaysStyle::kept << u"坚持 12 天"_s;
        QTest::addRow("kept, streak from 3") << std::optional<int>(12) << 3 << CheckinDaysStyle::kept << u"坚持 12 天 · 连续 3 天"_s;
        QTest::addRow("both, streak from 1") << std::optional<int>(12) << 1 << CheckinDaysStyle::both << u"坚持 12 天 · 连续 1 天"_s;
        QTest::addRow("kept, no days yet") << std::optional<int>(0) << 5 << CheckinDaysStyle::kept << QString();
        QTest::addRow("streak style") << std::optional<int>(12) << 5 << CheckinDaysStyle::streak << u"连续 5 天"_s;
        QTest::addRow("no total: the streak") << std::optional<int>() << 4 << CheckinDaysStyle::kept << u"连续 4 天"_s;
        QTest::addRow("no total, no streak") << std::optional<int>() << 0 << CheckinDaysStyle::both << QString();
    }
    void keptDays()
    {
        QFETCH(std::optional<int>, total);
        QFETCH(int, streak);
        QFETCH(CheckinDaysStyle, style);
        QFETCH(QString, text);
        // In "坚持 12 天" span 0 is the leading words and span 1 the count, which has to be carried
        // as a number and not as plain text.
        const CheckinSpans spans = checkinKeptDaysSpans(days(total, streak), style);
        QCOMPARE(checkinSpansText(spans), text);
        // The leading count is the rolling number.
        if (!text.isEmpty())
            QVERIFY(spans.at(1).number.has_value());
    }

    // In a circle's subtitle the kept style leaves out the user's own streak even at 5, where
    // keptDays would show it from 3. The both style brings it back, and a circle streak of 0 drops
    // its whole group together with the dot.
    void circleOwnDaysWithoutShortStreak()
    {
        CheckinGoal goal = days(12, 5);
        goal.memberCount = 3;
        goal.circleStreak = 4;
        QCOMPARE(checkinSpansText(checkinCircleSubtitle(goal, CheckinDaysStyle::kept)), u"3 人 · 全员连续 4 天 · 我坚持 12 天"_s);
        goal.circleStreak = 0;
        QCOMPARE(checkinSpansText(checkinCircleSubtitle(goal, CheckinDaysStyle::both)),
                 u"3 人 · 我坚持 12 天 · 我连续 5 天"_s);
    }

    void joinWithDotsSkipsEmptyGroups()
    {
        // Of four groups two are empty, so one dot remains. The last span has no text of its own,
        // only the number 3, which must still show up in the flattened text.
        const QList<CheckinSpans> groups{{}, {CheckinSpan{u"每天"_s}}, {}, {CheckinSpan{u"坚持 "_s}, CheckinSpan{{}, true, 3}}};
        QCOMPARE(checkinSpansText(checkinJoinWithDots(groups)), u"每天 · 坚持 3"_s);
        QVERIFY(checkinJoinWithDots({{}, {}}).isEmpty());
    }

    // The totals are passed apart from the list of circles, so a row may count goals that the list
    // does not hold: "alone" has an empty list and still reads 1/3.
    void heroText_data()
    {
        QTest::addColumn<QList<CheckinGoal>>("goals");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("text");
        QTest::addRow("nothing due") << QList<CheckinGoal>{} << 0 << 0 << u"今天还没有应打卡目标"_s;
        QTest::addRow("alone") << QList<CheckinGoal>{} << 3 << 1 << u"今日 1/3 个目标"_s;
        QTest::addRow("all done, partners done") << QList<CheckinGoal>{circle(true, {true})} << 1 << 1
                                                 << u"今日 1 个目标全部完成 🎉"_s;
        // Two of the three partners are unchecked, hence the 2 in the addition.
        QTest::addRow("all done, partners missing")
            << QList<CheckinGoal>{circle(true, {false, false, true})} << 1 << 1
            << u"今日 1 个目标全部完成 🎉 · 还有 2 位伙伴没打卡"_s;
        // Partners are summed over both circles, 2 + 1 = 3. With nobody but the user missing, the
        // sentence changes to say so.
        QTest::addRow("only me left") << QList<CheckinGoal>{circle(false, {true, true}), circle(false, {true})} << 2 << 0
                                      << u"3 位伙伴已打卡，就差你了"_s;
        QTest::addRow("some partners open") << QList<CheckinGoal>{circle(false, {true, false, false})} << 2 << 1
                                            << u"1 位伙伴已打卡，还有 2 位没打"_s;
        // A goal already checked by the user counts only for the missing partners.
        QTest::addRow("my checked circle waits on nobody")
            << QList<CheckinGoal>{circle(true, {true, false})} << 2 << 1 << u"今日 1/2 个目标"_s;
        // The first circle has no partners and the second is not due, so neither adds to the
        // partner counts and the plain 0/2 remains.
        QTest::addRow("circle of one and a circle not due")
            << QList<CheckinGoal>{circle(false, {}), circle(false, {true}, false)} << 2 << 0 << u"今日 0/2 个目标"_s;
    }
    void heroText()
    {
        QFETCH(QList<CheckinGoal>, goals);
        QFETCH(int, total);
        QFETCH(int, done);
        QFETCH(QString, text);
        // The id tells the function which member is the user, so that the user is not counted
        // among the partners.
        QCOMPARE(checkinHeroText(goals, total, done, u"me"_s), text);
    }

    void sectionsLinger()
    {
        // Noon lies between the two windows below: c ended at 9 and b begins at 13.
        FakeClock clock(FakeClock::at(2025, 3, 12, 12, 0));
        CheckinGoal a;
        a.id = u"a"_s;
        a.checkedToday = true;
        CheckinGoal b;
        b.id = u"b"_s;
        b.startMinute = 13 * 60;
        b.endMinute = 14 * 60;
        CheckinGoal c;
        c.id = u"c"_s;
        c.startMinute = 8 * 60;
        c.endMinute = 9 * 60;
        CheckinGoal d;
        // Checked and not scheduled at once: not being due wins, so d never lands among the done
        // goals.
        d.id = u"d"_s;
        d.scheduledToday = false;
        d.checkedToday = true;
        const QList<CheckinGoal> goals{a, b, c, d};
        auto ids = [](const QList<CheckinGoal>& list) {
            QStringList out;
            for (const CheckinGoal& g : list)
                out << g.id;
            return out;
        };
        CheckinTabSections sections = checkinTabSections(goals, {});
        // The order is by rank and not by input: c, whose window has passed, comes before b, whose
        // window is still ahead.
        QCOMPARE(ids(sections.pending), (QStringList{u"c"_s, u"b"_s}));
        QCOMPARE(ids(sections.done), QStringList{u"a"_s});
        QCOMPARE(ids(sections.notDue), QStringList{u"d"_s});
        // A lingering checked goal stays pending (ranked open), a not-due one never is.
        sections = checkinTabSections(goals, {u"a"_s, u"d"_s});
        // Without a window a ranks as open, which puts it before the passed c and the coming b.
        QCOMPARE(ids(sections.pending), (QStringList{u"a"_s, u"c"_s, u"b"_s}));
        QVERIFY(sections.done.isEmpty());
        QCOMPARE(ids(sections.notDue), QStringList{u"d"_s});
    }

    // Follows one circle from partly checked to not due, then a second one that is complete.
    // Fields are changed between the comparisons, so the order of the statements matters.
    void circleTexts()
    {
        CheckinGoal goal = circle(false, {true, false});
        goal.members[1].checkedAt = u"07:05"_s;
        goal.members[1].todayNote = u"跑完五公里"_s;
        // A member without a name is shown as "友" in the tooltips and by checkinMemberName.
        goal.members[2].name = QString();
        // The user counts as a member here: p0 alone has checked in, out of three.
        QCOMPARE(checkinCircleCount(goal), std::optional<QString>(u"已打 1/3"_s));
        // The user's own tooltip has no invitation to tap. A checked partner's offers
        // encouragement, an unchecked one's a nudge.
        QCOMPARE(checkinMemberTooltip(goal, goal.members[0], u"me"_s), u"我 · 还没打卡"_s);
        QCOMPARE(checkinMemberTooltip(goal, goal.members[1], u"me"_s), u"p0 · 07:05 已打卡，点头像送鼓励"_s);
        QCOMPARE(checkinMemberTooltip(goal, goal.members[2], u"me"_s), u"友 · 今日未打卡，点头像催一下"_s);
        QCOMPARE(checkinMemberName(goal.members[2]), u"友"_s);
        QCOMPARE(checkinRecentLine(goal.members[1]), u"07:05 p0 · 跑完五公里"_s);
        CheckinMember late = member(u"p9"_s, true);
        late.checkedLate = true;
        // With no time and no note, the line starts at the name and the late mark takes the place
        // of the note.
        QCOMPARE(checkinRecentLine(late), u"p9 · 补打"_s);
        // On a day that is not due the count disappears and the tooltip no longer offers a nudge.
        goal.scheduledToday = false;
        QVERIFY(!checkinCircleCount(goal));
        QCOMPARE(checkinMemberTooltip(goal, goal.members[2], u"me"_s), u"友 · 今日未打卡"_s);

        CheckinGoal all = circle(true, {true});
        all.checkedLate = true;
        QCOMPARE(checkinCircleCount(all), std::optional<QString>(u"全员到齐"_s));
        QCOMPARE(checkinCheckedLabel(all), u"今日补打 · 撤销"_s);
        // The late mark is cleared so that the label can show the time instead.
        all.checkedLate = false;
        all.checkedAt = u"06:40"_s;
        QCOMPARE(checkinCheckedLabel(all), u"今日已打卡 06:40 · 撤销"_s);

        // Both members get reactions, so the line proves that it reads only the entry of the id
        // asked for: the partner's 4 must not appear. An id that is not in the circle gives an
        // empty line.
        all.members[0].reactionCounts = {{u"👍"_s, 2}, {u"🔥"_s, 1}};
        all.members[1].reactionCounts = {{u"💪"_s, 4}};
        QCOMPARE(checkinReceivedLine(all, u"me"_s), u"今天收到 👍2 🔥1"_s);
        QCOMPARE(checkinReceivedLine(all, u"nobody"_s), QString());
        // The stored map keeps its keys in code-unit order; the line does not.
        all.members[0].reactionCounts = {{u"❤️"_s, 1}, {u"👍"_s, 1}, {u"🔥"_s, 3}};
        QCOMPARE(checkinReceivedLine(all, u"me"_s), u"今天收到 🔥3 👍1 ❤️1"_s);
    }

    // Larger counts come first, ties follow the sheet's order, and emoji the sheet does not have
    // come last among equals.
    void reactionsOrder_data()
    {
        QTest::addColumn<ReactionCounts>("counts");
        QTest::addColumn<QString>("text");
        QTest::addRow("none") << ReactionCounts{} << QString();
        QTest::addRow("most given first") << ReactionCounts{{u"👍"_s, 1}, {u"🔥"_s, 3}, {u"💪"_s, 2}}
                                          << u"🔥3 💪2 👍1"_s;
        QTest::addRow("ties in the sheet's order")
            << ReactionCounts{{u"🌟"_s, 2}, {u"❤️"_s, 2}, {u"👏"_s, 2}, {u"👍"_s, 2}} << u"👍2 ❤️2 👏2 🌟2"_s;
        // The map holds the bare heart, U+2764, before the thumb, which starts with a surrogate at
        // 0xD83D. The tie must turn them round, and the heart is printed as stored, without a
        // selector added.
        QTest::addRow("heart without its selector") << ReactionCounts{{u"❤"_s, 1}, {u"👍"_s, 1}}
                                                    << u"👍1 ❤1"_s;
        // The two emoji at the end keep the map's order: U+2728 sorts before the surrogate that
        // begins the other.
        QTest::addRow("other emoji after the sheet's")
            << ReactionCounts{{u"✨"_s, 1}, {u"🎉"_s, 1}, {u"🌟"_s, 1}} << u"🌟1 ✨1 🎉1"_s;
        QTest::addRow("a larger count beats the sheet's order") << ReactionCounts{{u"🎉"_s, 5}, {u"👍"_s, 1}}
                                                                 << u"🎉5 👍1"_s;
    }
    void reactionsOrder()
    {
        // The alias is needed here because the comma in QMap<QString, int> would split the macro's
        // argument in two.
        QFETCH(ReactionCounts, counts);
        QFETCH(QString, text);
        QCOMPARE(checkinReactionsText(counts), text);
    }
};

PLINDO_TEST(TstCheckinTabTexts)
#include "tst_checkin_tab_texts.moc"
