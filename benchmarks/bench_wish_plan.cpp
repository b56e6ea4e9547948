// The plan engine over a year-long plan: 3 phases of 120 days, 30 routines (10 per phase, daily, weekly
// and monthly), 60 items (20 per phase, some milestones) and a year of routine check-ins, stored in a
// SQLite file and loaded by the central state, whose check-in test the engine queries. Measures the
// snapshot (with the lookup of the plan's routines and items) and the weekly roll-up with six weeks to add
// and the older weeks of the last 85 days to top up. Targets: each under 2 ms.
#include "plans/wish_plan_engine.h"
#include "seeded_state.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

// Builds one plan world, stores it, loads it back and times the plan engine against it. The
// world's constructor writes routines, items, check-ins and the plan through the storage service
// before the state loads them. Both benchmarks share that single static world: they hand the
// engine its `plan` member, while routines, items and the done test come from the loaded state.
// Neither benchmark writes a result back to the plan, so the iterations all start from the same
// input.
constexpr int kPhaseDays = 120;
constexpr int kRoutinesPerPhase = 10;
constexpr int kItemsPerPhase = 20;

// Members are destroyed in reverse order, so the state goes first, then the storage service it was
// built on, then the stores, and the temporary directory last, once the store object for the file
// in it is gone. Keep that order when adding members.
struct PlanWorld {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;
    WishPlan plan{QStringLiteral("plan-bench"), QStringLiteral("wish-bench"), clockNow().addDays(-300)};
    QDate today;

    PlanWorld()
    {
        prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
        storage = std::make_unique<StorageService>(*prefs, secure);
        today = LogicalDay::today();
        std::mt19937 random(20250310);
        const DateTime now = clockNow();
        // Starting 300 days back puts today in the third phase: counted from today, the phases
        // cover days -300 to -181, -180 to -61 and -60 to +59.
        const QDate start = today.addDays(-300);
        plan.startDate = start;
        for (int p = 0; p < 3; ++p) {
            plan.phases.append(PlanPhase{p, QStringLiteral("阶段 %1").arg(p + 1), QStringLiteral("目标"),
                                         start.addDays(p * kPhaseDays), start.addDays((p + 1) * kPhaseDays - 1)});
        }
        plan.targetDate = plan.endDate();

        QList<Routine> routines;
        QList<Item> items;
        QSet<QString> checkins;
        for (const PlanPhase& phase : std::as_const(plan.phases)) {
            for (int r = 0; r < kRoutinesPerPhase; ++r) {
                const RecurrenceType recurrence =
                    r < 4 ? RecurrenceType::daily : (r < 8 ? RecurrenceType::weekly : RecurrenceType::monthly);
                Routine routine(QStringLiteral("routine-%1-%2").arg(phase.index).arg(r),
                                QStringLiteral("练习 %1").arg(r), recurrence, {1 + r % 3, 4, 6}, 7 + r, 0, now);
                // Only routines 8 and 9 are monthly, which gives days 25 and 28, dates that exist
                // in every month.
                routine.monthDay = 1 + r * 3;
                routine.activeFrom = phase.start;
                routine.activeUntil = phase.end;
                // True for the third phase's routines alone, since the first two phases have
                // ended.
                routine.enabled = phase.contains(today);
                const QString key = QStringLiteral("r%1-%2").arg(phase.index).arg(r);
                routine.planLink = PlanLink(plan.id, plan.wishId, phase.index, key);
                plan.tasks.append(
                    PlanTask{key, PlanTaskKind::routine, phase.index, routine.title, routine.id, 30, false});
                // Check-ins stop at today, so a routine of the third phase gets 61 candidate days
                // (-60 to 0) out of its 120.
                for (QDate day = phase.start; day <= phase.end && day <= today; day = day.addDays(1)) {
                    // A random number is drawn just for scheduled days, so changing a schedule
                    // shifts the draws of everything built after it, despite the fixed seed.
                    if (routine.scheduledOn(day) && random() % 10 < 7)
                        checkins.insert(CheckinSync::keyFor(day, routine.id));
                }
                routines.append(routine);
            }
            for (int i = 0; i < kItemsPerPhase; ++i) {
                Item item(QStringLiteral("item-%1-%2").arg(phase.index).arg(i), QStringLiteral("准备 %1").arg(i), now,
                          now);
                // The last item falls on day 114 of its phase, inside the 120. In the third phase
                // items 0 to 9 are due before today and may be done; item 10 is due today and
                // stays open.
                const QDate due = phase.start.addDays(i * 6);
                item.deadline = DateTime::local(due, QTime(20, 0));
                if (due < today && random() % 10 < 8)
                    item.status = ItemStatus::done;
                const QString key = QStringLiteral("i%1-%2").arg(phase.index).arg(i);
                item.planLink = PlanLink(plan.id, plan.wishId, phase.index, key);
                plan.tasks.append(PlanTask{key, PlanTaskKind::item, phase.index, item.title, item.id, 0, i % 10 == 9});
                items.append(item);
            }
        }
        plan.pauses = {PlanPause{start.addDays(50), start.addDays(56)}};

        // The weekly roll-ups the plan's life so far stored, up to six weeks ago.
        const auto everyCheckin = [&checkins](const QString& id, QDate day) {
            return checkins.contains(CheckinSync::keyFor(day, id));
        };
        // Replays the weeks in order, each call seeing the progress the previous one left in the
        // plan. It makes 36 calls, from day 7 to day 252 after the start, the last one 48 days
        // before today.
        for (QDate day = start.addDays(7); day < today.addDays(-42); day = day.addDays(7)) {
            // A result is the whole list and replaces the old one; without a result the stored
            // progress stays as it is.
            if (auto weeks = WishPlanEngine::rollup(plan, routines, day, everyCheckin))
                plan.progress = *weeks;
        }

        prefs->setBool(QStringLiteral("seeded_v1"), true);
        // Each `waitFor` blocks until its save has finished, so the state created below loads
        // complete data.
        QCoro::waitFor(storage->saveRoutines(routines));
        QCoro::waitFor(storage->saveItems(items));
        QCoro::waitFor(storage->saveWishPlans({plan}));
        storage->saveRoutineCheckins(QStringList(checkins.cbegin(), checkins.cend()));
        state = std::make_unique<AppState>(*storage);
        QCoro::waitFor(state->load(false));
    }

    QList<Routine> planRoutines() const { return state->planRoutines(plan.id); }
    QList<Item> planItems() const { return state->planItems(plan.id); }

    // Captures a raw pointer to the state, so the returned test must not outlive this world. The
    // static instance outlives both benchmarks that use it.
    WishPlanEngine::DoneTest isDone() const
    {
        return [s = state.get()](const QString& id, QDate day) { return s->isRoutineDoneOn(id, day); };
    }
};

// Built on the first call, ahead of the timed loop, and only once, even when the library reruns a
// benchmark to settle its iteration count.
PlanWorld& world()
{
    static PlanWorld instance;
    return instance;
}

void BM_PlanSnapshot(benchmark::State& state)
{
    PlanWorld& w = world();
    const WishPlanEngine::DoneTest isDone = w.isDone();
    int stats = 0;
    for (auto _ : state) {
        const PlanSnapshot snapshot =
            WishPlanEngine::snapshot(w.plan, w.planRoutines(), w.planItems(), w.today, isDone);
        stats = int(snapshot.taskStats.size());
        benchmark::DoNotOptimize(snapshot.pace);
    }
    if (stats == 0)
        state.SkipWithError("no routine of the running phase was counted");
    state.counters["taskStats"] = stats;
}
BENCHMARK(BM_PlanSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlanRollup(benchmark::State& state)
{
    PlanWorld& w = world();
    const WishPlanEngine::DoneTest isDone = w.isDone();
    qsizetype weeks = 0;
    for (auto _ : state) {
        // The routine lookup is part of the measured time. The result is deliberately kept out of
        // `w.plan`: once stored there, later iterations would start from weeks already added.
        const auto progress = WishPlanEngine::rollup(w.plan, w.planRoutines(), w.today, isDone);
        weeks = progress ? progress->size() : 0;
        benchmark::DoNotOptimize(progress);
    }
    if (weeks == 0)
        state.SkipWithError("the roll-up found nothing to add");
    state.counters["weeks"] = double(weeks);
    state.counters["storedWeeks"] = double(w.plan.progress.size());
}
BENCHMARK(BM_PlanRollup)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
