/*
 * Tests the editable draft of a focus session: how it is prefilled for a new entry, loaded from a
 * stored session, turned into real start and end times, and checked against the present. The
 * recurring theme is the logical day: a draft holds a date and a clock time, and a time before the
 * configured day start belongs to the date before. That setting is global, so tests set it before
 * building a draft. Text helpers and the list of items offered as targets are covered at the end.
 */
#include "date_time_meta_type.h"
#include "fake_clock.h"
#include "focus/focus_session_draft.h"
#include "models/focus_session.h"
#include "models/item.h"
#include "test_registry.h"
#include "utils/logical_day.h"
#include "utils/time_hm.h"

#include <QTest>

namespace {

// Year and month are fixed, so tests name only day and time: (10, 14, 37) is 10 March 2025, 14:37.
DateTime atFocusSessionDraft(int day, int hour, int minute, int second = 0)
{
    return FakeClock::at(2025, 3, day, hour, minute, second);
}

// The end is derived from the start and the minutes, so the two always agree, even for 0 or 800
// minutes.
FocusSession sessionFocusSessionDraft(const DateTime& start, int minutes)
{
    FocusSessionInit init;
    init.id = QStringLiteral("s1");
    init.startedAt = start;
    init.completedAt = start.addMinutes(minutes);
    init.minutes = minutes;
    init.mode = FocusMode::stopwatch;
    init.target = FocusTarget(FocusTargetKind::item, QStringLiteral("i1"), QStringLiteral("写周报"));
    return FocusSession(init);
}

// One instant serves both time arguments of Item, and a missing completedAt leaves updatedAt as
// the only hint of when an item was done.
Item itemFocusSessionDraft(const QString& id, ItemStatus status, OptDateTime completedAt, const DateTime& updatedAt)
{
    Item out(id, id, updatedAt, updatedAt);
    out.status = status;
    out.completedAt = completedAt;
    return out;
}

} // namespace

class TstFocusSessionDraft : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every data row, so a day start of 120 minutes cannot leak into the
    // next one.
    void cleanup() { LogicalDay::setDayStartMinute(0); }

    void newDraft_data()
    {
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<int>("dayBack"); // -1: no day given
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<DateTime>("startAt");
        // A session of 25 minutes should end by now: 14:37 less 25 minutes is 14:12, rounded down
        // to five minutes gives 14:10, and the end is 14:35.
        QTest::addRow("today afternoon ends by now") << 0 << atFocusSessionDraft(10, 14, 37) << -1 << QDate(2025, 3, 10) << QTime(14, 10)
                                                     << atFocusSessionDraft(10, 14, 10);
        QTest::addRow("today given explicitly") << 0 << atFocusSessionDraft(10, 14, 37) << 0 << QDate(2025, 3, 10) << QTime(14, 10)
                                                << atFocusSessionDraft(10, 14, 10);
        // 00:10 less 25 minutes crosses midnight, so the draft's date moves back along with the
        // start.
        QTest::addRow("just after midnight") << 0 << atFocusSessionDraft(10, 0, 10) << -1 << QDate(2025, 3, 9) << QTime(23, 45)
                                             << atFocusSessionDraft(9, 23, 45);
        // For a past day the present time is of no use, so the start is a fixed 09:00.
        QTest::addRow("an earlier day at nine") << 0 << atFocusSessionDraft(10, 14, 37) << 3 << QDate(2025, 3, 7) << QTime(9, 0)
                                                << atFocusSessionDraft(7, 9, 0);
        // At 01:10 the logical day is still 9 March, though the start itself lies on calendar day
        // 10.
        QTest::addRow("after midnight before a 02:00 day start")
            << 120 << atFocusSessionDraft(10, 1, 10) << -1 << QDate(2025, 3, 9) << QTime(0, 45) << atFocusSessionDraft(10, 0, 45);
        // Now, 02:20, belongs to 10 March, but 01:55 falls before the day start. The draft's date
        // becomes the 9th while startAt stays on the 10th.
        QTest::addRow("a day start moving the start back a day")
            << 120 << atFocusSessionDraft(10, 2, 20) << -1 << QDate(2025, 3, 9) << QTime(1, 55) << atFocusSessionDraft(10, 1, 55);
    }
    void newDraft()
    {
        QFETCH(int, dayStart);
        QFETCH(DateTime, now);
        QFETCH(int, dayBack);
        QFETCH(QDate, date);
        QFETCH(QTime, start);
        QFETCH(DateTime, startAt);
        // The day start and the clock must both be in place before LogicalDay::today() is called
        // below, as it takes no arguments.
        LogicalDay::setDayStartMinute(dayStart);
        FakeClock clock(now);
        // Passing today explicitly (dayBack 0) must give the same draft as passing no day at all
        // (-1).
        const std::optional<QDate> day =
            dayBack < 0 ? std::nullopt : std::optional(LogicalDay::today().addDays(-dayBack));
        const FocusSessionDraft draft = FocusSessionDraft::forNew(day, now);
        QCOMPARE(draft.date, date);
        QCOMPARE(draft.start, start);
        QCOMPARE(draft.minutes, 25);
        QVERIFY(!draft.target);
        QCOMPARE(draft.startAt(), startAt);
        QVERIFY(draft.endAt() <= now);
        QVERIFY(!draft.inFuture(now));
    }

    // With a day start of 02:00 a start at 01:30 on 5 March lies on 6 March.
    void startBeforeTheDayStartIsOnTheNextDate()
    {
        LogicalDay::setDayStartMinute(120);
        FocusSessionDraft draft;
        draft.date = QDate(2025, 3, 5);
        draft.start = QTime(1, 30);
        // 40 minutes from 01:30 run past the 02:00 day start, yet the end is simply start plus
        // length: 02:10 on the same calendar day.
        draft.minutes = 40;
        QCOMPARE(draft.startAt(), atFocusSessionDraft(6, 1, 30));
        QCOMPARE(draft.endAt(), atFocusSessionDraft(6, 2, 10));
        // The boundary itself belongs to the new day, so 02:00 stays on the draft's own date.
        draft.start = QTime(2, 0);
        QCOMPARE(draft.startAt(), atFocusSessionDraft(5, 2, 0));
    }

    void existing_data()
    {
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<DateTime>("start");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<DateTime>("startAt");
        QTest::addColumn<int>("draftMinutes");
        // Only the seconds go; 09:12 is not rounded to five minutes as it would be in a new draft.
        QTest::addRow("seconds dropped") << 0 << atFocusSessionDraft(10, 9, 12, 40) << 25 << QDate(2025, 3, 10) << atFocusSessionDraft(10, 9, 12) << 25;
        // Stored lengths outside 1 to 720 are pulled to the nearer end: 800 becomes 720, and 0 in
        // the next row becomes 1.
        QTest::addRow("over the cap") << 0 << atFocusSessionDraft(10, 9, 0) << 800 << QDate(2025, 3, 10) << atFocusSessionDraft(10, 9, 0) << 720;
        QTest::addRow("zero minutes") << 0 << atFocusSessionDraft(10, 9, 0) << 0 << QDate(2025, 3, 10) << atFocusSessionDraft(10, 9, 0) << 1;
        QTest::addRow("night under a day start") << 120 << atFocusSessionDraft(6, 1, 30) << 30 << QDate(2025, 3, 5) << atFocusSessionDraft(6, 1, 30) << 30;
        // The same instant expressed in UTC must still give the local date and time.
        QTest::addRow("utc instant") << 0 << DateTime(atFocusSessionDraft(10, 9, 5).toQDateTime().toUTC()) << 10 << QDate(2025, 3, 10)
                                     << atFocusSessionDraft(10, 9, 5) << 10;
    }
    void existing()
    {
        QFETCH(int, dayStart);
        QFETCH(DateTime, start);
        QFETCH(int, minutes);
        QFETCH(QDate, date);
        QFETCH(DateTime, startAt);
        QFETCH(int, draftMinutes);
        LogicalDay::setDayStartMinute(dayStart);
        const FocusSessionDraft draft = FocusSessionDraft::forExisting(sessionFocusSessionDraft(start, minutes));
        QCOMPARE(draft.date, date);
        QCOMPARE(draft.startAt(), startAt);
        QCOMPARE(draft.minutes, draftMinutes);
        QCOMPARE(draft.target->title, QStringLiteral("写周报"));
    }

    void future_data()
    {
        QTest::addColumn<int>("endSecsAfterNow");
        QTest::addColumn<bool>("inFuture");
        QTest::addRow("ended before") << -60 << false;
        QTest::addRow("30 s after") << 30 << false;
        // An end up to and including one minute ahead is tolerated; from 61 seconds on the draft
        // counts as lying in the future.
        QTest::addRow("60 s after") << 60 << false;
        QTest::addRow("61 s after") << 61 << true;
        QTest::addRow("2 min after") << 120 << true;
    }
    void future()
    {
        QFETCH(int, endSecsAfterNow);
        QFETCH(bool, inFuture);
        FocusSessionDraft draft;
        draft.date = QDate(2025, 3, 10);
        draft.start = QTime(9, 0);
        draft.minutes = 30;
        // The draft ends at 09:30, so now is shifted the opposite way: for 61 it becomes 09:28:59.
        const DateTime now = atFocusSessionDraft(10, 9, 30).addSecs(-endSecsAfterNow);
        QCOMPARE(draft.inFuture(now), inFuture);
    }

    void typed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes"); // 0: unchanged
        QTest::addRow("empty") << "" << 0;
        QTest::addRow("zero") << "0" << 0;
        QTest::addRow("letters") << "ab" << 0;
        QTest::addRow("negative") << "-5" << 0;
        QTest::addRow("plain") << "45" << 45;
        QTest::addRow("beyond the cap, kept for the clamp") << "999" << 999;
    }
    void typed()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        // No value is read as 0, which matches the table's mark for input that changes nothing.
        QCOMPARE(FocusSessionDraft::typedMinutes(text).value_or(0), minutes);
        // Parsing and limiting are separate steps: typedMinutes hands back 999, and only
        // clampMinutes lowers it to 720. At the other end 3 - 5 is -2 and is raised to 1.
        QCOMPARE(FocusSessionDraft::clampMinutes(999), 720);
        QCOMPARE(FocusSessionDraft::clampMinutes(3 - 5), 1);
    }

    void texts()
    {
        QCOMPARE(focusDayText(QDate(2025, 3, 5)), QStringLiteral("3月5日 周三"));
        QCOMPARE(focusDayText(QDate(2025, 12, 14)), QStringLiteral("12月14日 周日"));
        // Seconds are cut, so 09:05:59 is still 09:05.
        QCOMPARE(formatHm(atFocusSessionDraft(10, 9, 5, 59)), QStringLiteral("09:05"));
        QCOMPARE(formatHm(atFocusSessionDraft(10, 23, 59)), QStringLiteral("23:59"));
        QCOMPARE(formatHm(DateTime(atFocusSessionDraft(10, 0, 30).toQDateTime().toUTC())), QStringLiteral("00:30"));
        QCOMPARE(focusModeName(FocusMode::stopwatch), QStringLiteral("正计时"));
        QCOMPARE(focusModeName(FocusMode::manual), QStringLiteral("补录"));
    }

    // Open items in stored order, then recent done ones newest first (updatedAt standing in for a missing
    // completion time); older done items are left out and the list stops at 80.
    void candidates()
    {
        // doneOld was updated just now but completed eight days ago, so an existing completion
        // time takes precedence. doneEdge, at exactly seven days, is already too old.
        const DateTime now = atFocusSessionDraft(10, 12, 0);
        const QList<Item> items{
            itemFocusSessionDraft(QStringLiteral("doneOld"), ItemStatus::done, now.addDays(-8), now),
            itemFocusSessionDraft(QStringLiteral("open1"), ItemStatus::todo, std::nullopt, now),
            itemFocusSessionDraft(QStringLiteral("done2days"), ItemStatus::done, now.addDays(-2), now),
            itemFocusSessionDraft(QStringLiteral("doneNoStamp"), ItemStatus::done, std::nullopt, now.addDays(-1)),
            itemFocusSessionDraft(QStringLiteral("open2"), ItemStatus::todo, std::nullopt, now),
            itemFocusSessionDraft(QStringLiteral("doneEdge"), ItemStatus::done, now.addDays(-7), now),
        };
        QStringList ids;
        for (const Item& it : focusCandidateItems(items, now))
            ids << it.id;
        QCOMPARE(ids, (QStringList{"open1", "open2", "doneNoStamp", "done2days"}));

        // 70 open and 20 done items make 90, so the limit of 80 leaves room for ten done ones.
        QList<Item> many;
        for (int i = 0; i < 70; ++i)
            many << itemFocusSessionDraft(QStringLiteral("o%1").arg(i), ItemStatus::todo, std::nullopt, now);
        // Item i was completed 20 - i minutes ago, so d19 is the newest and the input runs oldest
        // first; the function has to reverse the order.
        for (int i = 0; i < 20; ++i)
            many << itemFocusSessionDraft(QStringLiteral("d%1").arg(i), ItemStatus::done, now.addSecs(-60 * (20 - i)), now);
        const QList<Item> capped = focusCandidateItems(many, now);
        QCOMPARE(capped.size(), 80);
        // Index 70 is the first place after the open items. The ten done ones run from d19 down to
        // d10, and the oldest, d9 to d0, are dropped.
        QCOMPARE(capped.at(70).id, QStringLiteral("d19"));
        QCOMPARE(capped.last().id, QStringLiteral("d10"));
    }
};

PLINDO_TEST(TstFocusSessionDraft)
#include "tst_focus_session_draft.moc"
