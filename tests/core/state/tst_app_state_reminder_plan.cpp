/*
 * Checks which notifications the app state plans for items, routines, special days and wish plans,
 * comparing time, repeat kind, key and text with literal lines. A case normally sets a fake clock,
 * loads an empty state, adds or edits records, and reads the plan back from a fake notification
 * service. Two paths are covered: a change to one record replans only that record's keys, while a
 * logical day change cancels everything and plans it all again. Wish plans are put straight into
 * the state's lists, so their reminders appear only after such a rebuild. Clock, day start and
 * load therefore have to be set up before the records are added.
 */
#include "app_state_fixture.h"
#include "reminder_plan_lines.h"
#include "test_registry.h"
#include "utils/ids.h"

#include <QSet>

namespace {

// Tail of a plan line whose reminder carries action buttons. In the expected lists below only item
// reminders end with it; routines, special days, plan reviews and the digest have none.
const QString kActions = QStringLiteral(" [done 完成, tomorrow 改到明天]");

// The id is a fresh UUID on each call, so expected texts cannot contain it; the tests pass
// planLines an alias for it instead. A lead of 0 means the reminder is due at the routine's own
// time.
Routine makeRoutine(const QString& title, RecurrenceType type, QList<int> weekdays, int hour, int minute,
                    int advance = 0)
{
    Routine routine(newUuidV4(), title, type, std::move(weekdays), hour, minute, clockNow());
    routine.advanceMinutes = advance;
    return routine;
}

// A birthday may leave the year empty, as the tests with std::nullopt do. The offsets replace
// whatever remindDaysBefore the constructor set, and an offset of 0 means the day itself.
SpecialDay makeDayAppStateReminderPlan(const QString& title, SpecialDayKind kind, std::optional<int> year, int month, int day, bool yearly,
                   QList<int> offsets)
{
    SpecialDay special(newUuidV4(), title, kind, year, month, day, yearly, clockNow());
    special.remindDaysBefore = std::move(offsets);
    return special;
}

// The index is also printed in the title, so phase 0 is called 阶段0. Both dates are given by the
// caller, because the end of the phase decides how long a plan goes on being reviewed.
PlanPhase phaseAppStateReminderPlan(int index, QDate start, QDate end)
{
    PlanPhase p;
    p.index = index;
    p.title = QStringLiteral("阶段%1").arg(index);
    p.start = start;
    p.end = end;
    return p;
}

// A wish "学会游泳" with one active plan (review on Sundays) whose one phase runs through March and April.
struct PlanFixtureAppStateReminderPlan {
    // Must stay declared before plan: members are initialised in declaration order, and plan's
    // initialiser reads goal.id.
    LifeGoal goal;
    WishPlan plan;

    // Appends copies to the state, so a later change to this object's goal or plan does not reach
    // what the rebuild reads. Tests that need another status or date edit wishPlans(...).first()
    // and use this object only for its ids.
    explicit PlanFixtureAppStateReminderPlan(AppStateFixture& f)
        : goal(QStringLiteral("wish-1"), QStringLiteral("学会游泳"), LifeGoalCategory::health, 0xFF00AA00,
               f.clock.now()),
          plan(QStringLiteral("plan-1"), goal.id, f.at(3, 1))
    {
        plan.phases.append(phaseAppStateReminderPlan(0, QDate(2025, 3, 1), QDate(2025, 4, 30)));
        // Weekdays count from 1 for Monday to 7 for Sunday, as in QDate::dayOfWeek().
        plan.reviewWeekday = 7;
        plan.activatedPhase = 0; // as the daily bookkeeping left it: no routine switch pending
        // Writing to the lists directly goes around the operations that plan reminders, so nothing
        // is scheduled for the wish until onLogicalDayChanged() runs.
        AppStateTestAccess::lifeGoals(*f.state).append(goal);
        AppStateTestAccess::wishPlans(*f.state).append(plan);
    }
};

// The ids of every key a routine may plan under.
QSet<int> routineIds(const QString& id)
{
    // Three families of key: one daily or monthly reminder (d, m), one per weekday (w1 to w7) and
    // the one-offs of a date range (o0 to o13). That makes 2 + 7 + 14 = 23 ids. A new key form or
    // a higher one-off limit has to be added here too, or the deletion test no longer covers it.
    QSet<int> ids{NotificationService::idFor(QString(u"rt:" + id + u":d")),
                  NotificationService::idFor(QString(u"rt:" + id + u":m"))};
    for (int n = 1; n <= 7; ++n)
        ids.insert(NotificationService::idFor(QString(u"rt:" + id + u":w" + QString::number(n))));
    for (int i = 0; i < 14; ++i)
        ids.insert(NotificationService::idFor(QString(u"rt:" + id + u":o" + QString::number(i))));
    return ids;
}

// Collects the ids of single cancellations from the log. An id can be there without ever having
// been scheduled, which is what lets tests check for precautionary cancels.
QSet<int> cancelledIds(const FakeNotificationService& notifications)
{
    QSet<int> ids;
    for (const QString& entry : notifications.log()) {
        // The colon keeps the entry "cancelAll" out; mid(7) then skips the seven characters of
        // "cancel:" and leaves the number.
        if (entry.startsWith(u"cancel:"))
            ids.insert(entry.mid(7).toInt());
    }
    return ids;
}

} // namespace

// Each test function builds its own AppStateFixture, so no records or planned reminders carry over
// between cases. Functions ending in _data supply the rows for the function of the same name.
class TstAppStateReminderPlan : public QObject {
    Q_OBJECT
private slots:
    // Mixes records that must plan something with ones that must stay silent, then compares the
    // whole plan, so an unexpected extra line fails just like a missing one. The plan is checked
    // once after the single additions and again after full rebuilds.
    void fullPlanForFixtureData()
    {
        // Monday 10 March 2025, 09:00.
        AppStateFixture f;
        f.loadWithoutSamples();
        const PlanFixtureAppStateReminderPlan wish(f);
        // Maps generated ids to readable names, so keys and payloads in the plan can be compared
        // with fixed text.
        QHash<QString, QString> alias{{wish.plan.id, QStringLiteral("游泳计划")}};

        const Item report =
            f.add(QStringLiteral("写周报"),
                  {.deadline = f.at(3, 10, 18), .remindAt = f.at(3, 10, 10), .scheduledAt = f.at(3, 10, 10, 1)});
        // Its reminder follows the schedule instead of a fixed time: 14:00 less 15 minutes gives
        // 13:45. Here the two moments are far enough apart that the sc: line at 14:00 is expected
        // as well.
        Item meeting = f.add(QStringLiteral("开会"), {.scheduledAt = f.at(3, 11, 14)});
        meeting.remindAnchor = QStringLiteral("schedule");
        meeting.remindLeadMinutes = 15;
        await(f.state->updateItem(meeting));
        // Has a deadline two days ahead but is marked done, so it must not appear in the plan at
        // all.
        const Item finished = f.add(QStringLiteral("已完成"), {.deadline = f.at(3, 12, 18)});
        await(f.state->toggleDone(finished.id));
        // Due at 09:30, so the warning 60 minutes before would have been at 08:30, already past at
        // 09:00. It is dropped rather than sent late.
        const Item soon = f.add(QStringLiteral("快到期"), {.deadline = f.at(3, 10, 9, 30)});
        alias.insert(report.id, QStringLiteral("写周报"));
        alias.insert(meeting.id, QStringLiteral("开会"));
        alias.insert(finished.id, QStringLiteral("已完成"));
        alias.insert(soon.id, QStringLiteral("快到期"));

        QList<Routine> routines{
            makeRoutine(QStringLiteral("喝水"), RecurrenceType::daily, {}, 7, 0, 30),
            makeRoutine(QStringLiteral("跑步"), RecurrenceType::weekly, {1, 3}, 8, 0),
            makeRoutine(QStringLiteral("交房租"), RecurrenceType::monthly, {}, 10, 0, 1440),
            makeRoutine(QStringLiteral("复盘"), RecurrenceType::daily, {}, 21, 0),
            makeRoutine(QStringLiteral("停用"), RecurrenceType::daily, {}, 12, 0),
            makeRoutine(QStringLiteral("晨泳"), RecurrenceType::daily, {}, 7, 30),
        };
        // The lead of 1440 minutes moves the reminder to 10:00 on the 9th. For March that has
        // passed by the 10th, so the first one is on 9 April, ahead of the rent day on 10 April.
        routines[2].monthDay = 10;
        // A date range turns a daily routine into numbered one-offs: 10 and 11 March give o0 and
        // o1, and no repeating d key is planned that would run on after the last day.
        routines[3].activeFrom = QDate(2025, 3, 10);
        routines[3].activeUntil = QDate(2025, 3, 11);
        // Switched off and linked to no plan, so unlike the next routine it is expected nowhere in
        // the list.
        routines[4].enabled = false;
        // A routine of the plan's next phase, starting in 10 days: switched off until then, yet announced.
        routines[5].enabled = false;
        routines[5].activeFrom = QDate(2025, 3, 20);
        routines[5].activeUntil = QDate(2025, 4, 30);
        // Phase 1 while the plan stands at phase 0, which makes this routine pending. It is
        // announced with five one-offs, 20 to 24 March, titled after the wish instead of the usual
        // routine title.
        routines[5].planLink = PlanLink(wish.plan.id, wish.goal.id, 1, QStringLiteral("swim"));
        for (const Routine& routine : std::as_const(routines)) {
            await(f.state->addRoutine(routine));
            alias.insert(routine.id, routine.title);
        }

        // At 09:00 on 10 March, the birthday's 7-day reminder (17 March less 7 days, 09:00) is due
        // at this very minute and is not planned: a time must lie ahead of the clock. The third
        // day is past and does not repeat, so it plans nothing.
        const QList<SpecialDay> days{
            makeDayAppStateReminderPlan(QStringLiteral("妈妈"), SpecialDayKind::birthday, 1960, 3, 17, true, {0, 1, 7}),
            makeDayAppStateReminderPlan(QStringLiteral("考试"), SpecialDayKind::countdown, 2025, 4, 1, false, {3, 0}),
            makeDayAppStateReminderPlan(QStringLiteral("旧事"), SpecialDayKind::countdown, 2025, 3, 1, false, {0}),
        };
        for (const SpecialDay& day : days) {
            await(f.state->addSpecialDay(day));
            alias.insert(day.id, day.title);
        }

        // Lines stand in order of time, each with moment, repeat kind, key, title, body and
        // payload. A repeating reminder shows its first firing: the digest and the 06:30 water
        // reminder start on 11 March because today's times are gone by 09:00. For the same reason
        // Monday's run starts on the 17th, after Wednesday's on the 12th.
        const QStringList expected{
            "2025-03-10 10:00:00 once 写周报 | 日程提醒 | 写周报 | item:写周报" + kActions,
            "2025-03-10 17:00:00 once dl:写周报 | 临近截止 | 「写周报」将在 60 分钟后截止 | item:写周报" + kActions,
            "2025-03-10 21:00:00 once rt:复盘:o0 | 例行提醒 | 复盘 | today",
            "2025-03-11 06:30:00 daily rt:喝水:d | 例行提醒 | 提前 30 分钟 · 喝水 | today",
            "2025-03-11 08:00:00 daily daily-digest | 今日待办汇总 | 看看今天的待办和例行，从最重要的开始 | today",
            "2025-03-11 13:45:00 once 开会 | 日程提醒 | 开会 | item:开会" + kActions,
            "2025-03-11 14:00:00 once sc:开会 | 排期到了 | 「开会」排在现在 | item:开会" + kActions,
            "2025-03-11 21:00:00 once rt:复盘:o1 | 例行提醒 | 复盘 | today",
            "2025-03-12 08:00:00 weekly rt:跑步:w3 | 例行提醒 | 跑步 | today",
            "2025-03-16 09:00:00 once sd:妈妈:1 | 时光提醒 | 「妈妈的生日」还有 1 天（3月17日） | specialday:妈妈",
            "2025-03-16 20:00:00 weekly planreview:游泳计划 | 计划体检 · 学会游泳 | "
            "这周的进度出来了，点开看看要不要调整 | "
            "plan:游泳计划",
            "2025-03-17 08:00:00 weekly rt:跑步:w1 | 例行提醒 | 跑步 | today",
            "2025-03-17 09:00:00 once sd:妈妈:0 | 时光提醒 | 今天是妈妈的生日，记得送上祝福 | specialday:妈妈",
            "2025-03-20 07:30:00 once rt:晨泳:o0 | 心愿 · 学会游泳 | 晨泳 | today",
            "2025-03-21 07:30:00 once rt:晨泳:o1 | 心愿 · 学会游泳 | 晨泳 | today",
            "2025-03-22 07:30:00 once rt:晨泳:o2 | 心愿 · 学会游泳 | 晨泳 | today",
            "2025-03-23 07:30:00 once rt:晨泳:o3 | 心愿 · 学会游泳 | 晨泳 | today",
            "2025-03-24 07:30:00 once rt:晨泳:o4 | 心愿 · 学会游泳 | 晨泳 | today",
            "2025-03-29 09:00:00 once sd:考试:3 | 时光提醒 | 「考试」还有 3 天（4月1日） | specialday:考试",
            "2025-04-01 09:00:00 once sd:考试:0 | 时光提醒 | 今天是「考试」的日子 | specialday:考试",
            "2025-04-09 10:00:00 once rt:交房租:m | 例行提醒 | 提前 1 天 · 交房租 | today",
        };

        // Each record planned its own reminders when it was added; the review comes with the full rebuild.
        QStringList incremental = expected;
        incremental.removeIf([](const QString& line) { return line.contains(u"planreview"); });
        QCOMPARE(planLines(f.notifications, alias), incremental);

        // Emptied so that the first entry read afterwards belongs to the rebuild. It has to be
        // cancelAll; coming later, it would wipe reminders the same rebuild had just planned.
        f.notifications.clearLog();
        await(f.state->onLogicalDayChanged());
        QCOMPARE(f.notifications.log().first(), QStringLiteral("cancelAll"));
        QCOMPARE(planLines(f.notifications, alias), expected);

        // A second rebuild plans exactly the same.
        await(f.state->onLogicalDayChanged());
        QCOMPARE(planLines(f.notifications, alias), expected);
    }

    // Plants a reminder for a special day that does not exist in the state. No record could cancel
    // that key by itself, so only the rebuild's general cancel can remove it.
    void rebuildRemovesWhatNoRecordPlans()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        f.notifications.schedule(NotificationService::idFor(u"sd:gone:0"), QStringLiteral("旧"), QStringLiteral("旧"),
                                 f.at(3, 20), QStringLiteral("specialday:gone"));
        // The digest is planned without any record, so it has to be off for the plan to come out
        // empty.
        f.state->setDigestEnabled(false);
        await(f.state->onLogicalDayChanged());
        QVERIFY(f.notifications.plan().isEmpty());
    }

    // Each row is one routine at one moment, with the expected time, repeat kind and key. Enum
    // values travel as int and are cast back in the test; times of day are minutes since midnight,
    // so 7 * 60 is 07:00.
    void routineTimes_data()
    {
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<int>("monthDay");
        QTest::addColumn<int>("minuteOfDay");
        QTest::addColumn<int>("advance");
        QTest::addColumn<QDate>("activeFrom");
        QTest::addColumn<QDate>("activeUntil");
        QTest::addColumn<QStringList>("planned");
        auto at = [](int y, int mo, int d, int h, int mi) { return FakeClock::at(y, mo, d, h, mi); };
        const int daily = int(RecurrenceType::daily);
        const int weekly = int(RecurrenceType::weekly);
        const int monthly = int(RecurrenceType::monthly);
        // A null date stands for no bound on that side; the test assigns only valid dates to the
        // routine.
        const QDate none;

        // 07:00 less 30 minutes is 06:30. At 06:40 the routine itself is still ahead today but its
        // reminder is not, so the comparison has to use the time after the lead is taken off.
        QTest::addRow("daily with lead, planned after the lead")
            << at(2025, 3, 10, 6, 40) << 0 << daily << QList<int>{} << 1 << 7 * 60 << 30 << none << none
            << QStringList{"2025-03-11 06:30:00 daily rt:R:d"};
        QTest::addRow("daily with lead, planned before the lead")
            << at(2025, 3, 10, 6, 20) << 0 << daily << QList<int>{} << 1 << 7 * 60 << 30 << none << none
            << QStringList{"2025-03-10 06:30:00 daily rt:R:d"};
        // Day start 240 is 04:00 and minute 90 is 01:30, a time that belongs to the logical day
        // begun the morning before. Seen from 09:00 on the 10th, the next one falls on calendar
        // day 11.
        QTest::addRow("daily at 01:30 with the day starting at 04:00")
            << at(2025, 3, 10, 9, 0) << 240 << daily << QList<int>{} << 1 << 90 << 0 << none << none
            << QStringList{"2025-03-11 01:30:00 daily rt:R:d"};
        // At 01:00 on the 11th the logical day is still the 10th, yet 01:30 is only half an hour
        // off. Counting from the logical date must not push the reminder to the 12th.
        QTest::addRow("daily at 01:30 just after midnight, day start 04:00")
            << at(2025, 3, 11, 1, 0) << 240 << daily << QList<int>{} << 1 << 90 << 0 << none << none
            << QStringList{"2025-03-11 01:30:00 daily rt:R:d"};
        QTest::addRow("weekly Monday and Wednesday")
            << at(2025, 3, 10, 9, 0) << 0 << weekly << QList<int>{1, 3} << 1 << 8 * 60 << 0 << none << none
            << QStringList{"2025-03-12 08:00:00 weekly rt:R:w3", "2025-03-17 08:00:00 weekly rt:R:w1"};
        QTest::addRow("weekly, today's time still ahead")
            << at(2025, 3, 10, 7, 0) << 0 << weekly << QList<int>{1} << 1 << 8 * 60 << 0 << none << none
            << QStringList{"2025-03-10 08:00:00 weekly rt:R:w1"};
        // Wednesday 01:00 less 120 minutes is Tuesday 23:00. The key stays w3, since it names the
        // routine's weekday and not the day on which the reminder fires.
        QTest::addRow("weekly with a lead that reaches into the day before")
            << at(2025, 3, 10, 9, 0) << 0 << weekly << QList<int>{3} << 1 << 60 << 120 << none << none
            << QStringList{"2025-03-11 23:00:00 weekly rt:R:w3"};
        // Of 9, 3, 0 and -1 only 3 is a weekday. The others are left out without disturbing the
        // valid one and get no key of their own.
        QTest::addRow("weekly weekdays outside 1..7 are skipped")
            << at(2025, 3, 10, 9, 0) << 0 << weekly << QList<int>{9, 3, 0, -1} << 1 << 8 * 60 << 0 << none << none
            << QStringList{"2025-03-12 08:00:00 weekly rt:R:w3"};
        // A day the month does not have becomes its last day, here 30 April. The reminder is a
        // one-off rather than a repeating one, so the next month's date can be worked out afresh.
        QTest::addRow("monthly on the 31st in a 30-day month")
            << at(2025, 4, 5, 9, 0) << 0 << monthly << QList<int>{} << 31 << 10 * 60 << 0 << none << none
            << QStringList{"2025-04-30 10:00:00 once rt:R:m"};
        QTest::addRow("monthly on the 31st in February")
            << at(2025, 2, 1, 9, 0) << 0 << monthly << QList<int>{} << 31 << 10 * 60 << 0 << none << none
            << QStringList{"2025-02-28 10:00:00 once rt:R:m"};
        QTest::addRow("monthly on the 31st in a leap February")
            << at(2024, 2, 1, 9, 0) << 0 << monthly << QList<int>{} << 31 << 10 * 60 << 0 << none << none
            << QStringList{"2024-02-29 10:00:00 once rt:R:m"};
        // Shortened to 28 February 10:00, which has passed by noon. The next month starts again
        // from the stored 31 and gives 31 March, not the 28th left over from February.
        QTest::addRow("monthly, this month's time passed")
            << at(2025, 2, 28, 12, 0) << 0 << monthly << QList<int>{} << 31 << 10 * 60 << 0 << none << none
            << QStringList{"2025-03-31 10:00:00 once rt:R:m"};
        // The 5th of December is over, so both month and year move on: 5 January 2026 at 10:00,
        // less the lead of 60 minutes, is 09:00.
        QTest::addRow("monthly in December rolls into January")
            << at(2025, 12, 20, 9, 0) << 0 << monthly << QList<int>{} << 5 << 10 * 60 << 60 << none << none
            << QStringList{"2026-01-05 09:00:00 once rt:R:m"};
        // Day 0 is raised to 1. As 1 March is already past on the 10th, the first reminder is on 1
        // April.
        QTest::addRow("monthly day 0 from a foreign record counts as the 1st")
            << at(2025, 3, 10, 9, 0) << 0 << monthly << QList<int>{} << 0 << 10 * 60 << 0 << none << none
            << QStringList{"2025-04-01 10:00:00 once rt:R:m"};
        QTest::addRow("range ended yesterday") << at(2025, 3, 10, 9, 0) << 0 << daily << QList<int>{} << 1 << 20 * 60
                                               << 0 << QDate(2025, 3, 1) << QDate(2025, 3, 9) << QStringList{};
        // Only the end is set, and that alone is enough to switch to one-offs. The end day counts:
        // 10 and 11 March are both planned.
        QTest::addRow("range with two more occurrences")
            << at(2025, 3, 10, 9, 0) << 0 << daily << QList<int>{} << 1 << 20 * 60 << 0 << none << QDate(2025, 3, 11)
            << QStringList{"2025-03-10 20:00:00 once rt:R:o0", "2025-03-11 20:00:00 once rt:R:o1"};
        // 10 March is a Monday, so the Fridays left in the range are the 14th and the 21st, the
        // latter being its last day. Numbering follows the planned occurrences, not the calendar
        // days between them.
        QTest::addRow("range follows the weekdays, whatever the recurrence")
            << at(2025, 3, 10, 9, 0) << 0 << weekly << QList<int>{5} << 1 << 20 * 60 << 0 << QDate(2025, 3, 1)
            << QDate(2025, 3, 21)
            << QStringList{"2025-03-14 20:00:00 once rt:R:o0", "2025-03-21 20:00:00 once rt:R:o1"};
        QTest::addRow("range with a lead before the first day")
            << at(2025, 3, 10, 0, 30) << 0 << daily << QList<int>{} << 1 << 23 * 60 + 59 << 120 << QDate(2025, 3, 10)
            << QDate(2025, 3, 10) << QStringList{"2025-03-10 21:59:00 once rt:R:o0"};

        // Twenty o'clock on 10 to 23 March with keys o0 to o13: the i-th line falls on day 10 + i.
        QStringList fourteen;
        for (int i = 0; i < 14; ++i)
            fourteen.append(
                QStringLiteral("2025-03-%1 20:00:00 once rt:R:o%2").arg(10 + i, 2, 10, QLatin1Char('0')).arg(i));
        // The range began in January, but the 14 are counted from now; counted from the start they
        // would all be over by March.
        QTest::addRow("open-ended range stops at 14") << at(2025, 3, 10, 9, 0) << 0 << daily << QList<int>{} << 1
                                                      << 20 * 60 << 0 << QDate(2025, 1, 1) << none << fourteen;
    }
    // Clock and day start are set before the load, so both are in force when the state first works
    // out the day and its plan. The routine is then added on its own and its reminders are read
    // without a rebuild.
    void routineTimes()
    {
        QFETCH(DateTime, now);
        QFETCH(int, dayStart);
        QFETCH(int, type);
        QFETCH(QList<int>, weekdays);
        QFETCH(int, monthDay);
        QFETCH(int, minuteOfDay);
        QFETCH(int, advance);
        QFETCH(QDate, activeFrom);
        QFETCH(QDate, activeUntil);
        QFETCH(QStringList, planned);

        AppStateFixture f;
        f.clock.set(now);
        // Set by every row, 0 included, because the value is held by LogicalDay and not by this
        // fixture's state.
        LogicalDay::setDayStartMinute(dayStart);
        f.loadWithoutSamples();
        // Keeps the digest line out, so the result holds the routine's reminders alone and can be
        // compared as a whole.
        f.state->setDigestEnabled(false);
        Routine routine = makeRoutine(QStringLiteral("例行"), RecurrenceType(type), weekdays, minuteOfDay / 60,
                                      minuteOfDay % 60, advance);
        routine.monthDay = monthDay;
        if (activeFrom.isValid())
            routine.activeFrom = activeFrom;
        if (activeUntil.isValid())
            routine.activeUntil = activeUntil;
        await(f.state->addRoutine(routine));

        QStringList keys;
        // Keeps the part before the first separator, meaning time, repeat kind and key. Title,
        // payload and actions are the same for every row and are checked once in the loop below.
        for (const QString& line : planLines(f.notifications, {{routine.id, QStringLiteral("R")}}))
            keys.append(line.section(QStringLiteral(" | "), 0, 0));
        QCOMPARE(keys, planned);
        for (const auto& reminder : f.notifications.plan()) {
            QCOMPARE(reminder.payload, QStringLiteral("today"));
            QCOMPARE(reminder.title, QStringLiteral("例行提醒"));
            QVERIFY(reminder.actions.isEmpty());
        }
    }

    // The lead is shown in the largest fitting unit: 120 minutes as 2 hours, 2880 as 2 days since
    // 2 * 1440 = 2880. Zero and negative leads add no prefix.
    void routineBodyShowsTheLead_data()
    {
        QTest::addColumn<int>("advance");
        QTest::addColumn<QString>("body");
        QTest::addRow("none") << 0 << QStringLiteral("读书");
        QTest::addRow("negative") << -5 << QStringLiteral("读书");
        QTest::addRow("minutes") << 10 << QStringLiteral("提前 10 分钟 · 读书");
        QTest::addRow("hours") << 120 << QStringLiteral("提前 2 小时 · 读书");
        QTest::addRow("days") << 2880 << QStringLiteral("提前 2 天 · 读书");
    }
    void routineBodyShowsTheLead()
    {
        QFETCH(int, advance);
        QFETCH(QString, body);
        AppStateFixture f;
        f.loadWithoutSamples();
        const Routine routine =
            await(f.state->addRoutine(makeRoutine(QStringLiteral("读书"), RecurrenceType::daily, {}, 21, 0, advance)));
        QCOMPARE(f.notifications.reminderFor(QString(u"rt:" + routine.id + u":d"))->body, body);
    }

    // Follows one switched-off routine of a later phase through four states: start too far off,
    // start near, plan paused, and link removed. Only the second may plan anything for it. The
    // distances tried are 20 and 10 days.
    void pendingPlanRoutineIsAnnouncedOnlyWhenItsStartIsNear()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const PlanFixtureAppStateReminderPlan wish(f);
        f.state->setDigestEnabled(false);
        // Mondays and Thursdays. The start on 30 March is a Sunday, so the first occurrence is
        // Monday the 31st, followed by 3, 7, 10 and 14 April.
        Routine routine = makeRoutine(QStringLiteral("游泳"), RecurrenceType::weekly, {1, 4}, 19, 0);
        routine.enabled = false;
        routine.planLink = PlanLink(wish.plan.id, wish.goal.id, 1, QStringLiteral("swim"));
        routine.activeFrom = QDate(2025, 3, 30); // 20 days ahead
        routine.activeUntil = QDate(2025, 4, 30);
        await(f.state->addRoutine(routine));
        QVERIFY(f.notifications.plan().isEmpty());

        // Ten days before its start: five one-offs from the start date on, under the plan's title.
        f.clock.set(f.at(3, 20, 9));
        await(f.state->onLogicalDayChanged());
        QStringList planned;
        for (const QString& line : planLines(f.notifications, {{routine.id, QStringLiteral("R")}})) {
            // The rebuild also plans the wish's weekly review, which is not the subject here, so
            // only lines with the routine's key are kept.
            if (line.contains(u"rt:R"))
                planned.append(line);
        }
        QCOMPARE(planned, (QStringList{
                              "2025-03-31 19:00:00 once rt:R:o0 | 心愿 · 学会游泳 | 游泳 | today",
                              "2025-04-03 19:00:00 once rt:R:o1 | 心愿 · 学会游泳 | 游泳 | today",
                              "2025-04-07 19:00:00 once rt:R:o2 | 心愿 · 学会游泳 | 游泳 | today",
                              "2025-04-10 19:00:00 once rt:R:o3 | 心愿 · 学会游泳 | 游泳 | today",
                              "2025-04-14 19:00:00 once rt:R:o4 | 心愿 · 学会游泳 | 游泳 | today",
                          }));

        // A paused plan's routine is not pending: nothing.
        AppStateTestAccess::wishPlans(*f.state).first().status = WishPlanStatus::paused;
        await(f.state->onLogicalDayChanged());
        QVERIFY(!f.notifications.reminderFor(QString(u"rt:" + routine.id + u":o0")));

        // A plain switched-off routine plans nothing either.
        AppStateTestAccess::wishPlans(*f.state).first().status = WishPlanStatus::active;
        // Setting the status back to active by hand replans nothing. The update that follows
        // touches the routine's own keys only, which is why the plan can still be empty at the
        // end.
        routine = f.state->routines().first();
        routine.planLink.reset();
        await(f.state->updateRoutine(routine));
        QVERIFY(!f.notifications.reminderFor(QString(u"rt:" + routine.id + u":o0")));
        QVERIFY(f.notifications.plan().isEmpty()); // the paused plan's review went with the rebuild
    }

    // Runs without any rebuild: each operation by itself has to cancel the keys that no longer
    // apply and plan those that do.
    void routineMutationsReplanTheirKeys()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        f.state->setDigestEnabled(false);
        const Routine added =
            await(f.state->addRoutine(makeRoutine(QStringLiteral("拉伸"), RecurrenceType::weekly, {2, 4}, 18, 0)));
        const QString w2 = u"rt:" + added.id + u":w2";
        const QString w4 = u"rt:" + added.id + u":w4";
        // Weekday 2 is Tuesday, and from Monday 10 March the next one is the 11th at 18:00.
        QCOMPARE(f.notifications.reminderFor(w2)->time, f.at(3, 11, 18));
        QCOMPARE(f.notifications.reminderFor(w4)->kind, FakeNotificationService::Kind::Weekly);

        // Dropping a weekday cancels its key.
        Routine edited = f.state->routines().first();
        edited.weekdays = {2};
        await(f.state->updateRoutine(edited));
        QVERIFY(f.notifications.reminderFor(w2));
        QVERIFY(!f.notifications.reminderFor(w4));

        // The first toggle switches the routine off and must clear its reminder; the second brings
        // back the same key.
        await(f.state->toggleRoutine(added.id));
        QVERIFY(f.notifications.plan().isEmpty());
        await(f.state->toggleRoutine(added.id));
        QVERIFY(f.notifications.reminderFor(w2));

        // Deleting cancels all 23 keys of the routine; restoring plans again.
        f.notifications.clearLog();
        const auto deleted = await(f.state->deleteRoutine(added.id));
        QVERIFY(deleted);
        // A superset check: other cancels are allowed, but all 23 ids must be there, including
        // those never planned. Deletion can then clear reminders left from an earlier shape of the
        // routine without knowing what that was.
        QVERIFY(cancelledIds(f.notifications).contains(routineIds(added.id)));
        QCOMPARE(routineIds(added.id).size(), 23);
        QVERIFY(f.notifications.plan().isEmpty());
        await(f.state->restoreRoutine(*deleted));
        QVERIFY(f.notifications.reminderFor(w2));
    }

    // The birthday is 20 May without a year, with offsets 0 and 7, so its reminders fall at 09:00
    // on 13 and 20 May. Rows move the clock around these two moments; one that has passed is
    // dropped while the other stays.
    void specialDayOffsets_data()
    {
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<QStringList>("planned");
        QTest::addRow("five days before: only the day itself")
            << AppStateFixture::at(5, 15, 12)
            << QStringList{
                   "2025-05-20 09:00:00 once sd:B:0 | 时光提醒 | 今天是小林的生日，记得送上祝福 | specialday:B"};
        QTest::addRow("ten days before: the week ahead too")
            << AppStateFixture::at(5, 10, 12)
            << QStringList{
                   "2025-05-13 09:00:00 once sd:B:7 | 时光提醒 | 「小林的生日」还有 7 天（5月20日） | specialday:B",
                   "2025-05-20 09:00:00 once sd:B:0 | 时光提醒 | 今天是小林的生日，记得送上祝福 | specialday:B"};
        // The next occurrence is still today: next year's reminders wait for a later planning.
        QTest::addRow("on the day after nine") << AppStateFixture::at(5, 20, 10) << QStringList{};
        QTest::addRow("on the day before nine")
            << AppStateFixture::at(5, 20, 8)
            << QStringList{
                   "2025-05-20 09:00:00 once sd:B:0 | 时光提醒 | 今天是小林的生日，记得送上祝福 | specialday:B"};
    }
    void specialDayOffsets()
    {
        QFETCH(DateTime, now);
        QFETCH(QStringList, planned);
        AppStateFixture f;
        f.clock.set(now);
        f.loadWithoutSamples();
        f.state->setDigestEnabled(false);
        const SpecialDay day = await(f.state->addSpecialDay(
            makeDayAppStateReminderPlan(QStringLiteral("小林"), SpecialDayKind::birthday, std::nullopt, 5, 20, true, {0, 7})));
        QCOMPARE(planLines(f.notifications, {{day.id, QStringLiteral("B")}}), planned);
    }

    // The offsets are counted across the year boundary: 2 January 2026 less 3 days is 30 December
    // 2025, and less 30 days is 3 December. The body still names the day itself, not the
    // reminder's date.
    void specialDayMonthBorrowAndYearEnd()
    {
        // A countdown to 2 January, 3 and 30 days ahead, planned in December.
        AppStateFixture f;
        f.clock.set(FakeClock::at(2025, 12, 1, 9, 0));
        f.loadWithoutSamples();
        f.state->setDigestEnabled(false);
        const SpecialDay day = await(f.state->addSpecialDay(
            makeDayAppStateReminderPlan(QStringLiteral("新年旅行"), SpecialDayKind::countdown, 2026, 1, 2, false, {30, 3})));
        QCOMPARE(planLines(f.notifications, {{day.id, QStringLiteral("T")}}),
                 (QStringList{
                     "2025-12-03 09:00:00 once sd:T:30 | 时光提醒 | 「新年旅行」还有 30 天（1月2日） | specialday:T",
                     "2025-12-30 09:00:00 once sd:T:3 | 时光提醒 | 「新年旅行」还有 3 天（1月2日） | specialday:T"}));
    }

    void passedOneOffDayPlansNothingAndCancelsItsKeys()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        f.state->setDigestEnabled(false);
        // Cleared after the load, so the cancels found below come from adding the day.
        f.notifications.clearLog();
        const SpecialDay day = await(f.state->addSpecialDay(
            makeDayAppStateReminderPlan(QStringLiteral("旧事"), SpecialDayKind::anniversary, 2025, 3, 1, false, {0, 1, 3, 7, 30})));
        QVERIFY(f.notifications.plan().isEmpty());
        QSet<int> keys;
        // These are the day's five offsets. Each key must be cancelled although nothing was
        // planned under it, so that a day moved into the past would not keep an old reminder.
        for (int n : {0, 1, 3, 7, 30})
            keys.insert(NotificationService::idFor(QString(u"sd:" + day.id + u":" + QString::number(n))));
        QVERIFY(cancelledIds(f.notifications).contains(keys));
    }

    void specialDayKeysOutsideTheEditorOffsetsAreCancelledToo()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        f.state->setDigestEnabled(false);
        // Offsets 5 and 14 only come from synchronised or imported records.
        const SpecialDay day = await(f.state->addSpecialDay(
            makeDayAppStateReminderPlan(QStringLiteral("纪念日"), SpecialDayKind::anniversary, 2020, 4, 20, true, {14, 5, 0})));
        const QString five = u"sd:" + day.id + u":5";
        const QString fourteen = u"sd:" + day.id + u":14";
        // 20 April less 5 days is the 15th and less 14 days the 6th, both at 09:00. Offsets are
        // used as stored and not limited to a fixed set.
        QCOMPARE(f.notifications.reminderFor(five)->time, f.at(4, 15, 9));
        QCOMPARE(f.notifications.reminderFor(fourteen)->time, f.at(4, 6, 9));

        // An edit that drops an offset leaves nothing of it behind.
        SpecialDay edited = *f.state->specialDayById(day.id);
        // The edited record no longer mentions offset 5, so its key cannot be derived from the new
        // offsets; the update has to cancel it all the same.
        edited.remindDaysBefore = {0, 14};
        await(f.state->updateSpecialDay(edited));
        QVERIFY(!f.notifications.reminderFor(five));
        QVERIFY(f.notifications.reminderFor(fourteen));

        // Deleting cancels every key it planned; restoring plans them again.
        const auto deleted = await(f.state->deleteSpecialDay(day.id));
        QVERIFY(f.notifications.plan().isEmpty());
        await(f.state->restoreSpecialDay(*deleted));
        QVERIFY(f.notifications.reminderFor(fourteen));
        QVERIFY(f.notifications.reminderFor(QString(u"sd:" + day.id + u":0")));
    }

    // A review comes weekly at 20:00 on the plan's weekday, as long as the plan is active and
    // ended no more than 28 days ago. From 16 March that limit is 16 February, which still gets a
    // review; 15 February does not.
    void planReviewTiming_data()
    {
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<QDate>("planEnd");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("reviewWeekday");
        QTest::addColumn<DateTime>("first"); // null: no review
        const DateTime none;
        const int active = int(WishPlanStatus::active);
        // Sunday 16 March 2025.
        QTest::addRow("Sunday before eight")
            << AppStateFixture::at(3, 16, 19) << QDate(2025, 4, 30) << active << 7 << AppStateFixture::at(3, 16, 20);
        QTest::addRow("Sunday after eight")
            << AppStateFixture::at(3, 16, 21) << QDate(2025, 4, 30) << active << 7 << AppStateFixture::at(3, 23, 20);
        // The exact minute counts as passed, so the review moves a full week to 23 March.
        QTest::addRow("Sunday at eight sharp")
            << AppStateFixture::at(3, 16, 20) << QDate(2025, 4, 30) << active << 7 << AppStateFixture::at(3, 23, 20);
        QTest::addRow("Wednesday review from a Sunday")
            << AppStateFixture::at(3, 16, 21) << QDate(2025, 4, 30) << active << 3 << AppStateFixture::at(3, 19, 20);
        QTest::addRow("ended 28 days ago")
            << AppStateFixture::at(3, 16, 21) << QDate(2025, 2, 16) << active << 7 << AppStateFixture::at(3, 23, 20);
        QTest::addRow("ended 29 days ago")
            << AppStateFixture::at(3, 16, 21) << QDate(2025, 2, 15) << active << 7 << none;
        QTest::addRow("paused") << AppStateFixture::at(3, 16, 19) << QDate(2025, 4, 30) << int(WishPlanStatus::paused)
                                << 7 << none;
        QTest::addRow("completed") << AppStateFixture::at(3, 16, 19) << QDate(2025, 4, 30)
                                   << int(WishPlanStatus::completed) << 7 << none;
        // Weekday 8 does not exist; the plan then gets no review instead of one on some substitute
        // day.
        QTest::addRow("review weekday out of range")
            << AppStateFixture::at(3, 16, 19) << QDate(2025, 4, 30) << active << 8 << none;
    }
    void planReviewTiming()
    {
        QFETCH(DateTime, now);
        QFETCH(QDate, planEnd);
        QFETCH(int, status);
        QFETCH(int, reviewWeekday);
        QFETCH(DateTime, first);
        AppStateFixture f;
        f.clock.set(now);
        f.loadWithoutSamples();
        PlanFixtureAppStateReminderPlan wish(f);
        // Refers to the plan inside the state, so the edits below are what the rebuild reads.
        // Appending another plan while the reference is in use could leave it dangling.
        WishPlan& plan = AppStateTestAccess::wishPlans(*f.state).first();
        // Replaces the fixture's phase, so that planEnd alone decides when the plan ends.
        plan.phases = {phaseAppStateReminderPlan(0, QDate(2025, 1, 1), planEnd)};
        plan.status = WishPlanStatus(status);
        plan.reviewWeekday = reviewWeekday;
        await(f.state->onLogicalDayChanged());

        const auto review = f.notifications.reminderFor(QString(u"planreview:" + wish.plan.id));
        // An invalid first means that no review is expected. Existence is compared before anything
        // is read, and such rows end at the return below.
        QCOMPARE(review.has_value(), first.isValid());
        if (!review)
            return;
        QCOMPARE(review->time, first);
        QCOMPARE(review->kind, FakeNotificationService::Kind::Weekly);
        QCOMPARE(review->payload, QString(u"plan:" + wish.plan.id));
    }

    void planWithoutPhasesEndsOnItsTargetDateAndGoneWishFallsBack()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        PlanFixtureAppStateReminderPlan wish(f);
        WishPlan& plan = AppStateTestAccess::wishPlans(*f.state).first();
        plan.phases.clear();
        // With no phases left, the target date takes the place of the last phase's end. The limit
        // is the same: 9 February is 29 days back and gets no review, while 10 February, 28 days
        // back, does.
        plan.targetDate = QDate(2025, 2, 9); // 29 days before today
        await(f.state->onLogicalDayChanged());
        QVERIFY(!f.notifications.reminderFor(QString(u"planreview:" + wish.plan.id)));

        plan.targetDate = QDate(2025, 2, 10);
        // The wish stays in the list but is marked deleted. The plan is still reviewed, only under
        // a general title instead of the wish's name.
        AppStateTestAccess::lifeGoals(*f.state).first().deletedAt = f.clock.now();
        await(f.state->onLogicalDayChanged());
        QCOMPARE(f.notifications.reminderFor(QString(u"planreview:" + wish.plan.id))->title,
                 QStringLiteral("计划体检 · 心愿计划"));
    }

    // The notice is due five seconds after autoNoticeAt, however often the plan is rebuilt. Its
    // body is the summary of the newest revision followed by a hint that the change can be undone.
    void autoAdjustNoticeFiresOnceShortlyAfter()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        PlanFixtureAppStateReminderPlan wish(f);
        WishPlan& plan = AppStateTestAccess::wishPlans(*f.state).first();
        PlanRevision revision;
        revision.version = 2;
        revision.at = f.clock.now();
        // The notice depends on the newest revision having this reason; the next test shows that a
        // later manual one suppresses it.
        revision.reason = QStringLiteral("auto");
        revision.summary = QStringLiteral("把「游泳」改成每周 2 次");
        plan.history.append(revision);
        plan.autoNoticeAt = f.clock.now();
        const QString key = u"planauto:" + wish.plan.id;

        await(f.state->onLogicalDayChanged());
        const auto notice = f.notifications.reminderFor(key);
        QVERIFY(notice);
        QCOMPARE(notice->time, f.clock.now().addSecs(5));
        QCOMPARE(notice->title, QStringLiteral("学会游泳 · 计划自己调轻了一点"));
        QCOMPARE(notice->body, QStringLiteral("把「游泳」改成每周 2 次。不合适可以在计划里撤销。"));
        QCOMPARE(notice->payload, QString(u"plan:" + wish.plan.id));
        QCOMPARE(notice->kind, FakeNotificationService::Kind::Once);

        // A rebuild a moment later keeps the moment chosen first.
        f.clock.advanceSecs(2);
        await(f.state->onLogicalDayChanged());
        // Two seconds have gone by, so the original moment is now three seconds ahead. Counting
        // five seconds from the rebuild instead would put the notice off each time.
        QCOMPARE(f.notifications.reminderFor(key)->time, f.clock.now().addSecs(3));

        // Once that moment passed nothing is planned again, nor after the two minutes.
        f.clock.advanceSecs(10);
        await(f.state->onLogicalDayChanged());
        QVERIFY(!f.notifications.reminderFor(key));
        // Now 2 + 10 + 180 = 192 seconds after the adjustment, beyond the two minutes as well.
        f.clock.advanceSecs(180);
        await(f.state->onLogicalDayChanged());
        QVERIFY(!f.notifications.reminderFor(key));
    }

    // Both revisions share one moment, so their position in the history decides: the last one
    // appended is the newest. The weekly review does not depend on the history and must still be
    // planned.
    void noAutoNoticeWhenTheNewestRevisionIsManual()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        PlanFixtureAppStateReminderPlan wish(f);
        WishPlan& plan = AppStateTestAccess::wishPlans(*f.state).first();
        PlanRevision revision;
        revision.at = f.clock.now();
        revision.reason = QStringLiteral("auto");
        plan.history.append(revision);
        revision.reason = QStringLiteral("manual");
        plan.history.append(revision);
        plan.autoNoticeAt = f.clock.now();
        await(f.state->onLogicalDayChanged());
        QVERIFY(!f.notifications.reminderFor(QString(u"planauto:" + wish.plan.id)));
        QVERIFY(f.notifications.reminderFor(QString(u"planreview:" + wish.plan.id)));
    }

    // Gives each kind of record exactly one reminder to look for, then reads the order of
    // scheduling from the service's log, since the plan itself is ordered by time and would hide
    // it.
    void rebuildOrderIsItemsRoutinesPlansDaysDigestThenCallback()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        PlanFixtureAppStateReminderPlan wish(f);
        const Item item = f.add(QStringLiteral("买菜"), {.remindAt = f.at(3, 10, 18)});
        const Routine routine =
            await(f.state->addRoutine(makeRoutine(QStringLiteral("喝水"), RecurrenceType::daily, {}, 10, 0)));
        const SpecialDay day = await(f.state->addSpecialDay(
            makeDayAppStateReminderPlan(QStringLiteral("妈妈"), SpecialDayKind::birthday, std::nullopt, 4, 1, true, {0})));
        // The callback has its own list, and comparing that list with a single entry requires that
        // the rebuild calls it exactly once.
        QStringList order;
        f.state->onRemindersRebuilt = [&order]() -> QCoro::Task<void> {
            order.append(QStringLiteral("callback"));
            // Makes the lambda a coroutine, so it returns a finished task that the rebuild can
            // await.
            co_return;
        };
        f.notifications.clearLog();
        await(f.state->onLogicalDayChanged());

        // Log entries carry only numeric ids, so the table leads from each id back to the kind of
        // record that owns it.
        const QHash<QString, QString> names{
            {QString::number(NotificationService::idFor(item.id)), QStringLiteral("item")},
            {QString::number(NotificationService::idFor(QString(u"rt:" + routine.id + u":d"))),
             QStringLiteral("routine")},
            {QString::number(NotificationService::idFor(QString(u"planreview:" + wish.plan.id))),
             QStringLiteral("plan")},
            {QString::number(NotificationService::idFor(QString(u"sd:" + day.id + u":0"))), QStringLiteral("day")},
            {QString::number(NotificationService::idFor(u"daily-digest")), QStringLiteral("digest")},
        };
        // Put in by hand, because the loop leaves out every entry starting with "cancel". That the
        // log really begins with cancelAll is checked separately after the loop.
        QStringList scheduled{QStringLiteral("cancelAll")};
        for (const QString& entry : f.notifications.log()) {
            // Takes what follows the first colon, the id without the name of the scheduling call,
            // so one-off, daily and weekly reminders are matched alike.
            const QString id = entry.section(QLatin1Char(':'), 1);
            if (!entry.startsWith(u"cancel") && names.contains(id))
                scheduled.append(names.value(id));
        }
        QCOMPARE(f.notifications.log().first(), QStringLiteral("cancelAll"));
        QCOMPARE(scheduled, (QStringList{"cancelAll", "item", "routine", "plan", "day", "digest"}));
        QCOMPARE(order, QStringList{"callback"});
    }
};

// Registers the class with the shared test runner. The .moc include after it is needed because a
// Q_OBJECT class declared in a .cpp file must have its moc output compiled in the same file.
PLINDO_TEST(TstAppStateReminderPlan)
#include "tst_app_state_reminder_plan.moc"
