/*
 * Checks which message a check-in earns and whether it is celebrated. checkinFeedbackFor tries the
 * circle's streak first, then the goal's own streak, then its total days, and falls back to all
 * done or normal when none of them is a milestone. shouldCelebrate weighs the resulting kind
 * against the chosen level, and milestonePhrase cuts the day count off a milestone text. The
 * builders set just the fields a case needs and leave the rest at their defaults.
 */
#include "checkins/checkin_feedback.h"
#include "models/checkin.h"
#include "test_registry.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

CheckinMember member(bool checked)
{
    CheckinMember m;
    m.checkedToday = checked;
    return m;
}

// Leaving totalDays out models a goal without a total, which can then earn a milestone only by a
// streak.
CheckinGoal goalWith(int streak, std::optional<int> totalDays = std::nullopt)
{
    CheckinGoal g;
    g.streak = streak;
    g.totalDays = totalDays;
    return g;
}

// A circle of three with the given circle streak, in which the third member is done or not.
CheckinGoal circleGoal(int streak, int circleStreak, bool everyoneDone)
{
    CheckinGoal g = goalWith(streak);
    g.shared = true;
    g.memberCount = 3;
    g.circleStreak = circleStreak;
    g.members = {member(true), member(true), member(everyoneDone)};
    return g;
}

} // namespace

class TstCheckinFeedback : public QObject {
    Q_OBJECT
private slots:
    void feedbackFor_data()
    {
        QTest::addColumn<CheckinGoal>("goal");
        QTest::addColumn<bool>("allDone");
        QTest::addColumn<CheckinFeedbackKind>("kind");
        QTest::addColumn<QString>("text"); // empty when none
        QTest::addColumn<int>("number");   // 0 when none
        QTest::addColumn<QString>("unit");
        QTest::addRow("circle streak with everyone done")
            << circleGoal(7, 14, true) << false << CheckinFeedbackKind::milestone << u"全员连续 14 天，习惯正在成形 💪"_s
            << 14 << u"天 · 全员连续"_s;
        // Both streaks are 7, so it is the text and the unit that show the goal's own streak was
        // used.
        QTest::addRow("circle not all done falls to own streak")
            << circleGoal(7, 7, false) << false << CheckinFeedbackKind::milestone << u"连续 7 天，坚持了一整周 ⭐"_s << 7
            << u"天 · 连续"_s;
        // A circle streak of 5 is no milestone, so the search goes on to the goal's own 3 instead
        // of ending with none.
        QTest::addRow("circle streak no milestone falls through")
            << circleGoal(3, 5, true) << false << CheckinFeedbackKind::milestone << u"连续 3 天，好的开始 🌱"_s << 3
            << u"天 · 连续"_s;
        // memberCount drops to 1 while the list keeps three finished members, so the count is what
        // rules the circle out. The own streak of 2 and the missing total then leave nothing to
        // report.
        CheckinGoal lonelyCircle = circleGoal(2, 3, true);
        lonelyCircle.memberCount = 1;
        QTest::addRow("circle of one never reaches the circle test")
            << lonelyCircle << false << CheckinFeedbackKind::normal << QString() << 0 << QString();
        QTest::addRow("streak wins over total") << goalWith(30, 30) << false << CheckinFeedbackKind::milestone
                                                << u"连续 30 天，整整一个月 🏆"_s << 30 << u"天 · 连续"_s;
        QTest::addRow("total days") << goalWith(2, 66) << false << CheckinFeedbackKind::milestone
                                    << u"坚持满 66 天，一个习惯平均要这么久才变成自动 🎉"_s << 66 << u"天 · 累计坚持"_s;
        // U+FE0F is invisible in an editor, so it is written as an escape; a text without it could
        // look the same and still compare unequal.
        QTest::addRow("total 1000 ends with the variation selector")
            << goalWith(2, 1000) << false << CheckinFeedbackKind::milestone
            << u"坚持满 1000 天！千日之功 🏔\uFE0F"_s << 1000 << u"天 · 累计坚持"_s;
        QTest::addRow("no total, all done")
            << goalWith(2) << true << CheckinFeedbackKind::allDone << QString() << 0 << QString();
        // 4 and 11 lie one past the milestones 3 and 10: the exact day counts, not having passed
        // it.
        QTest::addRow("nothing") << goalWith(4, 11) << false << CheckinFeedbackKind::normal << QString() << 0
                                 << QString();
    }
    void feedbackFor()
    {
        QFETCH(CheckinGoal, goal);
        QFETCH(bool, allDone);
        QFETCH(CheckinFeedbackKind, kind);
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QString, unit);
        const CheckinFeedback feedback = checkinFeedbackFor(goal, allDone, 4);
        QCOMPARE(feedback.kind(), kind);
        // An absent optional reads as the table's empty text or 0.
        QCOMPARE(feedback.text().value_or(QString()), text);
        QCOMPARE(feedback.number().value_or(0), number);
        QCOMPARE(feedback.unitLabel().value_or(QString()), unit);
        QCOMPARE(feedback.allDoneToday(), allDone);
        // The 4 passed in above is reported back for each kind but normal, which gives 0.
        QCOMPARE(feedback.doneToday(), kind == CheckinFeedbackKind::normal ? 0 : 4);
    }

    void milestoneOnTheLastGoalCarriesTheDay()
    {
        // The milestone decides the kind even when the day is complete, so milestonesOnly
        // celebrates it; allDoneToday and the count still record the finished day.
        const CheckinFeedback feedback = checkinFeedbackFor(goalWith(21), true, 3);
        QCOMPARE(feedback.kind(), CheckinFeedbackKind::milestone);
        QVERIFY(feedback.allDoneToday());
        QCOMPARE(feedback.doneToday(), 3);
        QVERIFY(shouldCelebrate(feedback, CheckinCelebrationLevel::milestonesOnly));
    }

    void celebrationLevels()
    {
        const CheckinFeedback normal = checkinFeedbackFor(goalWith(1), false, 1);
        const CheckinFeedback milestone = checkinFeedbackFor(goalWith(7), false, 1);
        const CheckinFeedback allDone = checkinFeedbackFor(goalWith(1), true, 2);
        using L = CheckinCelebrationLevel;
        // Each kind meets each level once. full leaves out only normal, milestonesOnly lets
        // through only the milestone, and none lets nothing through. The entries point to the
        // three locals above, which outlive the table.
        const QList<std::tuple<const CheckinFeedback*, L, bool>> table = {
            {&normal, L::full, false},
            {&milestone, L::full, true},
            {&allDone, L::full, true},
            {&normal, L::milestonesOnly, false},
            {&milestone, L::milestonesOnly, true},
            {&allDone, L::milestonesOnly, false},
            {&normal, L::none, false},
            {&milestone, L::none, false},
            {&allDone, L::none, false},
        };
        for (const auto& [feedback, level, expected] : table) {
            // The loop has no row names, so the message names the kind and level that failed.
            QVERIFY2(shouldCelebrate(*feedback, level) == expected,
                     qPrintable(checkinFeedbackKindText(feedback->kind()) + u' ' + enumName(level)));
        }
        QCOMPARE(checkinFeedbackKindText(CheckinFeedbackKind::allDone), u"CheckinFeedbackKind.allDone"_s);
    }

    void milestoneTables()
    {
        int streakTexts = 0;
        int totalTexts = 0;
        // Counting over a range notices an entry added or lost from -1 to 1001, and any text given
        // for zero or a negative count. A new milestone in this range changes the totals below.
        for (int days = -1; days <= 1001; ++days) {
            streakTexts += checkinMilestoneText(days) ? 1 : 0;
            totalTexts += checkinTotalMilestoneText(days) ? 1 : 0;
        }
        QCOMPARE(streakTexts, 9);
        QCOMPARE(totalTexts, 8);
        QCOMPARE(checkinMilestoneText(365), u"连续 365 天！这就是一年的力量 🎆"_s);
        QCOMPARE(checkinTotalMilestoneText(10), u"坚持满 10 天，不是三分钟热度了 🌱"_s);
        // 7 is a streak milestone, but the table of totals does not share it.
        QVERIFY(!checkinTotalMilestoneText(7));
    }

    // The phrase is what follows the comma or exclamation mark after the day count. The whole text
    // comes back when no count stands before the first mark or when cutting would leave nothing
    // but blanks.
    void milestonePhrase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phrase");
        QTest::addRow("comma") << u"连续 7 天，坚持了一整周 ⭐"_s << u"坚持了一整周 ⭐"_s;
        QTest::addRow("exclamation") << u"坚持满 100 天！百日之功 👑"_s << u"百日之功 👑"_s;
        QTest::addRow("circle") << u"全员连续 3 天，结伴起步了 🌱"_s << u"结伴起步了 🌱"_s;
        QTest::addRow("empty") << QString() << QString();
        QTest::addRow("no count") << u"今天也很好"_s << u"今天也很好"_s;
        // The first comma has no day count before it, so the later count is not used for a cut.
        QTest::addRow("comma before the day") << u"好，连续 3 天，加油"_s << u"好，连续 3 天，加油"_s;
        QTest::addRow("nothing after the count") << u"连续 3 天， "_s << u"连续 3 天， "_s;
        QTest::addRow("latest day before the comma") << u"3 天又 4 天，好"_s << u"好"_s;
    }
    void milestonePhrase()
    {
        QFETCH(QString, text);
        QFETCH(QString, phrase);
        // The slot has the same name as the function it tests and hides it inside the class, so
        // the leading :: is needed to reach the function.
        QCOMPARE(::milestonePhrase(text), phrase);
    }
};

PLINDO_TEST(TstCheckinFeedback)
#include "tst_checkin_feedback.moc"
