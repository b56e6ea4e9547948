// The adjust sheet's preview and the to-do tab's plan filter over a large personal store: 10,000 items in a
// SQLite file, loaded by the central state, among them the entries of four plans (active, paused, completed,
// and a six-phase plan of 80 tasks). Measures diffDraft of an adjusted 80-task, six-phase draft against
// that plan (entries looked up once, as the sheet does before it previews) and openPlanTaskItems over all
// items. Targets: diffDraft under 1 ms, openPlanTaskItems under 10 ms.
#include "plans/wish_plan_engine.h"
#include "seeded_state.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

// Fills a store with plan entries and loose items, loads it, and times two read-only questions:
// how a draft differs from its plan, and which plan items are open. The six-phase plan and its
// draft are built side by side from the same loops, so each difference between them is made on
// purpose. The diff works on the plan and draft kept in the world and on entries fetched once
// after loading. The open-item query goes to the loaded state each time. Both benchmarks share one
// static world and leave it unchanged.
constexpr int kItems = 10'000;
constexpr int kPhases = 6;
constexpr int kPhaseDays = 28;
constexpr int kTasksPerPhase = 14; // 80 tasks: 7 routines and 7 items per phase, the last phase 3 routines
constexpr int kOtherPlanItems = 1'000;

// Declaration order matters for teardown: state, storage service and stores are destroyed before
// the temporary directory that holds the database file.
struct LookupWorld {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;
    WishPlan plan{QStringLiteral("plan-six"), QStringLiteral("wish-six"), clockNow().addDays(-60)};
    PlanDraft draft;
    QList<Item> planItems;
    QList<Routine> planRoutines;
    QDate today;

    LookupWorld()
    {
        prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
        storage = std::make_unique<StorageService>(*prefs, secure);
        today = LogicalDay::today();
        const DateTime now = clockNow();
        std::mt19937 random(20250320);

        QList<Item> items;
        QList<Routine> routines;
        // Needs `today` set already, and has to run before the next line, which copies the
        // finished plan into the list to be saved.
        buildSixPhasePlan(now, items, routines);
        QList<WishPlan> plans{plan};
        const std::array<WishPlanStatus, 3> statuses{WishPlanStatus::active, WishPlanStatus::paused,
                                                     WishPlanStatus::completed};
        // These three plans have no phases or tasks of their own; they exist for their status and
        // for the 1,000 items linked to each, which the open-item query has to sort through.
        for (int p = 0; p < 3; ++p) {
            WishPlan other(QStringLiteral("plan-%1").arg(p), QStringLiteral("wish-%1").arg(p), now.addDays(-30));
            other.status = statuses.at(p);
            plans.append(other);
            for (int i = 0; i < kOtherPlanItems; ++i) {
                Item item(QStringLiteral("plan-%1-item-%2").arg(p).arg(i), QStringLiteral("计划事项 %1").arg(i), now,
                          now);
                // The first item of each plan carries the key `_project` instead of a numbered
                // task key.
                item.planLink = PlanLink(other.id, other.wishId, 0,
                                         i == 0 ? QStringLiteral("_project") : QStringLiteral("t%1").arg(i));
                timeItem(item, random, now);
                items.append(item);
            }
        }
        // Tops the list up to exactly 10,000: 42 items of the six-phase plan and 3,000 of the
        // others leave 6,958 loose ones. The current size serves as the id, so ids stay unique
        // while the list grows.
        while (items.size() < kItems) {
            Item item(QStringLiteral("item-%1").arg(items.size()), QStringLiteral("事项 %1").arg(items.size()), now,
                      now);
            timeItem(item, random, now);
            items.append(item);
        }

        prefs->setBool(QStringLiteral("seeded_v1"), true);
        QCoro::waitFor(storage->saveRoutines(routines));
        QCoro::waitFor(storage->saveItems(items));
        QCoro::waitFor(storage->saveWishPlans(plans));
        state = std::make_unique<AppState>(*storage);
        QCoro::waitFor(state->load(false));
        // Fetched once here, so the diff benchmark does not pay for searching the whole store.
        planItems = state->planItems(plan.id);
        planRoutines = state->planRoutines(plan.id);
    }

    // Gives half the items a scheduled time, three in ten a deadline and the rest no time at all,
    // then marks about three in ten done. The number of draws depends on the kind, so the order of
    // calls decides what each item gets.
    static void timeItem(Item& item, std::mt19937& random, const DateTime& now)
    {
        const int kind = int(random() % 10);
        // The generator's numbers are unsigned, so the cast to a signed type comes before the
        // subtraction: a draw of 10,000 must become -40,000 minutes and not wrap round. Scheduled
        // times thus lie up to about 35 days either side of now, and deadlines from 14 days ago to
        // 55 days ahead.
        if (kind < 5)
            item.scheduledAt = now.addMinutes(qint64(random() % 100'000) - 50'000);
        else if (kind < 8)
            item.deadline = now.addMinutes(qint64(random() % 100'000) - 20'000);
        if (random() % 10 < 3)
            item.status = ItemStatus::done;
    }

    // Six four-week phases from 60 days ago; each phase has 7 routine tasks and 7 item tasks (the last
    // phase 3 routines), and the draft of as many tasks moves every third routine, renames every fourth item,
    // moves every third item, drops two tasks, adds two and stretches the phases that have not ended.
    void buildSixPhasePlan(const DateTime& now, QList<Item>& items, QList<Routine>& routines)
    {
        // Counted from today, the phases start on days -60, -32, -4, 24, 52 and 80, so two have
        // ended and the third is running.
        const QDate start = today.addDays(-60);
        plan.startDate = start;
        for (int p = 0; p < kPhases; ++p)
            plan.phases.append(PlanPhase{p, QStringLiteral("阶段 %1").arg(p + 1), QStringLiteral("目标"),
                                         start.addDays(p * kPhaseDays), start.addDays((p + 1) * kPhaseDays - 1)});
        plan.targetDate = plan.endDate();
        for (const PlanPhase& phase : std::as_const(plan.phases)) {
            PlanPhase drafted = phase;
            // Phases 0 and 1 keep their ends. The others end later by their index: phase 2 moves
            // from day 23 to day 25, phase 5 from day 107 to day 112.
            if (!(phase.end < today))
                drafted.end = phase.end.addDays(phase.index);
            draft.phases.append(drafted);
            const int routineTasks = phase.index == kPhases - 1 ? 3 : kTasksPerPhase / 2;
            for (int r = 0; r < routineTasks; ++r) {
                const QString key = QStringLiteral("r%1-%2").arg(phase.index).arg(r);
                Routine routine(QStringLiteral("routine-%1").arg(key), QStringLiteral("练习 %1").arg(key),
                                r % 2 ? RecurrenceType::weekly : RecurrenceType::daily, {1, 3, 5}, 7 + r, 0, now);
                routine.activeFrom = phase.start;
                routine.activeUntil = phase.end;
                routine.planLink = PlanLink(plan.id, plan.wishId, phase.index, key, r == 5);
                routines.append(routine);
                plan.tasks.append(
                    PlanTask{key, PlanTaskKind::routine, phase.index, routine.title, routine.id, 30, false});
                // The plan has taken this task by now and the draft has not, which makes it a
                // removal. Skipping earlier would take it out of both.
                if (r == 6 && phase.index == kPhases - 2)
                    continue; // dropped by the draft
                PlanDraftTask task;
                // Plan and draft share the key, so both entries stand for the same task and the
                // fields below decide whether it counts as altered.
                task.key = key;
                task.kind = PlanTaskKind::routine;
                task.phase = phase.index;
                task.title = routine.title;
                task.minutes = 30;
                task.recurrence = routine.recurrenceType;
                task.weekdays = routine.weekdays;
                // Routines 0, 3 and 6 move one hour later, for example 10:00 to 11:00 for routine
                // 3; the others keep the hour they were created with.
                task.time = QTime(r % 3 == 0 ? 8 + r : 7 + r, 0);
                draft.tasks.append(task);
            }
            for (int i = 0; i < kTasksPerPhase / 2; ++i) {
                const QString key = QStringLiteral("i%1-%2").arg(phase.index).arg(i);
                Item item(QStringLiteral("item-%1").arg(key), QStringLiteral("准备 %1").arg(key), now, now);
                const QDate day = phase.start.addDays(i * 4);
                item.scheduledAt = DateTime::local(day, QTime(19, 0));
                item.planLink = PlanLink(plan.id, plan.wishId, phase.index, key);
                items.append(item);
                plan.tasks.append(PlanTask{key, PlanTaskKind::item, phase.index, item.title, item.id, 0, i == 6});
                if (i == 5 && phase.index == kPhases - 1)
                    continue; // dropped by the draft
                PlanDraftTask task;
                task.key = key;
                task.phase = phase.index;
                // Items 0 and 4 get a new title and items 0, 3 and 6 move two days, so item 0
                // changes in both ways. The latest date, 24 + 2 days after the phase start, still
                // lies within the 28 days.
                task.title = i % 4 == 0 ? item.title + QStringLiteral("（改）") : item.title;
                task.date = i % 3 == 0 ? day.addDays(2) : day;
                task.milestone = i == 6;
                draft.tasks.append(task);
            }
        }
        PlanDraftTask added;
        added.key = QStringLiteral("new-routine");
        added.kind = PlanTaskKind::routine;
        added.phase = kPhases - 1;
        added.title = QStringLiteral("新的练习");
        added.minutes = 20;
        draft.tasks.append(added);
        // Appending copied the routine, so the same object can be reused; the new item keeps its
        // phase and its 20 minutes. Two tasks added for two dropped leave the draft at 80.
        added.key = QStringLiteral("new-item");
        added.kind = PlanTaskKind::item;
        added.title = QStringLiteral("新的准备");
        draft.tasks.append(added);
    }
};

LookupWorld& world()
{
    static LookupWorld instance;
    return instance;
}

void BM_DiffDraft(benchmark::State& state)
{
    LookupWorld& w = world();
    qsizetype lines = 0;
    for (auto _ : state) {
        const PlanDraftDiff diff = WishPlanEngine::diffDraft(w.draft, w.planItems, w.plan, w.planRoutines, w.today);
        lines = diff.lines.size();
        benchmark::DoNotOptimize(diff.changed.size());
    }
    // Reports an error in place of a time when the data no longer fits the promise, so a diff of
    // nothing cannot pass as a fast one.
    if (lines == 0 || w.plan.tasks.size() < 80)
        state.SkipWithError("the draft changed nothing or the plan is too small");
    state.counters["tasks"] = double(w.plan.tasks.size());
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_DiffDraft)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OpenPlanTaskItems(benchmark::State& state)
{
    LookupWorld& w = world();
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<Item> open = w.state->openPlanTaskItems();
        found = open.size();
        benchmark::DoNotOptimize(open.constData());
    }
    // Checks the loaded state and not the list built above, so items lost in saving or loading
    // would show up here.
    if (found == 0 || w.state->items().size() < kItems)
        state.SkipWithError("no open plan item among the items");
    state.counters["items"] = double(w.state->items().size());
    state.counters["open"] = double(found);
}
BENCHMARK(BM_OpenPlanTaskItems)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
