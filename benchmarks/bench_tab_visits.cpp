// What visiting the item tabs costs with 10,000 stored items, in the home shell of a shown window at the
// program's default size, each tab opened by a click on its entry of the rail as the user opens it: the first
// visit of the to-do tab, the matrix and the schedule (wall time from the click until the tab is first drawn,
// main-thread CPU until the window is idle again, the fade, the rebuilds and the screen's own paint
// included), that of every tab with the worst backup the import accepts loaded (BM_FirstVisitWorst), a
// repeat visit with nothing changed (main-thread CPU), a visit after one item changed elsewhere, and the
// resident memory that visiting every tab once adds. Each checks that the click opened the tab it meant. Run
// under a display (xvfb-run) or offscreen.
// Targets: a first visit painted <= 200 ms, a repeat visit <= 20 ms CPU, every tab <= +25 MB.
#include "sample_items.h"
#include "seeded_state.h"
#include "shell_window.h"
#include "app/app_objects.h"
#include "moments/inspiration_screen.h"

namespace {

SeededState& loaded()
{
    static SeededState* const state = new SeededState(sampleItemsText(10'000));
    return *state;
}

// The account after the import of the worst backup the import accepts; null when the import refused it.
SeededState* worstLoaded()
{
    static SeededState* const state = [] {
        auto* account = new SeededState(sampleItemsText(0));
        return importWorstBackup(*account) ? account : nullptr;
    }();
    return state;
}

// The state lent to every page as start-up lends it (the rail's pages read it there), for one benchmark.
struct LentState {
    explicit LentState(AppState* state)
    {
        AppObjects objects;
        objects.appState = state;
        lendAppObjects(objects);
    }
    ~LentState() { lendAppObjects({}); }
    LentState(const LentState&) = delete;
    LentState& operator=(const LentState&) = delete;
};

void BM_FirstVisit(benchmark::State& state)
{
    const int tab = int(state.range(0));
    if (loaded().state->items().size() < 9'000) {
        state.SkipWithError("items not loaded");
        return;
    }
    const LentState lent(loaded().state.get());
    double cpu = 0;
    for (auto _ : state) {
        const ShellWindow window(loaded().state.get());
        const VisitCost visit = window.visit(tab);
        if (!visit.opened) {
            state.SkipWithError("the click did not open the tab");
            return;
        }
        state.SetIterationTime(visit.paintedMs / 1e3);
        cpu += visit.cpuMs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstVisit)
    ->ArgName("tab")
    ->Arg(HomeShell::todoTab)
    ->Arg(HomeShell::quadrantsTab)
    ->Arg(HomeShell::scheduleTab)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The first visit of every tab with the worst account loaded: main-thread CPU from the click until the window
// is idle again (target: 1 s each), the wall time until the tab was first drawn as "painted_ms". Today, the
// tab the shell opens on, is visited as the window is made and shown; the last argument is the inspirations
// page the rail's own entry opens over the shell. Run it alone (--benchmark_filter=Worst).
constexpr int kInspirationsPage = HomeShell::kTabCount;
void BM_FirstVisitWorst(benchmark::State& state)
{
    const int tab = int(state.range(0));
    SeededState* account = worstLoaded();
    if (!account) {
        state.SkipWithError("the worst backup was not imported whole");
        return;
    }
    const LentState lent(account->state.get());
    double longest = 0;
    double painted = 0;
    for (auto _ : state) {
        const ShellWindow window(account->state.get());
        VisitCost visit = window.opening;
        if (tab == kInspirationsPage)
            visit = window.openInspirations([](QWidget* page) { return qobject_cast<InspirationScreen*>(page); });
        else if (tab != HomeShell::todayTab)
            visit = window.visit(tab);
        if (!visit.opened) {
            state.SkipWithError("the click did not open the tab");
            return;
        }
        painted = std::max(painted, visit.paintedMs);
        longest = std::max(longest, visit.cpuMs);
        state.SetIterationTime(visit.cpuMs / 1e3);
    }
    state.counters["max_cpu_ms"] = longest;
    state.counters["painted_ms"] = painted;
}
BENCHMARK(BM_FirstVisitWorst)
    ->ArgName("tab")
    ->DenseRange(0, kInspirationsPage)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);


// CPU only: the wall time is mostly the fade's own 220 ms.
void BM_RepeatVisit(benchmark::State& state)
{
    const int tab = int(state.range(0));
    const LentState lent(loaded().state.get());
    const ShellWindow window(loaded().state.get());
    window.visit(tab);
    window.visit(HomeShell::todayTab);
    for (auto _ : state) {
        const VisitCost visit = window.visit(tab);
        if (!visit.opened) {
            state.SkipWithError("the click did not open the tab");
            return;
        }
        state.SetIterationTime(visit.cpuMs / 1e3);
        state.PauseTiming();
        window.visit(HomeShell::todayTab);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RepeatVisit)
    ->ArgName("tab")
    ->Arg(HomeShell::todoTab)
    ->Arg(HomeShell::quadrantsTab)
    ->Arg(HomeShell::scheduleTab)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A visit after one item changed while the tab was hidden (renamed from another tab): main-thread CPU of the
// click, the catch-up and the paint, until the window is idle. The renamed item is the first open top-level
// one, which the to-do tab shows at its top.
void BM_VisitAfterChange(benchmark::State& state)
{
    const int tab = int(state.range(0));
    const LentState lent(loaded().state.get());
    const ShellWindow window(loaded().state.get());
    window.visit(tab);
    window.visit(HomeShell::todayTab);
    AppState& app = *loaded().state;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Item> item =
            app.topLevelItems().isEmpty() ? std::nullopt : std::optional(app.topLevelItems().first());
        if (!item) {
            state.SkipWithError("no items");
            return;
        }
        item->title = QStringLiteral("改名的事项 %1").arg(++round);
        QCoro::waitFor(app.updateItem(*item));
        window.settle();
        state.ResumeTiming();
        const VisitCost visit = window.visit(tab);
        if (!visit.opened) {
            state.SkipWithError("the click did not open the tab");
            return;
        }
        state.SetIterationTime(visit.cpuMs / 1e3);
        state.PauseTiming();
        window.visit(HomeShell::todayTab);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VisitAfterChange)
    ->ArgName("tab")
    ->Arg(HomeShell::todoTab)
    ->Arg(HomeShell::quadrantsTab)
    ->Arg(HomeShell::scheduleTab)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Run it alone (--benchmark_filter=EveryTab) for a figure that no earlier window inflated.
void BM_VisitEveryTabMemory(benchmark::State& state)
{
    const LentState lent(loaded().state.get());
    loaded();
    double grown = 0;
    for (auto _ : state) {
        const ShellWindow window(loaded().state.get());
        const double before = rssMb();
        for (int tab = 0; tab < HomeShell::kTabCount; ++tab) {
            if (!window.visit(tab).opened) {
                state.SkipWithError("the click did not open the tab");
                return;
            }
        }
        window.visit(HomeShell::todayTab);
        // Read as a user would find it once done switching: the shell hands freed pages back a second after
        // the last switch.
        runLoopFor(1500);
        grown = rssMb() - before;
        state.SetIterationTime(0.001);
    }
    state.counters["rss_growth_mb"] = grown;
}
BENCHMARK(BM_VisitEveryTabMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QApplication>(argc, argv);
}
