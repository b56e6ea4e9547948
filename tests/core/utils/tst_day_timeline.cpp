/*
 * Checks how one day's check-ins, finished items, routines and focus sessions are merged into a
 * single timeline in order of time. Small builders make the records, build hands them to
 * buildDayTimeline together with two callbacks for the state of a routine, and shown turns the
 * entries into short texts to compare. The minute at which a logical day starts is global state,
 * so it is reset around each test. Later tests cover the chip, the detail line and the summary
 * sentence.
 */
#include "date_time_meta_type.h"
#include "lookback/day_timeline.h"
#include "models/item.h"
#include "models/routine.h"
#include "test_registry.h"
#include "utils/logical_day.h"

#include <QHash>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The year is fixed at 2025, so the tests name just month, day and time.
DateTime atDayTimeline(int month, int day, int hour, int minute = 0)
{
    return DateTime::local(QDate(2025, month, day), QTime(hour, minute));
}

// The title doubles as the id, so items in one test need different titles. The default update
// time, 1 January, is far from the tested days: an item that wrongly goes by its update drops out
// of the day instead of passing by chance.
Item doneItem(const QString& title, OptDateTime completedAt, DateTime updatedAt = atDayTimeline(1, 1, 0))
{
    Item item(title, title, atDayTimeline(1, 1, 0), updatedAt);
    item.status = ItemStatus::done;
    item.completedAt = completedAt;
    return item;
}

FocusSession session(const DateTime& start, int minutes, std::optional<QString> targetTitle = std::nullopt,
                     FocusMode mode = FocusMode::pomodoro)
{
    FocusSessionInit init;
    // The id comes from the start time, so two sessions with the same start would share it.
    init.id = u"s-"_s + start.toIsoString();
    init.startedAt = start;
    // The end is derived from start and length, so the two never contradict each other; 0 minutes
    // gives an end equal to the start.
    init.completedAt = start.addMinutes(minutes);
    init.minutes = minutes;
    init.mode = mode;
    // Without a title there is no target at all, which is a different case from a target with a
    // blank title.
    if (targetTitle)
        init.target = FocusTarget(FocusTargetKind::item, u"i1"_s, *targetTitle);
    return FocusSession(init);
}

CheckinDayEntry checkin(const QString& title, std::optional<QString> clock, std::optional<QString> note = {},
                        bool late = false)
{
    CheckinDayEntry entry;
    entry.title = title;
    entry.at = std::move(clock);
    entry.note = std::move(note);
    entry.late = late;
    // A fixed icon and colour, so that a test can tell whether they reach the timeline entry
    // unchanged.
    entry.icon = u"🏃"_s;
    entry.colorValue = 0xFF2E7D32;
    return entry;
}

// Holds routines and their check-offs side by side. Whether a routine is done is told by the
// presence of its id in the map, not by the time stored there, which may be missing.
struct Routines {
    QList<Routine> list;
    QHash<QString, OptDateTime> done; // id -> check-off time (none: done without a time)

    void add(const QString& title, int hour, int minute, bool isDone, OptDateTime doneAt = std::nullopt)
    {
        list.append(Routine(title, title, RecurrenceType::daily, {}, hour, minute, atDayTimeline(1, 1, 0)));
        // A time given for a routine that is not done is dropped here, so it never reaches the
        // timeline code.
        if (isDone)
            done.insert(title, doneAt);
    }
};

DayTimeline build(QDate day, const QList<CheckinDayEntry>& checkins, const QList<FocusSession>& sessions,
                  const QList<Item>& items, const Routines& routines = {})
{
    // The day is asked for by a moment in the afternoon, which is past both day starts used here,
    // 00:00 and 02:00, and so names the same calendar day. The first callback tells whether a
    // routine is done, the second when; for one done without a time the first says yes and the
    // second gives nothing.
    return buildDayTimeline(
        DateTime::local(day, QTime(15, 0)), checkins, sessions, items, routines.list,
        [&](const Routine& r) { return routines.done.contains(r.id); },
        [&](const Routine& r) { return routines.done.value(r.id); });
}

// "kind@yyyy-MM-dd HH:mm title" per entry, in order.
QStringList shown(const DayTimeline& timeline)
{
    // Indexed by the number of the entry kind, so the order has to follow the enum. The time is
    // written as month, day, hour and minute; the date matters because entries after midnight can
    // belong to the day before.
    static const QStringList kinds{u"checkin"_s, u"item"_s, u"routine"_s, u"focus"_s};
    QStringList out;
    for (const TimelineEntry& e : timeline.entries)
        out << kinds.at(int(e.kind)) + u'@' + e.time.toQDateTime().toString(u"MM-dd HH:mm"_s) + u' ' + e.title;
    return out;
}

} // namespace

class TstDayTimeline : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init and cleanup around each data row too. Resetting on both sides keeps a day
    // start set by one test, even one that failed halfway, from moving the entries of the next.
    void init() { LogicalDay::setDayStartMinute(0); }
    void cleanup() { LogicalDay::setDayStartMinute(0); }

    // An item belongs to the logical day of its completion (or, without one, of its last update), with the
    // day starting at 02:00; trashed and open items never show.
    void itemsFallInTheirLogicalDay_data()
    {
        QTest::addColumn<OptDateTime>("completedAt");
        QTest::addColumn<DateTime>("updatedAt");
        QTest::addColumn<bool>("trashed");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("onDay"); // day of March on which it shows; 0 for neither 9 nor 10
        // With the day starting at 02:00, 01:30 on 10 March still belongs to 9 March. The update
        // time lies on 1 March, so a hit on 9 can only come from the completion.
        QTest::addRow("01:30 belongs to the evening before") << OptDateTime(atDayTimeline(3, 10, 1, 30)) << atDayTimeline(3, 1, 0) << false
                                                              << true << 9;
        QTest::addRow("02:00 exactly starts the day") << OptDateTime(atDayTimeline(3, 10, 2, 0)) << atDayTimeline(3, 1, 0) << false << true
                                                       << 10;
        QTest::addRow("one microsecond before the start")
            << DateTime::parse(u"2025-03-10T01:59:59.999999"_s) << atDayTimeline(3, 1, 0) << false << true << 9;
        QTest::addRow("no completion: placed by the update") << OptDateTime() << atDayTimeline(3, 10, 12, 0) << false << true
                                                              << 10;
        // This row and the next have a completion time in the middle of the tenth, so just the
        // trash mark or the open status can keep them out.
        QTest::addRow("in the trash") << OptDateTime(atDayTimeline(3, 10, 12, 0)) << atDayTimeline(3, 1, 0) << true << true << 0;
        QTest::addRow("still open") << OptDateTime(atDayTimeline(3, 10, 12, 0)) << atDayTimeline(3, 1, 0) << false << false << 0;
    }
    void itemsFallInTheirLogicalDay()
    {
        QFETCH(OptDateTime, completedAt);
        QFETCH(DateTime, updatedAt);
        QFETCH(bool, trashed);
        QFETCH(bool, done);
        QFETCH(int, onDay);
        // In minutes after midnight: 120 is 02:00.
        LogicalDay::setDayStartMinute(120);
        Item item = doneItem(u"写周报"_s, completedAt, updatedAt);
        if (trashed)
            item.deletedAt = atDayTimeline(3, 10, 13, 0);
        if (!done)
            item.status = ItemStatus::doing;
        item.quadrant = Quadrant::importantUrgent;
        // Both days are built for each row, so an item that showed up on two days, or on the wrong
        // one, is caught.
        for (int day : {9, 10}) {
            const DayTimeline timeline = build(QDate(2025, 3, day), {}, {}, {item});
            QCOMPARE(timeline.itemCount(), day == onDay ? 1 : 0);
            // The day of the timeline is the calendar date at midnight, although the day starts at
            // 02:00 and was asked for at 15:00.
            QCOMPARE(timeline.day, DateTime::local(QDate(2025, 3, day)));
            if (day == onDay) {
                QCOMPARE(timeline.entries.first().quadrant, std::optional(Quadrant::importantUrgent));
                // The entry stands at the completion time, or at the update time when there is
                // none, the same choice that decided its day.
                QCOMPARE(timeline.entries.first().time, completedAt.value_or(updatedAt));
            }
        }
    }

    // Check-in clock texts: only H:mm / HH:mm within a day are read; anything else leaves the check-in out.
    void checkinClockTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("expected"); // MM-dd HH:mm, empty for none
        QTest::addRow("one-digit hour") << std::optional(u"7:05"_s) << u"03-10 07:05"_s;
        QTest::addRow("two-digit hour") << std::optional(u"07:05"_s) << u"03-10 07:05"_s;
        QTest::addRow("last minute") << std::optional(u"23:59"_s) << u"03-10 23:59"_s;
        QTest::addRow("midnight") << std::optional(u"0:00"_s) << u"03-10 00:00"_s;
        QTest::addRow("24:00") << std::optional(u"24:00"_s) << QString();
        QTest::addRow("minute 60") << std::optional(u"7:60"_s) << QString();
        QTest::addRow("one-digit minute") << std::optional(u"07:5"_s) << QString();
        QTest::addRow("seconds") << std::optional(u"07:05:00"_s) << QString();
        QTest::addRow("leading space") << std::optional(u" 07:05"_s) << QString();
        QTest::addRow("trailing space") << std::optional(u"07:05 "_s) << QString();
        QTest::addRow("three-digit hour") << std::optional(u"007:05"_s) << QString();
        QTest::addRow("ISO timestamp") << std::optional(u"2025-03-10T07:05:00"_s) << QString();
        // The first digit is full-width. It counts as a digit in Unicode, so the reader has to ask
        // for ASCII digits.
        QTest::addRow("full-width digits") << std::optional(u"０7:05"_s) << QString();
        QTest::addRow("sign") << std::optional(u"-1:05"_s) << QString();
        QTest::addRow("empty") << std::optional(QString()) << QString();
        QTest::addRow("absent") << std::optional<QString>() << QString();
    }
    void checkinClockTexts()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, expected);
        const DayTimeline timeline = build(QDate(2025, 3, 10), {checkin(u"晨跑"_s, text)}, {}, {});
        // A text that cannot be read removes the check-in from the timeline; it is not placed at
        // some default time.
        QCOMPARE(timeline.checkinCount(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty())
            QCOMPARE(shown(timeline), QStringList{u"checkin@"_s + expected + u" 晨跑"_s});
    }

    // A routine stands at its check-off time when that lies inside the day, else at its planned time of day
    // on the logical day (before the day start: the next calendar date); one not checked off has no entry.
    void routinePlacement()
    {
        // The window for 10 March now runs from 02:00 that day up to 02:00 on 11 March.
        LogicalDay::setDayStartMinute(120);
        Routines routines;
        // Checked off at 09:12, inside the window, so that time wins over the planned 08:00.
        routines.add(u"喝水"_s, 8, 0, true, atDayTimeline(3, 10, 9, 12));
        routines.add(u"冥想"_s, 7, 30, true);                   // no recorded time
        // The recorded time is two days late. The routine is still shown, at its planned 21:00 on
        // 10 March.
        routines.add(u"拉伸"_s, 21, 0, true, atDayTimeline(3, 12, 21, 0)); // outside the window
        // 01:00 comes before the day start, so within this logical day it falls on 11 March and
        // closes the list.
        routines.add(u"复盘"_s, 1, 0, true);                    // before the day start
        routines.add(u"夜跑"_s, 20, 0, false, atDayTimeline(3, 10, 20, 0));
        // In the trash since 1 March, yet with a check-off at 10:00 inside the window, so nothing
        // but the deletion keeps it out.
        Routine trashed(u"旧习惯"_s, u"旧习惯"_s, RecurrenceType::daily, {}, 10, 0, atDayTimeline(1, 1, 0));
        trashed.deletedAt = atDayTimeline(3, 1, 0);
        routines.list.append(trashed);
        routines.done.insert(trashed.id, atDayTimeline(3, 10, 10, 0));

        const DayTimeline timeline = build(QDate(2025, 3, 10), {}, {}, {}, routines);
        // The expected order is that of the times shown, not that in which the routines were
        // added.
        QCOMPARE(shown(timeline), (QStringList{u"routine@03-10 07:30 冥想"_s, u"routine@03-10 09:12 喝水"_s,
                                               u"routine@03-10 21:00 拉伸"_s, u"routine@03-11 01:00 复盘"_s}));
        // The flag is true for each routine placed by its plan: here the three without a usable
        // check-off time.
        QList<bool> planned;
        for (const TimelineEntry& e : timeline.entries)
            planned << e.atPlannedTime;
        QCOMPARE(planned, (QList<bool>{true, false, true, true}));
        QCOMPARE(timeline.routineCount(), 4);
    }

    // Focus sessions stand at their end; a session of 0 minutes is left out; one that began before the day
    // and ended inside it counts; a blank target title gives no subtitle; a hand-entered session is manual.
    void focusSessionsAtTheirEnd()
    {
        // The first ends at 00:15 on 10 March and counts; the last ends at 00:15 on 11 March and
        // does not, though it began on the tenth.
        const QList<FocusSession> sessions{
            session(atDayTimeline(3, 9, 23, 50), 25, u"  写代码 "_s),
            session(atDayTimeline(3, 10, 9, 10), 0, u"空"_s),
            session(atDayTimeline(3, 10, 9, 10), 25, u"   "_s, FocusMode::manual),
            session(atDayTimeline(3, 10, 23, 50), 25),
        };
        const DayTimeline timeline = build(QDate(2025, 3, 10), {}, sessions, {});
        QCOMPARE(shown(timeline),
                 (QStringList{u"focus@03-10 00:15 专注 25 分钟"_s, u"focus@03-10 09:35 专注 25 分钟"_s}));
        const TimelineEntry& first = timeline.entries.at(0);
        // Blanks around the target title are trimmed, and a title made up of blanks becomes no
        // subtitle, not an empty one.
        QCOMPARE(first.subtitle, std::optional(u"写代码"_s));
        // The true start is kept even though it lies on the day before; just the place in the list
        // goes by the end.
        QCOMPARE(first.start, OptDateTime(atDayTimeline(3, 9, 23, 50)));
        QVERIFY(!first.manual());
        const TimelineEntry& second = timeline.entries.at(1);
        QCOMPARE(second.subtitle, std::optional<QString>());
        QVERIFY(second.manual());
        QCOMPARE(second.minutes, 25);
        // Two sessions of 25 minutes. The one that ends on the next day adds nothing to the total.
        QCOMPARE(timeline.focusMinutes(), 50);
    }

    // Same moment: check-in, item, routine, focus; the small hours after the day start close the day.
    void orderingAndSameMoment()
    {
        LogicalDay::setDayStartMinute(120);
        Routines routines;
        // Checked off at 09:35, the same minute in which the session from 09:10 ends and at which
        // a check-in and an item stand, so one entry of each kind meets there.
        routines.add(u"喝水"_s, 8, 0, true, atDayTimeline(3, 10, 9, 35));
        // Check-ins and items are passed in with the later one first, so the result cannot be
        // right merely by keeping the input order.
        const DayTimeline timeline = build(
            QDate(2025, 3, 10),
            {checkin(u"夜读"_s, u"0:30"_s, u"  "_s), checkin(u"晨跑"_s, u"09:35"_s, u" 五公里 "_s, true)},
            {session(atDayTimeline(3, 10, 9, 10), 25)},
            {doneItem(u"晚间整理"_s, atDayTimeline(3, 10, 23, 0)), doneItem(u"写周报"_s, atDayTimeline(3, 10, 9, 35))}, routines);
        // The check-in at 0:30 lies before the day start and is therefore dated 11 March, after
        // the item at 23:00.
        QCOMPARE(shown(timeline), (QStringList{u"checkin@03-10 09:35 晨跑"_s, u"item@03-10 09:35 写周报"_s,
                                               u"routine@03-10 09:35 喝水"_s, u"focus@03-10 09:35 专注 25 分钟"_s,
                                               u"item@03-10 23:00 晚间整理"_s, u"checkin@03-11 00:30 夜读"_s}));
        const TimelineEntry& run = timeline.entries.first();
        QCOMPARE(run.subtitle, std::optional(u"五公里"_s));
        QVERIFY(run.late);
        QCOMPARE(run.icon, std::optional(u"🏃"_s));
        QCOMPARE(run.colorValue, 0xFF2E7D32);
        // The note was two blanks, which leaves no subtitle after trimming.
        QCOMPARE(timeline.entries.last().subtitle, std::optional<QString>());
        QVERIFY(!timeline.entries.last().late);
    }

    // The row texts: chip by kind, lateness, quadrant and manual entry; the detail line's parts.
    void rowTexts()
    {
        Routines routines;
        // Done without a time, so it is placed at its planned 07:05 and its detail line says so.
        routines.add(u"冥想"_s, 7, 5, true);
        Item urgent = doneItem(u"a"_s, atDayTimeline(3, 10, 9, 0));
        urgent.quadrant = Quadrant::importantUrgent;
        Item later = doneItem(u"b"_s, atDayTimeline(3, 10, 9, 1));
        later.quadrant = Quadrant::notImportantNotUrgent;
        // The times fix the order of the lists below: check-in 06:30, routine 07:05, items 09:00
        // to 09:02, sessions ending 09:35 and 14:30, check-in 22:00.
        const DayTimeline timeline =
            build(QDate(2025, 3, 10), {checkin(u"晨跑"_s, u"6:30"_s, u"五公里"_s, true), checkin(u"读书"_s, u"22:00"_s)},
                  {session(atDayTimeline(3, 10, 9, 10), 25, u"写代码"_s), session(atDayTimeline(3, 10, 14, 0), 30, {}, FocusMode::manual)},
                  {urgent, later, doneItem(u"c"_s, atDayTimeline(3, 10, 9, 2))}, routines);
        QStringList chips;
        QStringList details;
        for (const TimelineEntry& e : timeline.entries) {
            chips << timelineChipLabel(e);
            details << timelineDetailLine(e);
        }
        // An item is labelled by its quadrant and has a label of its own when none is set, as with
        // c. The late check-in and the manual session get other labels than the plain ones of
        // their kind.
        QCOMPARE(chips, (QStringList{u"补打"_s, u"例行"_s, u"马上"_s, u"可删"_s, u"待分"_s, u"专注"_s, u"补录"_s,
                                     u"打卡"_s}));
        // A check-in shows its note in brackets. A session shows start to end and adds the target
        // when there is one. The items and the check-in without a note have an empty line.
        QCOMPARE(details, (QStringList{u"「五公里」"_s, u"按计划时刻排"_s, {}, {}, {}, u"09:10–09:35 · 写代码"_s,
                                       u"14:00–14:30"_s, {}}));
    }

    // Parts with a count of zero are left out together with their separator, and an empty day
    // gives an empty text. The order is items, check-ins, routines, focus; the focus part adds up
    // minutes, 30 and 20 to 50, and not sessions.
    void summary_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("checkins");
        QTest::addColumn<int>("routines");
        QTest::addColumn<QList<int>>("focus");
        QTest::addColumn<QString>("expected");
        QTest::addRow("nothing") << 0 << 0 << 0 << QList<int>{} << QString();
        QTest::addRow("one focus") << 0 << 0 << 0 << QList<int>{25} << u"专注 25 分钟"_s;
        QTest::addRow("no routine") << 3 << 2 << 0 << QList<int>{30, 20} << u"完成 3 件事 · 打卡 2 个 · 专注 50 分钟"_s;
        QTest::addRow("all four") << 1 << 1 << 2 << QList<int>{5} << u"完成 1 件事 · 打卡 1 个 · 例行 2 个 · 专注 5 分钟"_s;
        QTest::addRow("routines only") << 0 << 0 << 1 << QList<int>{} << u"例行 1 个"_s;
    }
    void summary()
    {
        QFETCH(int, items);
        QFETCH(int, checkins);
        QFETCH(int, routines);
        QFETCH(QList<int>, focus);
        QFETCH(QString, expected);
        QList<Item> itemList;
        // The loop index becomes the minute, so the items differ in both id and time.
        for (int i = 0; i < items; ++i)
            itemList << doneItem(u"事%1"_s.arg(i), atDayTimeline(3, 10, 10, i));
        QList<CheckinDayEntry> checkinList;
        // The index is put in as the last digit of the minute, so this gives readable times for up
        // to ten check-ins.
        for (int i = 0; i < checkins; ++i)
            checkinList << checkin(u"卡%1"_s.arg(i), u"8:0%1"_s.arg(i));
        Routines routineList;
        for (int i = 0; i < routines; ++i)
            routineList.add(u"例%1"_s.arg(i), 7, i, true);
        QList<FocusSession> sessions;
        // Sessions start an hour apart from 14:00. More than ten of them would pass hour 23 and no
        // longer make a valid time.
        for (int i = 0; i < focus.size(); ++i)
            sessions << session(atDayTimeline(3, 10, 14 + i, 0), focus.at(i));
        const DayTimeline timeline = build(QDate(2025, 3, 10), checkinList, sessions, itemList, routineList);
        QCOMPARE(timeline.summary(), expected);
        // The counts are checked next to the text, so a wrong sentence can be told from a wrong
        // selection of entries.
        QCOMPARE(timeline.itemCount(), items);
        QCOMPARE(timeline.checkinCount(), checkins);
        QCOMPARE(timeline.routineCount(), routines);
    }
};

PLINDO_TEST(TstDayTimeline)
#include "tst_day_timeline.moc"
