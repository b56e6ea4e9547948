/*
 * Checks the phrases that describe a moment relative to a reference day, and the day count behind
 * them. One table serves six functions: a row names the function as text, and `phrases()` picks
 * the call by that name and compares the result. The remaining slots check that a shifted logical
 * day start leaves the texts alone and that days are counted by calendar date. The row given in
 * UTC needs a local zone eight hours ahead of UTC.
 */
#include "date_time_meta_type.h"
#include "test_registry.h"
#include "utils/logical_day.h"
#include "utils/when_text.h"

#include <QTest>

namespace {

DateTime local(int y, int m, int d, int h = 0, int mi = 0)
{
    return DateTime::local(QDate(y, m, d), QTime(h, mi));
}

// The reference day of every row unless the row gives its own: Friday 7 March 2025.
const QDate kReference(2025, 3, 7);

} // namespace

class TstWhenText : public QObject {
    Q_OBJECT
private slots:
    void phrases_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<DateTime>("t");
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<QString>("expected");
        // Puts the function name in front of the row name, so that "today" or "overdue" can be
        // used again for another function and a failure still shows which one broke.
        auto row = [](const char* name, const char* function, const DateTime& t, const QString& expected,
                      QDate reference = kReference) {
            QTest::addRow("%s: %s", function, name) << QString::fromLatin1(function) << t << reference << expected;
        };

        row("today", "deadline", local(2025, 3, 7, 18, 0), "今天 18:00 截止");
        row("tomorrow", "deadline", local(2025, 3, 8, 9, 5), "明天 09:05 截止");
        row("later this year", "deadline", local(2025, 3, 12, 9, 0), "3月12日截止");
        row("next year", "deadline", local(2026, 1, 2, 9, 0), "2026年1月2日截止");
        // One day late has a word of its own and no overdue count. The count starts with older
        // dates, as in the next row, where 7 - 4 gives 3 days.
        row("yesterday", "deadline", local(2025, 3, 6, 20, 0), "昨天截止");
        row("overdue", "deadline", local(2025, 3, 4, 9, 0), "3月4日截止 · 已逾期 3 天");
        // 30 December to 7 March is 2 + 31 + 28 + 6 = 67 days. The year is printed because it
        // differs from the reference year.
        row("overdue from last year", "deadline", local(2024, 12, 30, 9, 0), "2024年12月30日截止 · 已逾期 67 天");
        row("just after midnight is today", "deadline", local(2025, 3, 7, 0, 10), "今天 00:10 截止");
        // 16:30 UTC on the 6th is 00:30 on the 7th locally, so the phrase must use the local date
        // as well as the local time.
        row("utc instant in local time", "deadline", *DateTime::parse(u"2025-03-06T16:30:00Z"), "今天 00:30 截止");

        // These rows take the same kind of moments as the deadline rows, but the time of day must
        // not appear, even for today and tomorrow.
        row("today", "dueDay", local(2025, 3, 7, 18, 0), "今天截止");
        row("tomorrow", "dueDay", local(2025, 3, 8, 9, 5), "明天截止");
        row("later this year", "dueDay", local(2025, 3, 12), "3月12日截止");
        row("next year", "dueDay", local(2026, 1, 2), "2026年1月2日截止");
        row("yesterday", "dueDay", local(2025, 3, 6), "昨天截止");
        row("overdue", "dueDay", local(2025, 3, 4), "3月4日截止 · 已逾期 3 天");

        row("today", "schedule", local(2025, 3, 7, 14, 30), "14:30");
        row("tomorrow", "schedule", local(2025, 3, 8, 14, 30), "明天 14:30");
        row("later", "schedule", local(2025, 3, 9, 14, 30), "3月9日 14:30");
        row("next year", "schedule", local(2026, 2, 1, 8, 0), "2026年2月1日 08:00");
        // A schedule in the past keeps its time only for yesterday. Older ones show the date and
        // the days gone by, such as 7 - 1 = 6.
        row("yesterday", "schedule", local(2025, 3, 6, 14, 30), "原定昨天 14:30");
        row("days ago", "schedule", local(2025, 3, 1, 9, 0), "原定 3月1日 · 已过 6 天");
        row("last year", "schedule", local(2024, 12, 31, 9, 0), "原定 2024年12月31日 · 已过 66 天");

        row("yesterday", "pastSchedule", local(2025, 3, 6, 14, 30), "原定昨天 14:30");
        row("days ago", "pastSchedule", local(2025, 3, 1, 9, 0), "原定 3月1日 · 已过 6 天");

        // The reference day and a later day give the same short text. Only earlier days are told
        // apart.
        row("today", "behind", local(2025, 3, 7, 18, 0), "已截止");
        row("tomorrow", "behind", local(2025, 3, 8), "已截止");
        row("yesterday", "behind", local(2025, 3, 6), "昨天");
        row("days ago", "behind", local(2025, 3, 4), "已过 3 天");

        // The calendar year decides, not the distance: 31 December is 299 days ahead and has no
        // year, while a date in the next year shows it.
        row("same year", "monthDay", local(2025, 12, 31, 23, 59), "12月31日");
        row("other year", "monthDay", local(2026, 3, 7), "2026年3月7日");
    }
    void phrases()
    {
        QFETCH(QString, function);
        QFETCH(DateTime, t);
        QFETCH(QDate, reference);
        QFETCH(QString, expected);
        // Stays empty if a row names a function not listed below. The comparison then fails,
        // because the expected texts in the table are not empty.
        QString actual;
        if (function == u"deadline")
            actual = deadlineText(t, reference);
        else if (function == u"dueDay")
            actual = dueDayText(t, reference);
        else if (function == u"schedule")
            actual = scheduleText(t, reference);
        else if (function == u"pastSchedule")
            actual = pastScheduleText(t, reference);
        else if (function == u"behind")
            actual = behindShort(t, reference);
        else if (function == u"monthDay")
            actual = monthDay(t, reference);
        QCOMPARE(actual, expected);
    }

    void dayStartDoesNotMoveTheDeadlineDay()
    {
        // With a 04:00 day start, 00:10 belongs to the previous logical day; the texts still use the date.
        LogicalDay::setDayStartMinute(240);
        const QString text = deadlineText(local(2025, 3, 7, 0, 10), kReference);
        const int days = daysBefore(local(2025, 3, 7, 0, 10), kReference);
        // The day start is shared state, so it is put back before the comparisons: a failing
        // QCOMPARE returns at once and would leave 04:00 set for later tests.
        LogicalDay::setDayStartMinute(0);
        QCOMPARE(text, QStringLiteral("今天 00:10 截止"));
        QCOMPARE(days, 0);
    }

    void daysBeforeCountsCalendarDates()
    {
        QCOMPARE(daysBefore(local(2025, 3, 7, 23, 59), kReference), 0);
        QCOMPARE(daysBefore(local(2025, 3, 6, 23, 59), kReference), 1);
        // Days after the reference count as negative, here from its very first minute.
        QCOMPARE(daysBefore(local(2025, 3, 8, 0, 0), kReference), -1);
        QCOMPARE(daysBefore(local(2024, 3, 7), kReference), 365);
        // 731 is 365 + 366, because the span includes 29 February 2024. The row before starts
        // after that day and gives 365.
        QCOMPARE(daysBefore(local(2023, 3, 7), kReference), 731);
        // An empty DateTime counts as zero days, and the deadline text for it is empty, so zero
        // alone does not prove that the date is today.
        QCOMPARE(daysBefore(DateTime(), kReference), 0);
        QCOMPARE(deadlineText(DateTime(), kReference), QString());
    }
};

PLINDO_TEST(TstWhenText)
#include "tst_when_text.moc"
