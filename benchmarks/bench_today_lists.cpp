// What the Today tab chooses at every rebuild over a large personal store: 10,000 items in a SQLite file,
// loaded by the central state (open, done today and earlier, scheduled and due around today, some of a
// wish plan), and 30 routines with check-ins. Measures TodayLists::choose (overdue and today lists, plan
// split, routines, done items and the counters), unfrozen and while one completion lingers with the order
// frozen. Target: 20 ms each.
#include "seeded_state.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "state/today_lists.h"
#include "utils/clock.h"
#include "utils/logical_day.h"
#include "utils/timer_source.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

constexpr int kItems = 10'000;
constexpr int kRoutines = 30;
// Must stay below kItems: the first 400 items are the ones linked to the plan.
constexpr int kPlanItems = 400;

// Lingers that never end while measuring: the frozen order stays for every iteration.
class HeldTimers final : public TimerSource {
public:
    // Drops the callback, so no linger can run out, and hands back a new id each time, starting at
    // 1.
    int start(std::chrono::milliseconds, std::function<void()>) override { return ++m_last; }
    void cancel(int) override {}

private:
    int m_last = 0;
};

// The state is built on the storage, and the storage on the two stores, so the members stand in
// that order and are destroyed in reverse.
struct TodayWorld {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;
    HeldTimers timers;

    TodayWorld()
    {
        prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
        storage = std::make_unique<StorageService>(*prefs, secure);
        const DateTime now = clockNow();
        // The fixed seed repeats the same draws on each run. The dates are offsets from the
        // current time, so they move with the clock and the lists stay filled around today.
        std::mt19937 random(20250310);

        WishPlan plan(QStringLiteral("plan-1"), QStringLiteral("wish-1"), now.addDays(-20));
        plan.startDate = LogicalDay::today().addDays(-20);
        QList<Item> items;
        for (int i = 0; i < kItems; ++i) {
            Item item(QStringLiteral("item-%1").arg(i), QStringLiteral("事项 %1").arg(i), now, now);
            item.quadrant = Quadrant(random() % 5);
            const int kind = int(random() % 10);
            // Kinds 0 to 4, half the items, are scheduled from 30,000 minutes back to 9,999 ahead,
            // about 21 days to 7. Kinds 5 to 7 get a deadline within about 14 days either way, and
            // 8 and 9 get no date. The qint64 cast comes before the subtraction because the draw
            // is unsigned and would wrap below zero.
            if (kind < 5)
                item.scheduledAt = now.addMinutes(qint64(random() % 40'000) - 30'000);
            else if (kind < 8)
                item.deadline = now.addMinutes(qint64(random() % 40'000) - 20'000);
            // About three items in ten are done, completed at most 2,999 minutes ago, just under
            // 50 hours, so completions fall both today and on earlier days.
            if (random() % 10 < 3) {
                item.status = ItemStatus::done;
                item.completedAt = now.addMinutes(-qint64(random() % 3'000));
            }
            if (i < kPlanItems)
                item.planLink = PlanLink(plan.id, plan.wishId, 0, QStringLiteral("t%1").arg(i));
            items.append(item);
        }
        QList<Routine> routines;
        for (int r = 0; r < kRoutines; ++r) {
            // Numbers divisible by 3 are weekly, which gives 10 weekly and 20 daily routines. The
            // value 6 + r % 16 runs from 6 to 21 and starts over at 6 for routine 16.
            Routine routine(QStringLiteral("routine-%1").arg(r), QStringLiteral("例行 %1").arg(r),
                            r % 3 ? RecurrenceType::daily : RecurrenceType::weekly, {1, 3, 5}, 6 + r % 16, 0, now);
            if (r < 5)
                routine.planLink = PlanLink(plan.id, plan.wishId, 0, QStringLiteral("r%1").arg(r));
            routines.append(routine);
        }

        prefs->setBool(QStringLiteral("seeded_v1"), true);
        QCoro::waitFor(storage->saveItems(items));
        QCoro::waitFor(storage->saveRoutines(routines));
        QCoro::waitFor(storage->saveWishPlans({plan}));
        // Made after the saves, so that load finds the whole store in place.
        state = std::make_unique<AppState>(*storage);
        QCoro::waitFor(state->load(false));
        // Checks in routines 0, 2 and so on to 28, 15 of the 30. This goes through the state, so
        // it has to follow the load.
        for (int r = 0; r < kRoutines; r += 2)
            QCoro::waitFor(state->toggleRoutineCheckin(routines.at(r).id));
    }
};

// Built on the first call and shared by both benchmarks, so a change one makes to the state stays
// for the other unless it is undone.
TodayWorld& world()
{
    static TodayWorld instance;
    return instance;
}

// Fails the run when the lists are too thin for the timing to mean anything, then publishes their
// sizes next to it.
void report(benchmark::State& bench, const TodayChoice& choice)
{
    if (choice.todayList.size() + choice.overdue.size() < 1'000 || choice.planItems.isEmpty() ||
        choice.doneItems.isEmpty() || choice.ownRoutines.isEmpty())
        bench.SkipWithError("the store does not fill the Today lists");
    bench.counters["overdue"] = double(choice.overdue.size());
    bench.counters["today"] = double(choice.todayList.size());
    bench.counters["done"] = double(choice.counts.done);
    bench.counters["total"] = double(choice.counts.total);
}

void BM_ChooseToday(benchmark::State& bench)
{
    TodayWorld& w = world();
    TodayLists lists(*w.state, w.timers);
    TodayChoice choice;
    for (auto _ : bench) {
        choice = lists.choose();
        benchmark::DoNotOptimize(choice);
    }
    report(bench, choice);
}
BENCHMARK(BM_ChooseToday)->Unit(benchmark::kMillisecond)->UseRealTime();

// Completes one item first, then times choosing while that item still lingers.
void BM_ChooseTodayFrozen(benchmark::State& bench)
{
    TodayWorld& w = world();
    TodayLists lists(*w.state, w.timers);
    const TodayChoice before = lists.choose();
    // Taken from the middle of the list, so that holding its place differs from sinking to the
    // end.
    const QString completed = before.todayList.at(before.todayList.size() / 2).id;
    QCoro::waitFor(lists.complete(completed));
    TodayChoice choice;
    for (auto _ : bench) {
        choice = lists.choose();
        benchmark::DoNotOptimize(choice);
    }
    // An equal size shows that the completed item is still listed, and frozen() that the order is
    // still held. Without both, the loop would have timed the unfrozen case.
    if (!lists.frozen() || choice.todayList.size() != before.todayList.size())
        bench.SkipWithError("the completion did not hold its place");
    report(bench, choice);
    // Puts the item back to open, since the world is shared.
    QCoro::waitFor(w.state->setStatus(completed, ItemStatus::todo));
}
BENCHMARK(BM_ChooseTodayFrozen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // A core application is enough, as no widget is made here.
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
