/*
 * Checks the 28-day habit strip, which gives one state per day with today last. The tests pass in
 * day keys, a due-day rule, an optional start date and a fixed today, then turn the returned
 * states into a string of letters so that a whole strip can be compared at once. The rows show
 * which state wins when several could apply, and the last test covers month, leap-year and year
 * edges.
 */
#include "checkins/habit_strip_states.h"
#include "test_registry.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One letter per day, oldest first: D done, L late, M missed, R rest, N not started, P today pending.
QString letters(const QList<HabitDayState>& states)
{
    // One letter is added per state, so the string has the length of the list, and a missing or
    // extra day fails the comparison as surely as a wrong state.
    QString out;
    for (HabitDayState s : states) {
        switch (s) {
        case HabitDayState::done:
            out += u'D';
            break;
        case HabitDayState::late:
            out += u'L';
            break;
        case HabitDayState::missed:
            out += u'M';
            break;
        case HabitDayState::rest:
            out += u'R';
            break;
        case HabitDayState::notStarted:
            out += u'N';
            break;
        case HabitDayState::todayPending:
            out += u'P';
            break;
        }
    }
    return out;
}

// Skipping empty parts matters for an empty input: it gives an empty set instead of one holding an
// empty key.
QSet<QString> keys(const QString& spaced)
{
    const QStringList list = spaced.split(u' ', Qt::SkipEmptyParts);
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

class TstHabitStripStates : public QObject {
    Q_OBJECT
private slots:
    // Today is Sunday 2 March 2025: the strip runs Monday 3 February to today, four whole weeks.
    void states_data()
    {
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("late");
        QTest::addColumn<QString>("weekdays"); // due weekdays, 1 = Monday; empty: every day
        QTest::addColumn<QString>("since");    // empty: none
        QTest::addColumn<QString>("expected");
        // 27 past days plus today make up the strip. These counts are written out, so the expected
        // strings must change if the strip length does.
        const QString m27 = QString(27, u'M');
        const QString n27 = QString(27, u'N');
        // An undone due day counts as missed only once it has passed; today is still pending.
        QTest::addRow("daily, nothing done, no start")
            << QString() << QString() << QString() << QString() << m27 + u'P';
        QTest::addRow("start today") << QString() << QString() << QString() << u"2025-03-02"_s << n27 + u'P';
        // A start in the future makes today not started as well, so there is no P at the end.
        QTest::addRow("start after today")
            << QString() << QString() << QString() << u"2025-03-05"_s << QString(28, u'N');
        // 24 February is at index 21: 21 days not started, six missed up to 1 March, then today.
        QTest::addRow("start mid-strip") << QString() << QString() << QString() << u"2025-02-24"_s
                                         << QString(21, u'N') + QString(6, u'M') + u'P';
        QTest::addRow("check-in before start and off schedule still counts")
            << u"2025-02-03 2025-02-04"_s << QString() << u"1 4"_s << u"2025-02-17"_s
            << u"DDNNNNNNNNNNNN"_s + u"MRRMRRRMRRMRRR"_s;
        // The 7th is marked late but not done, so it stays missed. The 6th is in both sets and
        // shows as late, the 5th only as done.
        QTest::addRow("late only among done days") << u"2025-02-05 2025-02-06"_s << u"2025-02-06 2025-02-07"_s
                                                   << QString() << QString() << u"MMDLM"_s + QString(22, u'M') + u'P';
        QTest::addRow("weekly Monday and Thursday, today not due")
            << QString() << QString() << u"1 4"_s << QString() << u"MRRMRRR"_s.repeated(4);
        QTest::addRow("weekly Sunday, today due")
            << QString() << QString() << u"7"_s << QString() << u"RRRRRRM"_s.repeated(3) + u"RRRRRRP"_s;
        QTest::addRow("today done") << u"2025-03-02"_s << QString() << QString() << QString() << m27 + u'D';
        QTest::addRow("today late") << u"2025-03-02"_s << u"2025-03-02"_s << QString() << QString() << m27 + u'L';
        // The keys are one day before the strip and one day after it; neither may change a state
        // or shift the others.
        QTest::addRow("outside the window ignored")
            << u"2025-02-02 2025-03-03"_s << QString() << QString() << QString() << m27 + u'P';
    }
    void states()
    {
        QFETCH(QString, done);
        QFETCH(QString, late);
        QFETCH(QString, weekdays);
        QFETCH(QString, since);
        QFETCH(QString, expected);
        QList<int> due;
        for (const QString& w : weekdays.split(u' ', Qt::SkipEmptyParts))
            due << w.toInt();
        // Qt numbers weekdays from 1 for Monday to 7 for Sunday, matching the column. An empty
        // list means due daily.
        const auto isDue = [due](QDate d) { return due.isEmpty() || due.contains(d.dayOfWeek()); };
        // An empty since column has to become nullopt, since no start date is a different case
        // from a start date with empty text.
        const auto states =
            habitStripStates(keys(done), keys(late), isDue,
                             since.isEmpty() ? std::nullopt : std::optional<QString>(since), QDate(2025, 3, 2));
        QCOMPARE(letters(states), expected);
    }

    // Every day from 3 February to 2 March once: all 28 keys land in the strip, none twice.
    void coversEachDayOnceAcrossMonthEnd()
    {
        QSet<QString> all;
        for (QDate d(2025, 2, 3); d <= QDate(2025, 3, 2); d = d.addDays(1))
            all.insert(d.toString(u"yyyy-MM-dd"_s));
        // Makes sure the loop produced exactly one strip's worth of keys; otherwise the 28 D below
        // would prove less than it seems to.
        QCOMPARE(all.size(), kHabitStripDays);
        const auto states = habitStripStates(
            all, {}, [](QDate) { return true; }, std::nullopt, QDate(2025, 3, 2));
        QCOMPARE(letters(states), QString(28, u'D'));
        // Leap year: 29 February is inside the strip ending on 1 March 2024.
        const auto leap = habitStripStates(
            {u"2024-02-29"_s, u"2024-02-03"_s}, {}, [](QDate) { return true; }, std::nullopt, QDate(2024, 3, 1));
        // The strip begins on 3 February: one done day, 25 missed from the 4th to the 28th, the
        // 29th done, then today pending, 28 in total.
        QCOMPARE(letters(leap), u"D"_s + QString(25, u'M') + u"DP"_s);
        // Across the year's end: 10 January 2025 reaches back to 14 December 2024.
        const auto yearEnd = habitStripStates(
            {u"2024-12-14"_s, u"2024-12-31"_s, u"2025-01-01"_s}, {}, [](QDate) { return true; }, std::nullopt,
            QDate(2025, 1, 10));
        // 1 + 16 + 2 + 8 + 1 = 28: 14 December done, 15 to 30 December missed, 31 December and 1
        // January done, 2 to 9 January missed, and today pending.
        QCOMPARE(letters(yearEnd), u"D"_s + QString(16, u'M') + u"DD"_s + QString(8, u'M') + u'P');
    }
};

PLINDO_TEST(TstHabitStripStates)
#include "tst_habit_strip_states.moc"
