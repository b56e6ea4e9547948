// The central state over a large item list kept in a real SQLite preferences file. Load: the store opened
// cold from the file (every row read), then AppState::load (decode, records rebuilt, load-time clean-up and
// the full reminder rebuild), with TZ unset (the zone from /etc/localtime, as on a desktop) and set. Queries:
// every item query over 100,000 loaded items, and one item ticked through the state followed by the queries
// that keep results between calls. Targets: cold load of 10,000 items within 40 ms with TZ unset; each query
// within 10 ms.
#include "bench_probes.h"
#include "bench_main.h"
#include "sample_items.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "utils/logical_day.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>

namespace {

// A preferences file holding `count` items, written once through the storage service.
struct StoredItems {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("prefs.sqlite"));

    explicit StoredItems(int count)
    {
        auto prefs = SqlitePrefsStore::open(path);
        InMemorySecureStore secure;
        StorageService storage(*prefs, secure);
        prefs->setBool(QStringLiteral("seeded_v1"), true);
        QCoro::waitFor(storage.saveItems(sampleItems(count)));
    }
};

std::map<int, std::unique_ptr<StoredItems>>& files()
{
    static std::map<int, std::unique_ptr<StoredItems>> byCount;
    return byCount;
}

StoredItems& fileWith(int count)
{
    auto& slot = files()[count];
    if (!slot)
        slot = std::make_unique<StoredItems>(count);
    return *slot;
}

// The state of a whole program run: the store opened from the file, the storage and the loaded state.
struct LoadedState {
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;

    explicit LoadedState(const QString& path)
        : prefs(SqlitePrefsStore::open(path)), storage(std::make_unique<StorageService>(*prefs, secure)),
          state(std::make_unique<AppState>(*storage))
    {
        QCoro::waitFor(state->load(false));
    }
    ~LoadedState()
    {
        state.reset();
        storage.reset();
        prefs.reset();
    }
};

void setZone(const char* tz)
{
    if (tz)
        qputenv("TZ", tz);
    else
        qunsetenv("TZ");
    tzset();
}

void runColdLoad(benchmark::State& state, const char* tz)
{
    const int count = int(state.range(0));
    StoredItems& file = fileWith(count);
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    setZone(tz);
    for (auto _ : state) {
        auto loaded = std::make_unique<LoadedState>(file.path);
        state.PauseTiming();
        const bool empty = loaded->state->items().isEmpty();
        loaded.reset(); // tearing down is not part of the start
        state.ResumeTiming();
        if (empty) {
            state.SkipWithError("nothing loaded");
            break;
        }
    }
    setZone(hadZone ? zoneBefore.constData() : nullptr);
    state.counters["items"] = count;
}

void BM_LoadColdTzUnset(benchmark::State& state)
{
    runColdLoad(state, nullptr);
}
BENCHMARK(BM_LoadColdTzUnset)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadColdTzSet(benchmark::State& state)
{
    runColdLoad(state, "Asia/Shanghai");
}
BENCHMARK(BM_LoadColdTzSet)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

std::unique_ptr<LoadedState>& queryState()
{
    static std::unique_ptr<LoadedState> loaded;
    return loaded;
}

AppState& loadedState()
{
    auto& loaded = queryState();
    if (!loaded)
        loaded = std::make_unique<LoadedState>(fileWith(100'000).path);
    return *loaded->state;
}

template <typename Query> void runQuery(benchmark::State& state, Query query)
{
    AppState& appState = loadedState();
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto result = query(appState);
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = double(rows);
}

#define PLINDO_QUERY_BENCHMARK(name, call)                                                                             \
    void BM_##name(benchmark::State& state)                                                                            \
    {                                                                                                                  \
        runQuery(state, [](AppState& s) { return call; });                                                             \
    }                                                                                                                  \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->UseRealTime()

PLINDO_QUERY_BENCHMARK(Items, s.items());
PLINDO_QUERY_BENCHMARK(TodayItems, s.todayItems());
PLINDO_QUERY_BENCHMARK(InboxItems, s.inboxItems());
PLINDO_QUERY_BENCHMARK(UnscheduledItems, s.unscheduledItems());
PLINDO_QUERY_BENCHMARK(ScheduledOnToday, s.scheduledOn(LogicalDay::today()));
PLINDO_QUERY_BENCHMARK(DeadlinesOnToday, s.deadlinesOn(LogicalDay::today()));
PLINDO_QUERY_BENCHMARK(CompletedTopLevel, s.completedTopLevel().recent);
PLINDO_QUERY_BENCHMARK(ChildrenOf, s.childrenOf(sampleItemId(2)));
PLINDO_QUERY_BENCHMARK(AllTags, s.allTags());
PLINDO_QUERY_BENCHMARK(ItemsWithTag, s.itemsWithTag(QStringLiteral("工作")));
PLINDO_QUERY_BENCHMARK(TopLevelItems, s.topLevelItems());
PLINDO_QUERY_BENCHMARK(ItemsInQuadrant, s.itemsInQuadrant(Quadrant::importantUrgent));
PLINDO_QUERY_BENCHMARK(TodayDoneItems, s.todayDoneItems());
PLINDO_QUERY_BENCHMARK(OpenPlanTaskItems, s.openPlanTaskItems());

// The To-do tab's first queries once the index built on a worker at load is taken up: every item is compared
// with what the worker took of it.
void BM_FirstQueriesAfterWarmedIndex(benchmark::State& state)
{
    StoredItems& file = fileWith(100'000);
    qsizetype rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<LoadedState>(file.path);
        while (loaded->state->isWarmingQueryIndex())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
        const ItemView unscheduled = loaded->state->unscheduledItems();
        const ItemView topLevel = loaded->state->topLevelItems();
        const CompletedItems completed = loaded->state->completedTopLevel();
        rows = unscheduled.size() + topLevel.size() + completed.recent.size() + completed.older.size();
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FirstQueriesAfterWarmedIndex)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The common path: one item ticked through the state (saved to the file, as the user's tick is), then the
// two queries that keep results between calls, as the To-do tab asks again. The tick goes back and forth.
QString tickedItemId(AppState& appState)
{
    for (const Item& item : appState.unscheduledItems()) {
        if (!item.parentId)
            return item.id;
    }
    return {};
}

void runEditThenQuery(benchmark::State& state, bool timeTheEdit)
{
    AppState& appState = loadedState();
    const QString id = tickedItemId(appState);
    if (id.isEmpty()) {
        state.SkipWithError("no item to tick");
        return;
    }
    qsizetype rows = 0;
    for (auto _ : state) {
        if (!timeTheEdit)
            state.PauseTiming();
        QCoro::waitFor(appState.toggleDone(id));
        if (!timeTheEdit)
            state.ResumeTiming();
        const ItemView unscheduled = appState.unscheduledItems();
        const CompletedItems completed = appState.completedTopLevel();
        rows = unscheduled.size() + completed.recent.size() + completed.older.size();
        benchmark::DoNotOptimize(unscheduled);
        benchmark::DoNotOptimize(completed);
    }
    state.counters["rows"] = double(rows);
}

void BM_EditOneItemThenQuery(benchmark::State& state)
{
    runEditThenQuery(state, true);
}
BENCHMARK(BM_EditOneItemThenQuery)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bytes this process has handed to write() so far (/proc/self/io "wchar"): the WAL frames and anything else.
qint64 bytesWrittenSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// One item ticked through the state at 1,000, 10,000 and 100,000 stored items, each run on its own freshly
// loaded file: the tick's CPU on this (the GUI) thread, and the bytes written to the file for it, which must
// not grow with the list.
void BM_TickOneItem(benchmark::State& state)
{
    const int count = int(state.range(0));
    LoadedState loaded(fileWith(count).path);
    const QString id = tickedItemId(*loaded.state);
    if (id.isEmpty()) {
        state.SkipWithError("no item to tick");
        return;
    }
    double cpuMs = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const qint64 bytesBefore = bytesWrittenSoFar();
        const double cpuBefore = threadCpuMs();
        QCoro::waitFor(loaded.state->toggleDone(id));
        cpuMs += threadCpuMs() - cpuBefore;
        bytes += bytesWrittenSoFar() - bytesBefore;
    }
    state.counters["main_thread_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["bytes_written"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickOneItem)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same path with only the two queries timed: what the change costs the next redraw.
void BM_QueriesAfterOneEdit(benchmark::State& state)
{
    runEditThenQuery(state, false);
}
BENCHMARK(BM_QueriesAfterOneEdit)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv, [] {
        // The stores close their SQL connections before Qt's SQL globals go at exit.
        queryState().reset();
        files().clear();
    });
}
