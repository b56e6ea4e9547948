// The daily plan bookkeeping and the busy table over a large personal store: 10,000 items in a SQLite file,
// loaded by the central state, among them three active plans of six two-week phases with 40 plan routines
// (one plan adjusts itself). BM_RefreshWishPlans moves the clock one day per iteration (evenings, so review
// evenings come round) and measures refreshWishPlans with its saves; BM_PlanBusyTable measures the busy table
// a planning request carries. Targets: refreshWishPlans at most 30 ms, planBusyTable at most 10 ms.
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

// Loads a large store under a clock that moves only on request, then times the daily plan refresh
// and the busy table. The constructor installs the clock first, derives the dates of plans and
// items from it, saves them and loads the state. The refresh benchmark steps the clock outside the
// timed part and changes the shared state as it goes. In a full run the busy table is registered
// second, so it is measured on the state and date that the refresh days left behind.
constexpr int kItems = 10'000;
constexpr int kPlans = 3;
constexpr int kPhases = 6;
constexpr int kPhaseDays = 14;
// Needs one entry per plan, since the loop over `kPlans` indexes it with `at`, which throws when
// out of range. The sum, 40, is checked again by the refresh benchmark.
constexpr std::array kRoutinesPerPlan{14, 13, 13};
constexpr int kItemsPerPlan = 24;

// Time stands still between calls of `nextDay`, so however long a refresh takes, it cannot slip
// into another day.
class SteppingClock final : public Clock {
public:
    explicit SteppingClock(const DateTime& start) : m_now(start) {}
    DateTime now() const override { return m_now; }
    void nextDay() { m_now = m_now.addDays(1); }

private:
    DateTime m_now;
};

struct RefreshWorld {
    // Declared first and therefore destroyed last, so the clock is still there while the state and
    // the storage are torn down.
    SteppingClock clock{DateTime::local(QDate::currentDate(), QTime(20, 30))};
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;
    int routinesInPlans = 0;

    RefreshWorld()
    {
        // Has to come before the first `clockNow` and `LogicalDay::today`, so the plans' dates and
        // the later steps share one time line.
        Clock::install(&clock);
        prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
        storage = std::make_unique<StorageService>(*prefs, secure);
        const DateTime now = clockNow();
        // Two weeks back, so the first phase has just ended and the second starts today. The 42
        // steps reach day 42, crossing the phase starts on days 14, 28 and 42.
        const QDate start = LogicalDay::today().addDays(-14);
        std::mt19937 random(20250323);

        QList<WishPlan> plans;
        QList<Routine> routines;
        QList<Item> items;
        for (int p = 0; p < kPlans; ++p) {
            WishPlan plan(QStringLiteral("plan-%1").arg(p), QStringLiteral("wish-%1").arg(p), now.addDays(-14));
            plan.startDate = start;
            // Only `plan-0` adjusts itself, which is why the benchmark watches the history of that
            // plan alone.
            plan.autoAdjust = p == 0;
            // Gives the plans weekdays 1, 3 and 5, so their review evenings fall on different
            // days.
            plan.reviewWeekday = 1 + p * 2;
            for (int ph = 0; ph < kPhases; ++ph)
                plan.phases.append(PlanPhase{ph, QStringLiteral("阶段 %1").arg(ph + 1), QString(),
                                             start.addDays(ph * kPhaseDays), start.addDays((ph + 1) * kPhaseDays - 1)});
            plan.targetDate = plan.endDate();
            for (int r = 0; r < kRoutinesPerPlan.at(p); ++r) {
                // Deals the routines out over the phases in turn. Daily ones have an index
                // divisible by 3, so they land in phases 0 and 3 only; the other phases hold
                // weekly routines.
                const int phase = r % kPhases;
                const QString key = QStringLiteral("r%1").arg(r);
                Routine routine(QStringLiteral("p%1-routine-%2").arg(p).arg(r), QStringLiteral("练习 %1 30 分钟").arg(r),
                                r % 3 ? RecurrenceType::weekly : RecurrenceType::daily, {1, 3, 5}, 6 + r, 30, now);
                routine.activeFrom = plan.phases.at(phase).start;
                routine.activeUntil = plan.phases.at(phase).end;
                routine.planLink = PlanLink(plan.id, plan.wishId, phase, key);
                routines.append(routine);
                plan.tasks.append(PlanTask{key, PlanTaskKind::routine, phase, routine.title, routine.id, 30, false});
                ++routinesInPlans;
            }
            for (int i = 0; i < kItemsPerPlan; ++i) {
                const int phase = i % kPhases;
                // Item 0 is linked to the plan under `_project` but gets no time and no entry in
                // the plan's tasks, which leaves 23 item tasks per plan.
                const QString key = i == 0 ? QStringLiteral("_project") : QStringLiteral("i%1").arg(i);
                Item item(QStringLiteral("p%1-item-%2").arg(p).arg(i), QStringLiteral("准备 %1").arg(i), now, now);
                if (i > 0) {
                    item.scheduledAt = DateTime::local(plan.phases.at(phase).start.addDays(i % kPhaseDays), QTime(19, 0));
                    plan.tasks.append(PlanTask{key, PlanTaskKind::item, phase, item.title, item.id, 0, i % 5 == 0});
                }
                item.planLink = PlanLink(plan.id, plan.wishId, phase, key);
                items.append(item);
            }
            plans.append(plan);
        }
        // The 72 plan items are topped up with 9,928 loose ones: half scheduled, three in ten with
        // a deadline, the rest without a time.
        while (items.size() < kItems) {
            Item item(QStringLiteral("item-%1").arg(items.size()), QStringLiteral("事项 %1").arg(items.size()), now,
                      now);
            const int kind = int(random() % 10);
            if (kind < 5)
                item.scheduledAt = now.addMinutes(qint64(random() % 100'000) - 50'000);
            else if (kind < 8)
                item.deadline = now.addMinutes(qint64(random() % 100'000) - 20'000);
            if (random() % 10 < 3)
                item.status = ItemStatus::done;
            items.append(item);
        }

        prefs->setBool(QStringLiteral("seeded_v1"), true);
        QCoro::waitFor(storage->saveRoutines(routines));
        QCoro::waitFor(storage->saveItems(items));
        QCoro::waitFor(storage->saveWishPlans(plans));
        state = std::make_unique<AppState>(*storage);
        QCoro::waitFor(state->load(false));
    }
    // The destructor body runs before the members are destroyed, so the installed pointer is
    // replaced while the clock still exists.
    ~RefreshWorld() { Clock::install(nullptr); }
};

RefreshWorld& world()
{
    static RefreshWorld instance;
    return instance;
}

void BM_RefreshWishPlans(benchmark::State& state)
{
    RefreshWorld& w = world();
    int changedDays = 0;
    int lightened = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.clock.nextDay();
        // Read after the clock step and before the refresh, so a difference afterwards comes from
        // the refresh itself.
        const int epoch = w.state->localChangeEpoch();
        const qsizetype revisions = w.state->wishPlanById(QStringLiteral("plan-0"))->history.size();
        state.ResumeTiming();
        // Waits for the refresh to finish, which keeps the saves it awaits inside the measured
        // time.
        QCoro::waitFor(w.state->refreshWishPlans());
        state.PauseTiming();
        // Counts days, not changes: a refresh that moves the epoch several times still adds one.
        // The plan is looked up afresh on the next line, so no result of the earlier lookup is
        // used across the refresh.
        changedDays += w.state->localChangeEpoch() != epoch ? 1 : 0;
        lightened += w.state->wishPlanById(QStringLiteral("plan-0"))->history.size() != revisions ? 1 : 0;
        state.ResumeTiming();
    }
    // Without a single changed day the loop would have timed refreshes that had nothing to do, so
    // that is reported as an error.
    if (w.routinesInPlans != 40 || w.state->items().size() < kItems || changedDays == 0)
        state.SkipWithError("the plans are not as promised or no day changed anything");
    state.counters["items"] = double(w.state->items().size());
    state.counters["changedDays"] = double(changedDays);
    state.counters["lightened"] = double(lightened);
}
// Six weeks of evenings: phase switches, weekly roll-ups and review evenings all come round.
BENCHMARK(BM_RefreshWishPlans)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(42);

void BM_PlanBusyTable(benchmark::State& state)
{
    RefreshWorld& w = world();
    int weekdays = 0;
    for (auto _ : state) {
        const PlanBusyTable table = w.state->planBusyTable();
        weekdays = int(table.size());
        benchmark::DoNotOptimize(table.size());
    }
    // An empty table or a short item list would make the time meaningless, so either one is
    // reported as an error.
    if (weekdays == 0 || w.state->items().size() < kItems)
        state.SkipWithError("the busy table is empty");
    state.counters["items"] = double(w.state->items().size());
    state.counters["weekdays"] = double(weekdays);
}
BENCHMARK(BM_PlanBusyTable)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
