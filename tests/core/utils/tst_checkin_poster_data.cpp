/*
 * Checks the figures behind a check-in poster: the day count with its label, the month to show,
 * the marked days and the order of a circle's members. posterMonthOf takes today as an argument,
 * so its results do not depend on the real date. Malformed text leads to a fallback month or a
 * skipped day, not to an error.
 */
#include "checkins/checkin_poster_data.h"
#include "models/checkin.h"
#include "test_registry.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Test files may share a translation unit, where equal names in unnamed namespaces would clash, so
// a helper added here needs a name that no other test file uses.
CheckinGoal goalWithCheckinPosterData(int streak, std::optional<int> totalDays)
{
    CheckinGoal g;
    g.streak = streak;
    g.totalDays = totalDays;
    return g;
}

// monthDays is a count: 3 gives 2025-03-01 to 2025-03-03, padded to two digits, and 0 gives an
// empty list. Above 31 the entries would no longer be real dates.
CheckinMember memberCheckinPosterData(const QString& name, std::optional<int> streak, int monthDays)
{
    CheckinMember m;
    m.name = name;
    m.streak = streak;
    for (int d = 1; d <= monthDays; ++d)
        m.monthDays << u"2025-03-%1"_s.arg(d, 2, 10, QLatin1Char('0'));
    return m;
}

} // namespace

class TstCheckinPosterData : public QObject {
    Q_OBJECT
private slots:
    void daysOf_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("streak");
        QTest::addColumn<int>("totalDays"); // -1: absent
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("subLine"); // empty: none
        // Styles travel through the table as int and are cast back in daysOf().
        const int kept = int(CheckinDaysStyle::kept), streak = int(CheckinDaysStyle::streak),
                  both = int(CheckinDaysStyle::both);
        // Without a total the streak is shown, even for the styles that would otherwise show the
        // total.
        QTest::addRow("no total, kept") << kept << 5 << -1 << u"天连续坚持"_s << 5 << QString();
        QTest::addRow("no total, both") << both << 5 << -1 << u"天连续坚持"_s << 5 << QString();
        QTest::addRow("streak style") << streak << 5 << 40 << u"天连续坚持"_s << 5 << QString();
        // kept mentions the current streak from 3 days on, both from 1 day on; the rows stand on
        // either side of each limit.
        QTest::addRow("kept, streak 2") << kept << 2 << 40 << u"天累计坚持"_s << 40 << QString();
        QTest::addRow("kept, streak 3") << kept << 3 << 40 << u"天累计坚持"_s << 40 << u"当前连续 3 天"_s;
        QTest::addRow("both, streak 1") << both << 1 << 40 << u"天累计坚持"_s << 40 << u"当前连续 1 天"_s;
        QTest::addRow("both, streak 0") << both << 0 << 40 << u"天累计坚持"_s << 40 << QString();
        // A total of 0 is a value, unlike an absent one, so the total's label is used with the
        // number 0.
        QTest::addRow("total 0") << kept << 0 << 0 << u"天累计坚持"_s << 0 << QString();
    }
    void daysOf()
    {
        QFETCH(int, style);
        QFETCH(int, streak);
        QFETCH(int, totalDays);
        QFETCH(QString, unit);
        QFETCH(int, number);
        QFETCH(QString, subLine);
        const PosterDays days = posterDaysOf(
            goalWithCheckinPosterData(streak, totalDays < 0 ? std::nullopt : std::optional<int>(totalDays)), CheckinDaysStyle(style));
        QCOMPARE(days.unitLabel, unit);
        QCOMPARE(days.number, number);
        QCOMPARE(days.subLine.value_or(QString()), subLine);
        // value_or hides the difference between no line and an empty one, so this makes sure the
        // line is really absent where the table has none.
        QCOMPARE(days.subLine.has_value(), !subLine.isEmpty());
    }

    void monthOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("today"); // 0: no today mark
        // Today is 2025-03-10.
        QTest::addRow("this month") << u"2025-03"_s << 2025 << 3 << 31 << 10;
        QTest::addRow("another month") << u"2025-02"_s << 2025 << 2 << 28 << 0;
        QTest::addRow("same month, other year") << u"2024-03"_s << 2024 << 3 << 31 << 0;
        QTest::addRow("leap February") << u"2024-02"_s << 2024 << 2 << 29 << 0;
        QTest::addRow("empty text") << QString() << 2025 << 3 << 31 << 10;
        // Year and month fall back separately: 2024 keeps its year and takes March from today,
        // while abcd-02 keeps February and takes 2025.
        QTest::addRow("no second piece") << u"2024"_s << 2024 << 3 << 31 << 0;
        QTest::addRow("year not a number") << u"abcd-02"_s << 2025 << 2 << 28 << 0;
        QTest::addRow("month not a number") << u"2024-xx"_s << 2024 << 3 << 31 << 0;
        // The fallback lands on March 2025, the current month, so the mark on the 10th appears
        // again.
        QTest::addRow("month 13") << u"2025-13"_s << 2025 << 3 << 31 << 10;
        QTest::addRow("month 0") << u"2025-00"_s << 2025 << 3 << 31 << 10;
        QTest::addRow("year 0") << u"0000-04"_s << 2025 << 4 << 30 << 0;
        // A single digit is accepted for the month here, while posterMarkedDays refuses 2025-3-5.
        QTest::addRow("single digit month") << u"2025-4"_s << 2025 << 4 << 30 << 0;
    }
    void monthOf()
    {
        QFETCH(QString, text);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QFETCH(int, today);
        const PosterMonth shown = posterMonthOf(text, QDate(2025, 3, 10));
        QCOMPARE(shown.year, year);
        QCOMPARE(shown.month, month);
        QCOMPARE(shown.daysInMonth, days);
        QCOMPARE(shown.todayDay.value_or(0), today);
    }

    void markedDays()
    {
        // Repeats mark once; short, malformed and time-stamped entries mark nothing; the month is not compared.
        const QStringList entries{u"2025-03-07"_s, u"2025-03-07"_s,       u"2025-02-09"_s, u"2025-3-5"_s,
                                  u"2025-03-1x"_s, u"2025-03-12T08:00"_s, QString(),       u"2025-03-31"_s};
        // The extra parentheses keep the commas inside the braces from being read as macro
        // arguments.
        QCOMPARE(posterMarkedDays(entries), (QSet<int>{7, 9, 31}));
    }

    void ranking()
    {
        // Twelve members: the eight with the highest streaks, ties broken by more month days; a member
        // without a streak ranks as 0.
        QList<CheckinMember> members;
        for (int i = 0; i < 10; ++i)
            members << memberCheckinPosterData(u"m%1"_s.arg(i), i, 3);
        // tie-more-days shares the streak 5 with m5 and goes ahead with 9 month days against 3.
        // no-streak has 20 month days, but the streak is compared first, so it is cut together
        // with m0, m1 and m2.
        members << memberCheckinPosterData(u"tie-more-days"_s, 5, 9) << memberCheckinPosterData(u"no-streak"_s, std::nullopt, 20);
        const QList<CheckinMember> ranked = circlePosterRanking(members);
        QStringList names;
        for (const CheckinMember& m : ranked)
            names << m.name;
        QCOMPARE(names,
                 (QStringList{u"m9"_s, u"m8"_s, u"m7"_s, u"m6"_s, u"tie-more-days"_s, u"m5"_s, u"m4"_s, u"m3"_s}));
        // Both rank with a streak of 0, so b leads with 2 month days against 1.
        QCOMPARE(circlePosterRanking({memberCheckinPosterData(u"a"_s, std::nullopt, 1), memberCheckinPosterData(u"b"_s, 0, 2)}).first().name, u"b"_s);
        QVERIFY(circlePosterRanking({}).isEmpty());
    }
};

PLINDO_TEST(TstCheckinPosterData)
#include "tst_checkin_poster_data.moc"
