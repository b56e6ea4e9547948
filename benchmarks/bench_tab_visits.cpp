// What visiting the item tabs costs with 10,000 stored items, in the home shell of a shown window at the
// program's default size, up to the paint: the first visit of the to-do tab, the matrix and the schedule
// (wall time from the switch until the tab's first paint, main-thread CPU until its fade has ended), a
// repeat visit with nothing changed (main-thread CPU), a visit after one item changed elsewhere, and the
// resident memory that visiting every tab once adds. Run under a display (xvfb-run) or offscreen.
// Targets: a first visit painted <= 200 ms, a repeat visit <= 20 ms CPU, every tab <= +25 MB.
#include "bench_probes.h"
#include "app/app_navigator.h"
#include "sample_items.h"
#include "seeded_state.h"
#include "shell/home_shell.h"
#include "shell/tab_fade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTimer>
#include <QWindow>
#include <ctime>

namespace {

SeededState& loaded()
{
    static SeededState* const state = new SeededState(sampleItemsText(10'000));
    return *state;
}

// Runs the event loop for a while.
void spin(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Notes the first paint of any widget inside a watched screen, and ends the loop waiting for it.
class PaintWatch final : public QObject {
public:
    QWidget* screen = nullptr;
    QEventLoop* waiting = nullptr;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted && screen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == screen || screen->isAncestorOf(widget)) {
                painted = true;
                if (waiting)
                    waiting->quit(); // once the paint under way is done
            }
        }
        return false;
    }
};

// A shown window holding the shell on its opening tab, settled.
struct ShellWindow {
    HomeShell* shell;
    std::unique_ptr<AppNavigator> navigator;

    ShellWindow()
    {
        shell = new HomeShell(loaded().state.get());
        navigator = std::make_unique<AppNavigator>(shell);
        navigator->resize(1200, 800);
        navigator->show();
        QElapsedTimer waited;
        waited.start();
        while (!(navigator->windowHandle() && navigator->windowHandle()->isExposed()) && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        settle();
    }
    void settle() const
    {
        QElapsedTimer waited;
        waited.start();
        while (shell->tabFade()->isAnimating() && waited.elapsed() < 2000)
            spin(5);
        spin(30);
    }
    // Switches and waits for the paint: the wall time to it, and the CPU spent until the fade is done.
    // Both waits block in an event loop, as the program's own loop does between frames: the thread's CPU
    // time then counts the work, not the waiting.
    std::pair<double, double> visit(int tab) const
    {
        PaintWatch watch;
        QEventLoop untilPainted;
        watch.waiting = &untilPainted;
        qApp->installEventFilter(&watch);
        QElapsedTimer wall;
        const double cpu0 = threadCpuMs();
        wall.start();
        shell->switchTab(tab);
        watch.screen = shell->shownScreen();
        QTimer::singleShot(5000, &untilPainted, &QEventLoop::quit);
        if (!watch.painted)
            untilPainted.exec();
        const double painted = double(wall.nsecsElapsed()) / 1e6;
        qApp->removeEventFilter(&watch);
        if (shell->tabFade()->isAnimating()) {
            QEventLoop untilSettled;
            QObject::connect(shell->tabFade(), &TabFade::fadeEnded, &untilSettled, &QEventLoop::quit);
            QTimer::singleShot(5000, &untilSettled, &QEventLoop::quit);
            untilSettled.exec();
        }
        // The screen's own paint once the fade is over.
        QCoreApplication::processEvents();
        return {painted, threadCpuMs() - cpu0};
    }
};

void BM_FirstVisit(benchmark::State& state)
{
    const int tab = int(state.range(0));
    if (loaded().state->items().size() < 9'000) {
        state.SkipWithError("items not loaded");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const ShellWindow window;
        const auto [painted, spent] = window.visit(tab);
        state.SetIterationTime(painted / 1e3);
        cpu += spent;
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

// CPU only: the wall time is mostly the fade's own 220 ms.
void BM_RepeatVisit(benchmark::State& state)
{
    const int tab = int(state.range(0));
    const ShellWindow window;
    window.visit(tab);
    window.visit(HomeShell::todayTab);
    for (auto _ : state) {
        const auto [painted, spent] = window.visit(tab);
        state.SetIterationTime(spent / 1e3);
        benchmark::DoNotOptimize(painted);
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
// switch, the catch-up and the paint, until the fade is done. The renamed item is the first open top-level
// one, which the to-do tab shows at its top.
void BM_VisitAfterChange(benchmark::State& state)
{
    const int tab = int(state.range(0));
    const ShellWindow window;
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
        const auto [painted, spent] = window.visit(tab);
        state.SetIterationTime(spent / 1e3);
        benchmark::DoNotOptimize(painted);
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
    loaded();
    double grown = 0;
    for (auto _ : state) {
        const ShellWindow window;
        const double before = rssMb();
        for (int tab = 0; tab < HomeShell::kTabCount; ++tab)
            window.visit(tab);
        window.visit(HomeShell::todayTab);
        // Read as a user would find it once done switching: the shell hands freed pages back a second after
        // the last switch.
        spin(1500);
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
