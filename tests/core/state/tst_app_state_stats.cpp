/*
 * Checks the figures the app state derives from its items, focus sessions and life goals:
 * completions by day, week, month and year, streaks, quadrant and project counts, overdue items.
 * Each test builds its own fixture, loads it without samples, may move the clock or the minute at
 * which a logical day starts, writes records and compares the results. Most items go straight into
 * the state's list, so that a test can choose past times or a deleted mark freely. Clock and day
 * start must be in place before a figure is read, because together they decide which day a record
 * belongs to.
 */
#include "app_state_fixture.h"
#include "test_registry.h"
#include "utils/ids.h"

namespace {

// Takes the year as well, since some tests cross from 2025 into 2026. Leaving out the time gives
// midnight, which under a 04:00 day start still lies in the previous logical day.
DateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return FakeClock::at(year, month, day, hour, minute);
}

// Puts a done item straight into the state's list, as a load or a sync would.
Item& addDone(AppStateFixture& f, const QString& title, const OptDateTime& completedAt,
              const DateTime& updatedAt = DateTime())
{
    // Every item gets a fresh id, so several items with the same title stay separate records.
    Item item(newUuidV4(), title, f.clock.now(), f.clock.now());
    item.status = ItemStatus::done;
    item.completedAt = completedAt;
    // An invalid default means the caller gave no time; the item then keeps the clock's time from
    // its construction.
    if (updatedAt.isValid())
        item.updatedAt = updatedAt;
    QList<Item>& items = AppStateTestAccess::items(*f.state);
    items.append(item);
    // The reference points into the list and may dangle after the next append, so callers use it
    // before they add another item.
    return items.last();
}

// Leaves the status as the constructor sets it; tests that need a done or deleted item change the
// returned reference. The same lifetime holds as for addDone: finish with the reference before the
// next append.
Item& addOpen(AppStateFixture& f, const QString& title, Quadrant quadrant = Quadrant::unsorted,
              const OptDateTime& deadline = std::nullopt, const std::optional<QString>& parentId = std::nullopt)
{
    Item item(newUuidV4(), title, f.clock.now(), f.clock.now());
    item.quadrant = quadrant;
    item.deadline = deadline;
    item.parentId = parentId;
    QList<Item>& items = AppStateTestAccess::items(*f.state);
    items.append(item);
    return items.last();
}

// Drops the dates but keeps the order, so a whole week compares as one list and a count on the
// wrong day shows up as a shifted position.
QList<int> counts(const QList<DayCount>& days)
{
    QList<int> out;
    for (const DayCount& day : days)
        out.append(day.count);
    return out;
}

// Also checks that each record is stamped at midnight, even when the logical day starts at 04:00.
// It uses qFatal, which ends the run, because the QCOMPARE family returns without a value and
// cannot stand in a function that returns one.
QList<QDate> dates(const QList<DayCount>& days)
{
    QList<QDate> out;
    for (const DayCount& day : days) {
        if (day.day.time() != QTime(0, 0))
            qFatal("a day record that is not at midnight");
        out.append(day.day.date());
    }
    return out;
}

} // namespace

class TstAppStateStats : public QObject {
    Q_OBJECT
private slots:
    void completionsFollowTheLogicalDay()
    {
        // The day starts at 04:00; it is Tuesday 11 March 2025, 10:00.
        AppStateFixture f;
        f.loadWithoutSamples();
        LogicalDay::setDayStartMinute(240);
        f.clock.set(at(2025, 3, 11, 10));
        addDone(f, QStringLiteral("深夜"), at(2025, 3, 11, 2));     // Monday's logical day
        addDone(f, QStringLiteral("清早"), at(2025, 3, 11, 5));     // Tuesday
        addDone(f, QStringLiteral("周一凌晨"), at(2025, 3, 10, 3)); // Sunday: last week

        QCOMPARE(titlesOf(f.state->todayDoneItems()), QStringList{QStringLiteral("清早")});
        QCOMPARE(f.state->todayDoneCount(), 1);

        const QList<DayCount> last7 = f.state->last7DaysDone();
        QCOMPARE(dates(last7).first(), QDate(2025, 3, 5));
        QCOMPARE(dates(last7).last(), QDate(2025, 3, 11));
        // The entries run from 5 to 11 March. The completion at 03:00 on the 10th lands on the
        // 9th, the one at 02:00 on the 11th lands on the 10th, and only the one at 05:00 lands on
        // the 11th.
        QCOMPARE(counts(last7), (QList<int>{0, 0, 0, 0, 1, 1, 1}));

        const QList<DayCount> week = f.state->dailyDoneInWeekOf(f.clock.now());
        QCOMPARE(dates(week).first(), QDate(2025, 3, 10));
        QCOMPARE(dates(week).last(), QDate(2025, 3, 16));
        // Weeks run Monday to Sunday, so the item moved back to Sunday the 9th is missing here and
        // the count is two, not three.
        QCOMPARE(counts(week), (QList<int>{1, 1, 0, 0, 0, 0, 0}));
        QCOMPARE(f.state->doneThisWeek(), 2);
        QCOMPARE(f.state->doneInWeekOf(at(2025, 3, 9, 12)), 1);
        // Monday 03:00 still belongs to Sunday's logical day, so to the week before.
        QCOMPARE(f.state->doneInWeekOf(at(2025, 3, 10, 3)), 1);
        // 04:00 itself already opens the new logical day: one hour after the query above, the
        // answer moves from last week's single item to this week's two.
        QCOMPARE(f.state->doneInWeekOf(at(2025, 3, 10, 4)), 2);
        // Sunday, Monday and Tuesday each hold one completion once the times are mapped to logical
        // days.
        QCOMPARE(f.state->currentStreak(), 3);
        // This query works on plain instants, not logical days: the completion at 02:00 sits on
        // the start and counts, the one at 05:00 sits on the end and does not.
        QCOMPARE(f.state->doneBetween(at(2025, 3, 11, 2), at(2025, 3, 11, 5)), 1); // half-open range

        // Before 04:00 on Wednesday it is still Tuesday.
        f.clock.set(at(2025, 3, 12, 3, 59));
        QCOMPARE(f.state->todayDoneCount(), 1);
        f.clock.set(at(2025, 3, 12, 4));
        QCOMPARE(f.state->todayDoneCount(), 0);
        QCOMPARE(f.state->currentStreak(), 3); // an open today does not break it
    }

    void yearsAreCalendarYearsAcrossTheDayStart()
    {
        // 1 January 2026, 03:00, day start 04:00: the logical day is still 31 December.
        AppStateFixture f;
        f.clock.set(at(2025, 12, 20, 9));
        f.loadWithoutSamples();
        LogicalDay::setDayStartMinute(240);
        f.clock.set(at(2026, 1, 1, 3));
        addDone(f, QStringLiteral("跨年"), at(2026, 1, 1, 2));
        addDone(f, QStringLiteral("年末"), at(2025, 12, 31, 23));
        await(f.state->addFocusSession({.minutes = 50, .completedAt = at(2026, 1, 1, 0, 20)}));
        await(f.state->addFocusSession({.minutes = 25, .completedAt = at(2025, 12, 31, 22)}));
        LifeGoal goal(newUuidV4(), QStringLiteral("跑完半马"), LifeGoalCategory::health, 0xFF4DABF7, f.clock.now());
        // The last minute of the calendar year, to pin down the upper edge of 2025.
        goal.achievedAt = at(2025, 12, 31, 23, 59);
        AppStateTestAccess::lifeGoals(*f.state).append(goal);

        // Yearly figures go by the date in the timestamp and ignore the day start: 02:00 on 1
        // January counts for 2026 although the logical day is still 31 December. Daily and weekly
        // figures below put the same item on the 31st.
        QCOMPARE(f.state->doneInYear(2026), 1);
        QCOMPARE(f.state->doneInYear(2025), 1);
        QCOMPARE(f.state->todayDoneCount(), 2); // both on the logical 31 December
        QCOMPARE(f.state->focusCountInYear(2026), 1);
        QCOMPARE(f.state->focusMinutesInYear(2026), 50);
        QCOMPARE(f.state->focusMinutesInYear(2025), 25);
        QCOMPARE(f.state->todayFocusCount(), 2);
        QCOMPARE(f.state->lifeGoalsAchievedInYear(2025).size(), 1);
        QVERIFY(f.state->lifeGoalsAchievedInYear(2026).isEmpty());

        // The week of 31 December runs Monday 29 December 04:00 to Monday 5 January 04:00.
        const QList<DayCount> week = f.state->dailyDoneInWeekOf(f.clock.now());
        QCOMPARE(dates(week).first(), QDate(2025, 12, 29));
        QCOMPARE(dates(week).last(), QDate(2026, 1, 4));
        // Both completions sit at index 2, Wednesday 31 December.
        QCOMPARE(counts(week), (QList<int>{0, 0, 2, 0, 0, 0, 0}));
        // 50 + 25: the session that ended at 00:20 on 1 January shares the logical day, and so the
        // week, of the one at 22:00.
        QCOMPARE(f.state->weekFocusMinutes(), 75);
    }

    void monthCompletionSpansTheDayStartOfTheFirst()
    {
        AppStateFixture f;
        f.clock.set(at(2025, 12, 10, 9));
        f.loadWithoutSamples();
        LogicalDay::setDayStartMinute(240);
        addOpen(f, QStringLiteral("十一月底"), Quadrant::unsorted, at(2025, 12, 1, 3)); // before 1 Dec 04:00
        addOpen(f, QStringLiteral("十二月初"), Quadrant::unsorted, at(2025, 12, 1, 4));
        addOpen(f, QStringLiteral("元旦凌晨"), Quadrant::unsorted, at(2026, 1, 1, 3)); // still December
        addOpen(f, QStringLiteral("元旦"), Quadrant::unsorted, at(2026, 1, 1, 4)).status = ItemStatus::done;
        Item& done = addOpen(f, QStringLiteral("中旬"), Quadrant::unsorted, at(2025, 12, 15, 12));
        done.status = ItemStatus::done;

        // The pair is done items, then all items with a deadline in the month. December runs from
        // 1 December 04:00 up to, but not including, 1 January 04:00, which takes in three
        // deadlines, and only the one on the 15th is done.
        QCOMPARE(f.state->monthCompletionFor(at(2025, 12, 20)), (DeadlineCompletion{1, 3}));
        QCOMPARE(f.state->monthCompletionFor(at(2026, 1, 20)), (DeadlineCompletion{1, 1}));
        QCOMPARE(f.state->monthCompletionFor(at(2025, 11, 20)), (DeadlineCompletion{0, 1}));
    }

    void streak_data()
    {
        QTest::addColumn<QList<int>>("daysAgo"); // logical days with a completion, 0 = today
        QTest::addColumn<int>("streak");
        QTest::addRow("yesterday and the day before") << QList<int>{1, 2} << 2;
        QTest::addRow("today too") << QList<int>{0, 1, 2} << 3;
        // A run counts only if it reaches today or yesterday; this one stops at the day before
        // yesterday, so its four days give 0.
        QTest::addRow("a long run that ended two days ago") << QList<int>{2, 3, 4, 5} << 0;
        QTest::addRow("today only") << QList<int>{0} << 1;
        QTest::addRow("a gap yesterday") << QList<int>{0, 2, 3} << 1;
        QTest::addRow("nothing") << QList<int>{} << 0;
        // Two completions on one logical day are one day of the streak, not two.
        QTest::addRow("twice on one day") << QList<int>{1, 1} << 1;
    }
    void streak()
    {
        QFETCH(QList<int>, daysAgo);
        QFETCH(int, streak);
        AppStateFixture f;
        f.loadWithoutSamples();
        // One minute before now keeps even the entry for today in the past. A repeated number adds
        // a second item on the same day.
        for (int ago : daysAgo)
            addDone(f, QStringLiteral("完成"), f.clock.now().addDays(-ago).addSecs(-60));
        // A deleted completion today never counts.
        addDone(f, QStringLiteral("已删除"), f.clock.now().addSecs(-30)).deletedAt = f.clock.now();
        // If the deleted item counted, the row with yesterday and the day before would give 3
        // instead of 2, and the empty row 1 instead of 0.
        QCOMPARE(f.state->currentStreak(), streak);
    }

    // With no completedAt the figures fall back to updatedAt. Monday 3 March lies in the week of
    // the 5th, but not on the fixture's today, 10 March.
    void doneItemWithoutCompletionTimeCountsAtItsLastChange()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        addDone(f, QStringLiteral("旧记录"), std::nullopt, at(2025, 3, 3, 10));
        QCOMPARE(f.state->todayDoneCount(), 0);
        QCOMPARE(f.state->doneInWeekOf(at(2025, 3, 5)), 1);
        QCOMPARE(f.state->doneInYear(2025), 1);
    }

    void projectsQuadrantsAndLeafDeadlines()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // An empty state still returns all five quadrants with a zero, so a reader of the map need
        // not handle a missing key.
        QCOMPARE(f.state->activeQuadrantCounts(), (QMap<Quadrant, int>{{Quadrant::importantUrgent, 0},
                                                                       {Quadrant::importantNotUrgent, 0},
                                                                       {Quadrant::notImportantUrgent, 0},
                                                                       {Quadrant::notImportantNotUrgent, 0},
                                                                       {Quadrant::unsorted, 0}}));

        // Copies the id instead of keeping the item's reference, because the appends that follow
        // may move the list's storage.
        const QString project =
            addOpen(f, QStringLiteral("项目"), Quadrant::importantNotUrgent, at(2025, 3, 14, 18)).id;
        addOpen(f, QStringLiteral("子一"), Quadrant::importantNotUrgent, at(2025, 3, 12, 18), project).status =
            ItemStatus::done;
        addOpen(f, QStringLiteral("子二"), Quadrant::importantNotUrgent, at(2025, 3, 13, 18), project);
        // A parent whose only child is deleted is a leaf again.
        const QString lone = addOpen(f, QStringLiteral("孤"), Quadrant::importantUrgent, at(2025, 3, 11, 18)).id;
        addOpen(f, QStringLiteral("删掉的子"), Quadrant::importantUrgent, std::nullopt, lone).deletedAt = f.clock.now();
        addOpen(f, QStringLiteral("下周的"), Quadrant::notImportantUrgent, at(2025, 3, 17, 18));
        addOpen(f, QStringLiteral("已删"), Quadrant::notImportantUrgent, at(2025, 3, 12, 18)).deletedAt = f.clock.now();

        // Only the first parent counts: the other one has no child left that isn't deleted.
        QCOMPARE(f.state->activeProjectCount(), 1);
        const QMap<Quadrant, int> quadrants = f.state->activeQuadrantCounts();
        QCOMPARE(quadrants.value(Quadrant::importantNotUrgent), 1); // 子二; not the project, not the done child
        QCOMPARE(quadrants.value(Quadrant::importantUrgent), 1);
        QCOMPARE(quadrants.value(Quadrant::notImportantUrgent), 1);
        QCOMPARE(quadrants.size(), 5);
        // Parents with visible children are left out, so the project's own deadline on the 14th
        // does not count. That leaves the leaves due on the 11th, 12th and 13th, of which the 12th
        // is done. The item due on Monday the 17th belongs to the next week.
        QCOMPARE(f.state->weekCompletionFor(f.clock.now()), (DeadlineCompletion{1, 3}));
        QCOMPARE(f.state->weekCompletionFor(at(2025, 3, 17)), (DeadlineCompletion{0, 1}));
    }

    void createdOverdueAndDeletedRecords()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const Item open = f.add(QStringLiteral("新的"), {.deadline = at(2025, 3, 10, 8)});
        f.add(QStringLiteral("新的完成了"));
        await(f.state->toggleDone(f.state->items().last().id));
        Item& old = addOpen(f, QStringLiteral("上周的"), Quadrant::unsorted, at(2025, 3, 1));
        // Moves the creation into the week before while the reference is still good; the next
        // append could invalidate it.
        old.createdAt = at(2025, 3, 4);
        addOpen(f, QStringLiteral("删除的"), Quadrant::unsorted, at(2025, 3, 1)).deletedAt = f.clock.now();

        QCOMPARE(f.state->createdInWeekOf(f.clock.now()), 2);
        QCOMPARE(f.state->createdInWeekOf(at(2025, 3, 4)), 1);
        // The item due today at 08:00 and last week's item are overdue; the deleted one has a past
        // deadline too but is skipped.
        QCOMPARE(f.state->overdueCount(), 2);
        QCOMPARE(f.state->todayDoneCount(), 1);

        await(f.state->deleteItem(open.id));
        QCOMPARE(f.state->overdueCount(), 1);
        // Only the completed item is left from this week, so being done does not take an item out
        // of the created count.
        QCOMPARE(f.state->createdInWeekOf(f.clock.now()), 1);
    }

    void todayDoneItemsNewestFirst()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        addDone(f, QStringLiteral("早"), at(2025, 3, 10, 7));
        addDone(f, QStringLiteral("晚"), at(2025, 3, 10, 8, 30));
        addDone(f, QStringLiteral("中"), at(2025, 3, 10, 8));
        addDone(f, QStringLiteral("昨天"), at(2025, 3, 9, 23, 59));
        // The items were added in the order 早, 晚, 中, so neither the list order nor its reverse
        // would pass; only sorting by completion time gives this result.
        QCOMPARE(titlesOf(f.state->todayDoneItems()), (QStringList{"晚", "中", "早"}));
    }

    void focusFigures()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // Started before midnight, ended after: it counts for the day of its end.
        await(f.state->addFocusSession(
            {.minutes = 40, .startedAt = at(2025, 3, 9, 23, 40), .completedAt = at(2025, 3, 10, 0, 20)}));
        await(f.state->addFocusSession({.minutes = 25, .completedAt = at(2025, 3, 10, 8, 30)}));
        await(f.state->addFocusSession({.minutes = 30, .completedAt = at(2025, 3, 9, 21)})); // last week
        const FocusSession gone = await(f.state->addFocusSession({.minutes = 60}));
        await(f.state->deleteFocusSession(gone.id));

        QCOMPARE(f.state->todayFocusCount(), 2);
        // 40 + 25. The 30 minutes of Sunday the 9th fall in the week before but still count in the
        // yearly sum of 95, while the deleted 60 appear in no figure.
        QCOMPARE(f.state->weekFocusMinutes(), 65);
        QCOMPARE(f.state->focusCountInYear(2025), 3);
        QCOMPARE(f.state->focusMinutesInYear(2025), 95);
    }
};

PLINDO_TEST(TstAppStateStats)
#include "tst_app_state_stats.moc"
