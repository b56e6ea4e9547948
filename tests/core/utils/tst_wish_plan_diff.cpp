/*
 * Checks how WishPlanEngine compares a drafted plan with the running one: which phases and tasks
 * count as added, changed or removed, and the exact Chinese line worded for each. The diff tests
 * start from a DiffPlan whose draft copies its plan, alter the draft or the user's entries, then
 * compare diff() with expected lines and lists. As an unaltered copy yields nothing, a line can be
 * traced back to its alteration. The last tests call the engine directly, for the schedule texts
 * and for the JSON made from tasks and feedback.
 */
#include "test_registry.h"
#include "wish_plan_engine_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace plan_fixture;

namespace {

// A running plan in its second phase (today 20 March): phase 0 from 1 to 14 March has ended, phase 1 runs
// to 31 March, phase 2 through April. Its tasks each have a routine or item, all daily at 07:30 or
// scheduled at 09:00, and a draft that starts as the plan's exact copy.
struct DiffPlan {
    // The call is qualified because the member plan hides the fixture function of the same name
    // inside this struct.
    WishPlan plan = plan_fixture::plan(march(1), {phase(0, march(1), march(14)), phase(1, march(15), march(31)),
                                                  phase(2, QDate(2025, 4, 1), QDate(2025, 4, 30))});
    QList<Routine> routines;
    QList<Item> items;
    PlanDraft draft;
    // Decides which phases have ended and so where the diff begins: 20 March gives fromPhase 1,
    // and a test that moves it to 5 April gets 2.
    QDate today = march(20);

    // Only the phases are copied here. Tasks enter the draft through addRoutine and addItem, which
    // extend plan.tasks in the same step, so both sides match until a test alters one.
    DiffPlan() { draft.phases = plan.phases; }

    // A daily routine at 07:30 of 20 minutes, and the draft task that leaves it as it is.
    PlanDraftTask& addRoutine(const QString& key, int phaseIndex = 1)
    {
        // One string serves as routine id, title and task key, so routineOf finds the routine by
        // it and the expected lines name it.
        Routine entry = routine(key, RecurrenceType::daily);
        entry.title = key;
        entry.planLink = PlanLink(plan.id, plan.wishId, phaseIndex, key);
        routines.append(entry);
        // The plan task, the routine and the draft task below repeat the same values. If they
        // drifted apart, an unaltered draft would already show a change.
        plan.tasks.append(PlanTask{key, PlanTaskKind::routine, phaseIndex, key, key, 20, false});
        PlanDraftTask same;
        same.key = key;
        same.kind = PlanTaskKind::routine;
        same.phase = phaseIndex;
        same.title = key;
        same.minutes = 20;
        same.recurrence = RecurrenceType::daily;
        // The routine gets no time above, so this must equal the time that the fixture's routine()
        // gives it; the expected lines show 07:30 as the old time.
        same.time = QTime(7, 30);
        draft.tasks.append(same);
        // The reference points into a QList. Use it before the next add or drop, since either may
        // move the elements.
        return draft.tasks.last();
    }

    // An item scheduled at 09:00 on that day of March, and the draft task that leaves it as it is.
    PlanDraftTask& addItem(const QString& key, int day, int phaseIndex = 1, bool milestone = false)
    {
        Item entry = item(key);
        entry.title = key;
        // The item holds a moment, the draft only a day. An item at 09:00 on the 22nd matches the
        // draft date 22 March, so the hour does not count as a difference.
        entry.scheduledAt = FakeClock::at(2025, 3, day, 9);
        entry.planLink = PlanLink(plan.id, plan.wishId, phaseIndex, key);
        items.append(entry);
        plan.tasks.append(PlanTask{key, PlanTaskKind::item, phaseIndex, key, key, 0, milestone});
        PlanDraftTask same;
        same.key = key;
        same.kind = PlanTaskKind::item;
        same.phase = phaseIndex;
        same.title = key;
        same.date = march(day);
        same.milestone = milestone;
        draft.tasks.append(same);
        return draft.tasks.last();
    }

    // The key must belong to a routine still in the list, as the search result is dereferenced
    // without a check for end().
    Routine& routineOf(const QString& key)
    {
        return *std::find_if(routines.begin(), routines.end(), [&key](const Routine& r) { return r.id == key; });
    }
    // Needs a key whose item is still in the list. Dropping the draft task does not matter,
    // because the item stays.
    Item& itemOf(const QString& key)
    {
        return *std::find_if(items.begin(), items.end(), [&key](const Item& i) { return i.id == key; });
    }
    // Takes the task out of the draft alone. The plan task and its routine or item remain, which
    // is how the diff sees a removal.
    void dropDraftTask(const QString& key)
    {
        draft.tasks.removeIf([&key](const PlanDraftTask& task) { return task.key == key; });
    }

    // Computes from the current fields at each call, so a test can alter the draft and ask again
    // on the same DiffPlan.
    PlanDraftDiff diff() const { return WishPlanEngine::diffDraft(draft, items, plan, routines, today); }
};

// Keeps order and duplicates, so a comparison with a list also checks the order of the tasks.
QStringList keysOf(const QList<PlanTask>& tasks)
{
    QStringList out;
    for (const PlanTask& task : tasks)
        out.append(task.key);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one named without it. Tests build their own plans and share no state, so their order does not
// matter.
class TstWishPlanDiff : public QObject {
    Q_OBJECT
private slots:
    void unchangedDraftChangesNothing()
    {
        DiffPlan p;
        p.addRoutine(QStringLiteral("跑步"));
        p.addItem(QStringLiteral("买跑鞋"), 22);
        p.addItem(QStringLiteral("报名"), 31, 1, true).date.reset(); // a draft without a date keeps the item's
        const PlanDraftDiff diff = p.diff();
        // 20 March lies in phase 1, 15 to 31 March, so phase 0 is closed to the draft.
        QCOMPARE(diff.fromPhase, 1);
        QCOMPARE(diff.phases, p.plan.phases);
        QVERIFY(diff.lines.isEmpty());
        QVERIFY(diff.added.isEmpty());
        QVERIFY(diff.changed.isEmpty());
        QVERIFY(diff.removed.isEmpty());
    }

    // Gives each routine one kind of alteration and compares all lines at once, which also proves
    // that the silent cases add nothing between the others.
    void routineTaskLines()
    {
        DiffPlan p;
        p.addRoutine(QStringLiteral("拉伸")).title = QStringLiteral("  拉伸  "); // only trimmed: no change
        p.addRoutine(QStringLiteral("跑步")).time = QTime(6, 45);
        p.addRoutine(QStringLiteral("游泳")).title = QStringLiteral("自由泳");
        PlanDraftTask& weekly = p.addRoutine(QStringLiteral("力量"));
        weekly.recurrence = RecurrenceType::weekly;
        // Given out of order on purpose: the line must read 周二、周五.
        weekly.weekdays = {5, 2};
        weekly.minutes = 30;
        p.addRoutine(QStringLiteral("冥想")).phase = 2; // same settings and title, another phase
        // Dropping a task removes it only while the user has not edited its routine: 散步 gets a
        // line, but 瑜伽, marked as edited below, stays without one.
        p.addRoutine(QStringLiteral("散步"));
        p.dropDraftTask(QStringLiteral("散步"));
        p.addRoutine(QStringLiteral("瑜伽"));
        p.dropDraftTask(QStringLiteral("瑜伽"));
        p.routineOf(QStringLiteral("瑜伽")).planLink->edited = true;
        // An edited routine also wins over a changed draft. The line says it stays and offers 每天
        // 21:00 · 20 分钟 as a suggestion, and the key is missing from the changed ones.
        p.addRoutine(QStringLiteral("跳绳")).time = QTime(21, 0);
        p.routineOf(QStringLiteral("跳绳")).planLink->edited = true;
        p.addRoutine(QStringLiteral("单车")).kind = PlanTaskKind::item; // another kind: nothing
        // Longer and renamed to match: still named as the user knows it, with the new name after.
        PlanDraftTask& study = p.addRoutine(QStringLiteral("学习 20 分钟"));
        study.title = QStringLiteral("学习 35 分钟");
        study.minutes = 35;

        const PlanDraftDiff diff = p.diff();
        // Seven lines in the order the tasks were added: five changes, one removal and one routine
        // kept as edited. 拉伸, 瑜伽 and 单车 leave none. Where schedule and title both differ, the
        // schedule comes first in a single line.
        QCOMPARE(diff.lines, (QStringList{
                                 QStringLiteral("「跑步」每天 07:30 · 20 分钟 → 每天 06:45 · 20 分钟"),
                                 QStringLiteral("「游泳」改名为「自由泳」"),
                                 QStringLiteral("「力量」每天 07:30 · 20 分钟 → 周二、周五 07:30 · 30 分钟"),
                                 QStringLiteral("「冥想」改名为「冥想」"),
                                 QStringLiteral("去掉「散步」"),
                                 QStringLiteral("「跳绳」你手动改过，保持不变（建议：每天 21:00 · 20 分钟）"),
                                 QStringLiteral("「学习 20 分钟」每天 07:30 · 20 分钟 → 每天 07:30 · 35 分钟，"
                                                "改名为「学习 35 分钟」"),
                             }));
        QStringList changedKeys;
        for (const PlanDraftDiff::Change& change : diff.changed) {
            // The key identifies a task across plan and draft, so it must survive a rename.
            QCOMPARE(change.after.key, change.before.key);
            changedKeys.append(change.before.key);
        }
        QCOMPARE(changedKeys, (QStringList{"跑步", "游泳", "力量", "冥想", "学习 20 分钟"}));
        QCOMPARE(keysOf(diff.removed), QStringList{"散步"});
        QVERIFY(diff.added.isEmpty());
    }

    // The item counterpart of routineTaskLines, where being done protects an entry as well as
    // being edited.
    void itemTaskLines()
    {
        DiffPlan p;
        p.addItem(QStringLiteral("买跑鞋"), 22).title = QStringLiteral("买双跑鞋 ");
        p.addItem(QStringLiteral("体检"), 24).date = march(27);
        // 2 April is past the end of phase 1 on 31 March, and the date is still taken over. For a
        // milestone the line reads as a deadline, 4月2日前.
        p.addItem(QStringLiteral("报名"), 30, 1, true).date = QDate(2025, 4, 2);
        p.addItem(QStringLiteral("买泳镜"), 23);
        p.dropDraftTask(QStringLiteral("买泳镜"));
        // Dropped from the draft but already done: the item is neither removed nor mentioned. 约教练
        // below gets the same silence for being edited.
        p.addItem(QStringLiteral("办卡"), 21);
        p.dropDraftTask(QStringLiteral("办卡"));
        p.itemOf(QStringLiteral("办卡")).status = ItemStatus::done;
        p.addItem(QStringLiteral("约教练"), 25);
        p.dropDraftTask(QStringLiteral("约教练"));
        Item& coach = p.itemOf(QStringLiteral("约教练"));
        // The second argument marks the link as edited, the counterpart of setting
        // planLink->edited on a routine.
        coach.planLink = coach.planLink->copyWith(std::nullopt, true);
        // A new date for an edited item gives the line that it stays, without the suggestion that
        // an edited routine gets.
        p.addItem(QStringLiteral("称体重"), 26).date = march(28);
        Item& weigh = p.itemOf(QStringLiteral("称体重"));
        weigh.planLink = weigh.planLink->copyWith(std::nullopt, true);
        // A done item ignores a new title without any line.
        p.addItem(QStringLiteral("拍照"), 27).title = QStringLiteral("拍一张照");
        p.itemOf(QStringLiteral("拍照")).status = ItemStatus::done;
        // A milestone known only by its deadline.
        p.addItem(QStringLiteral("跑完 5 公里"), 31, 1, true);
        p.itemOf(QStringLiteral("跑完 5 公里")).scheduledAt.reset();
        // The deadline falls on the draft's date, 31 March, so the milestone must count as
        // unchanged although scheduledAt is empty.
        p.itemOf(QStringLiteral("跑完 5 公里")).deadline = FakeClock::at(2025, 3, 31, 23, 59);
        PlanDraftTask& shoes = p.addItem(QStringLiteral("试跑鞋"), 29);
        shoes.title = QStringLiteral("试两双跑鞋");
        shoes.date = march(30);

        const PlanDraftDiff diff = p.diff();
        QCOMPARE(diff.lines, (QStringList{
                                 QStringLiteral("「买跑鞋」改名为「买双跑鞋」"),
                                 QStringLiteral("「体检」改到 3月27日"),
                                 QStringLiteral("「报名」改到 4月2日前"),
                                 QStringLiteral("去掉「买泳镜」"),
                                 QStringLiteral("「称体重」你手动改过，保持不变"),
                                 QStringLiteral("「试跑鞋」改到 3月30日，改名为「试两双跑鞋」"),
                             }));
        QCOMPARE(keysOf(diff.removed), QStringList{"买泳镜"});
        // 买跑鞋, 体检, 报名 and 试跑鞋, in that order, so index 2 is the milestone moved to 2 April.
        QCOMPARE(diff.changed.size(), 4);
        QCOMPARE(diff.changed.at(2).after.date, QDate(2025, 4, 2));
    }

    // Covers draft tasks whose key the plan lacks, a key that the draft gives twice, and a key
    // that the plan has but whose routine is gone.
    void addedTasksAndKeysGivenTwice()
    {
        DiffPlan p;
        p.addRoutine(QStringLiteral("跑步"));
        PlanDraftTask swim;
        swim.key = QStringLiteral("游泳");
        swim.kind = PlanTaskKind::routine;
        swim.phase = 2;
        swim.title = QStringLiteral(" 游泳 ");
        swim.recurrence = RecurrenceType::weekly;
        swim.weekdays = {6};
        swim.time = QTime(9, 0);
        swim.minutes = 45;
        // No kind is set here or for race. The expected texts 一次 and 4月30日前 are item texts, so the
        // test relies on item being the default kind.
        PlanDraftTask goggles;
        goggles.key = QStringLiteral("泳镜");
        goggles.phase = 2;
        goggles.title = QStringLiteral("买泳镜");
        PlanDraftTask race;
        race.key = QStringLiteral("比赛");
        race.phase = 2;
        race.title = QStringLiteral("游完 1 公里");
        race.date = QDate(2025, 4, 30);
        race.milestone = true;
        PlanDraftTask laterSwim = swim;
        laterSwim.weekdays = {6, 7};
        PlanDraftTask ended = goggles;
        ended.key = QStringLiteral("旧的");
        ended.phase = 0; // below the first phase the draft may change
        // laterSwim follows two other new tasks, so the result can tell replacing the first swim
        // in its place from appending a second one.
        p.draft.tasks << swim << goggles << race << laterSwim << ended;
        // A draft task whose plan task lost its routine is dropped, not added.
        p.addRoutine(QStringLiteral("散步"));
        // Removes the routine just added for 散步, while plan and draft both keep the key. The task
        // must show up neither as added nor as removed.
        p.routines.removeLast();

        const PlanDraftDiff diff = p.diff();
        QCOMPARE(diff.lines, (QStringList{
                                 QStringLiteral("新增「游泳」：周六、周日 09:00 · 45 分钟"),
                                 QStringLiteral("新增「买泳镜」：一次"),
                                 QStringLiteral("新增「游完 1 公里」：4月30日前（里程碑）"),
                             }));
        QCOMPARE(diff.added.size(), 3);
        QCOMPARE(diff.added.first().weekdays, (QList<int>{6, 7})); // the later one, in the first one's place
        QVERIFY(diff.removed.isEmpty());
    }

    void phaseLines()
    {
        DiffPlan p;
        // Listed out of order to show that the result is sorted by phase index.
        p.draft.phases = {
            phase(0, march(1), march(20)),                    // ended in the plan: ignored
            phase(3, QDate(2025, 5, 11), QDate(2025, 5, 31)), // new
            phase(2, QDate(2025, 4, 1), QDate(2025, 5, 10)),  // extended
            phase(1, march(15), march(28)),                   // shortened
        };
        p.draft.phases[1].title = QStringLiteral(" 冲刺 ");
        const PlanDraftDiff diff = p.diff();
        QCOMPARE(diff.fromPhase, 1);
        // Phase 0 keeps the plan's end on 14 March although the draft says 20 March. The other
        // three phases come from the draft.
        QCOMPARE(diff.phases,
                 (QList<PlanPhase>{p.plan.phases.at(0), phase(1, march(15), march(28)),
                                   phase(2, QDate(2025, 4, 1), QDate(2025, 5, 10)), p.draft.phases.at(1)}));
        // The lines count phases from one while the fixture titles carry the index, hence 第 2
        // 阶段「阶段1」. A later end reads 延长到, an earlier one 改到, and the new title appears trimmed.
        QCOMPARE(diff.lines, (QStringList{
                                 QStringLiteral("第 2 阶段「阶段1」改到 3月28日"),
                                 QStringLiteral("第 3 阶段「阶段2」延长到 5月10日"),
                                 QStringLiteral("新增第 4 阶段「冲刺」：5月11日—5月31日"),
                             }));

        // Phase 0 is missing too but has ended, so only the missing phase 2 gets a line.
        p.draft.phases = {phase(1, march(15), march(31))};
        QCOMPARE(p.diff().lines, QStringList{QStringLiteral("去掉第 3 阶段「阶段2」")});
    }

    void twoEndedPhasesStayAsTheyAre()
    {
        DiffPlan p;
        // Phases 0 and 1 ended on 14 and 31 March, so on 5 April only phase 2 is open to the
        // draft.
        p.today = QDate(2025, 4, 5);
        p.addRoutine(QStringLiteral("热身"), 0);
        p.addRoutine(QStringLiteral("跑步"), 1);
        p.addRoutine(QStringLiteral("游泳"), 2).time = QTime(18, 0);
        // The draft moves both ended phases and, below, loses their tasks. None of it may reach
        // the phases, the lines or the removed list.
        p.draft.phases = {phase(0, march(1), march(10)), phase(1, march(11), march(25)),
                          phase(2, QDate(2025, 4, 1), QDate(2025, 4, 30))};
        p.dropDraftTask(QStringLiteral("热身"));
        p.dropDraftTask(QStringLiteral("跑步"));
        const PlanDraftDiff diff = p.diff();
        QCOMPARE(diff.fromPhase, 2);
        QCOMPARE(diff.phases, p.plan.phases);
        QCOMPARE(diff.lines, QStringList{QStringLiteral("「游泳」每天 07:30 · 20 分钟 → 每天 18:00 · 20 分钟")});
        QVERIFY(diff.removed.isEmpty());
    }

    void scheduleTexts_data()
    {
        QTest::addColumn<int>("kind"); // routine or item
        QTest::addColumn<int>("recurrence");
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("milestone");
        QTest::addColumn<QString>("text");
        // Enum values travel through the table as int and are cast back in the test.
        const int routine = int(PlanTaskKind::routine);
        const int item = int(PlanTaskKind::item);
        const int daily = int(RecurrenceType::daily);
        QTest::addRow("daily") << routine << daily << QList<int>{} << 20 << QDate() << false << "每天 07:30 · 20 分钟";
        // Weekdays given as 3, 1 come out as 周一、周三, and 0 minutes drops the whole minutes part.
        QTest::addRow("weekly, no minutes") << routine << int(RecurrenceType::weekly) << QList<int>{3, 1} << 0
                                            << QDate() << false << "周一、周三 07:30";
        QTest::addRow("monthly") << routine << int(RecurrenceType::monthly) << QList<int>{} << 5 << QDate() << false
                                 << "每月 15 号 07:30 · 5 分钟";
        // The recurrence and the 30 minutes are filled in to show that an item's text ignores
        // them.
        QTest::addRow("item without a date") << item << daily << QList<int>{} << 30 << QDate() << false << "一次";
        QTest::addRow("milestone without a date") << item << daily << QList<int>{} << 0 << QDate() << true << "里程碑";
        QTest::addRow("dated item") << item << daily << QList<int>{} << 0 << march(7) << false << "3月7日";
        QTest::addRow("dated milestone") << item << daily << QList<int>{} << 0 << QDate(2025, 10, 1) << true
                                         << "10月1日前（里程碑）";
    }
    void scheduleTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, recurrence);
        QFETCH(QList<int>, weekdays);
        QFETCH(int, minutes);
        QFETCH(QDate, date);
        QFETCH(bool, milestone);
        QFETCH(QString, text);
        PlanDraftTask task;
        task.kind = PlanTaskKind(kind);
        task.recurrence = RecurrenceType(recurrence);
        task.weekdays = weekdays;
        task.minutes = minutes;
        // Set for every row, but only the monthly text shows it, as 每月 15 号.
        task.monthDay = 15;
        task.time = QTime(7, 30);
        // An invalid date in the table means no date, so the task's optional has to stay empty.
        if (date.isValid())
            task.date = date;
        task.milestone = milestone;
        QCOMPARE(WishPlanEngine::draftSpec(task), text);
        // routineSpec takes loose values instead of a task and must word them identically. The 7,
        // 30 and 15 repeat the time and month day set above.
        if (task.kind == PlanTaskKind::routine)
            QCOMPARE(WishPlanEngine::routineSpec(7, 30, minutes, 15, task.recurrence, weekdays), text);
    }

    // Specs describe the entries as they are now, not as planned: the routine's new title, the
    // item's own date and state.
    void taskSpecsOfEveryLiveEntry()
    {
        DiffPlan p;
        p.addRoutine(QStringLiteral("跑步"));
        Routine& run = p.routineOf(QStringLiteral("跑步"));
        run.recurrenceType = RecurrenceType::weekly;
        // Unsorted, repeated and out of range: the spec must reduce 5, 1, 5, 9 to 1, 5.
        run.weekdays = {5, 1, 5, 9};
        run.title = QStringLiteral("晨跑");
        run.planLink->edited = true;
        p.addItem(QStringLiteral("买跑鞋"), 22);
        p.addItem(QStringLiteral("报名"), 31, 2, true);
        Item& enrol = p.itemOf(QStringLiteral("报名"));
        enrol.scheduledAt.reset();
        // With scheduledAt empty the deadline supplies the date: 2 April 23:59 becomes 2025-04-02.
        enrol.deadline = FakeClock::at(2025, 4, 2, 23, 59);
        enrol.status = ItemStatus::done;
        p.addItem(QStringLiteral("拍照"), 23);
        p.itemOf(QStringLiteral("拍照")).scheduledAt.reset();
        p.addItem(QStringLiteral("丢失"), 24);
        // Leaves the plan task 丢失 without its item, so five plan tasks yield four specs.
        p.items.removeLast();

        const QJsonArray specs = WishPlanEngine::taskSpecs(p.items, p.plan, p.routines);
        QCOMPARE(specs.size(), 4);
        QCOMPARE(specs.at(0).toObject(), (QJsonObject{{"key", "跑步"},
                                                      {"kind", "routine"},
                                                      {"phase", 1},
                                                      {"title", "晨跑"},
                                                      {"minutes", 20},
                                                      {"recurrence", "weekly"},
                                                      {"weekdays", QJsonArray{1, 5}},
                                                      {"monthDay", 1},
                                                      {"time", "07:30"},
                                                      {"edited", true}}));
        QCOMPARE(specs.at(1).toObject(), (QJsonObject{{"key", "买跑鞋"},
                                                      {"kind", "item"},
                                                      {"phase", 1},
                                                      {"title", "买跑鞋"},
                                                      {"minutes", 0},
                                                      {"date", "2025-03-22"},
                                                      {"milestone", false},
                                                      {"done", false},
                                                      {"edited", false}}));
        const QJsonObject milestone = specs.at(2).toObject();
        QCOMPARE(milestone.value("date").toString(), QStringLiteral("2025-04-02"));
        QCOMPARE(milestone.value("milestone").toBool(), true);
        QCOMPARE(milestone.value("done").toBool(), true);
        // 拍照 has neither a scheduled time nor a deadline, so the key date is left out altogether.
        QVERIFY(!specs.at(3).toObject().contains("date"));
    }

    // The window counts calendar days, not hours: 6 March 00:00 is over 14 times 24 hours before
    // 20 March 12:00 and still kept.
    void feedbackPayloadKeepsTheNewestPerKey()
    {
        WishPlan plan = plan_fixture::plan(march(1), {phase(0, march(1), march(31))});
        const auto add = [&plan](const char* key, PlanFeedbackKind kind, const DateTime& at) {
            plan.feedback.append(PlanFeedback{QString::fromUtf8(key), kind, at});
        };
        add("swim", PlanFeedbackKind::hard, FakeClock::at(2025, 3, 5, 23, 59)); // 15 days before: skipped
        add("run", PlanFeedbackKind::busy, FakeClock::at(2025, 3, 6, 0, 0));    // 14 days before: kept
        add("swim", PlanFeedbackKind::easy, FakeClock::at(2025, 3, 10, 8));
        add("run", PlanFeedbackKind::easy, FakeClock::at(2025, 3, 12, 8));
        add("stretch", PlanFeedbackKind::hard, FakeClock::at(2025, 3, 15, 8));
        add("stretch", PlanFeedbackKind::busy, FakeClock::at(2025, 3, 15, 8)); // same moment: the earlier stays
        add("run", PlanFeedbackKind::hard, FakeClock::at(2025, 3, 11, 8));     // older than the one above
        const QJsonArray payload = WishPlanEngine::feedbackPayload(plan, FakeClock::at(2025, 3, 20, 12));
        // Keys stand in the order of their first kept entry. The entry for swim on 5 March is
        // skipped, so run, kept from 6 March on, comes first; its entry of 12 March beats the
        // later added one of 11 March.
        QCOMPARE(payload, (QJsonArray{QJsonObject{{"key", "run"}, {"kind", "easy"}},
                                      QJsonObject{{"key", "swim"}, {"kind", "easy"}},
                                      QJsonObject{{"key", "stretch"}, {"kind", "hard"}}}));
    }
};

PLINDO_TEST(TstWishPlanDiff)
#include "tst_wish_plan_diff.moc"
