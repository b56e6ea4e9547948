// The Today tab's rebuilds over a long item list read as the program's start reads it: the Today rows first,
// the rest by the load's tail. Each figure is the main thread's CPU from showing the tab (hidden while the
// state changed) until its rebuild and paint are done:
//
//   first_ms   the first rebuild once the list is whole, right after the tail (the index still warming)
//   warmed_ms  the first rebuild after the warm-up landed (one item ticked meanwhile)
//   later_ms   a later rebuild (another item ticked meanwhile)
//
// Target: the first costs no more than twice a later one.
#include "bench_main.h"
#include "bench_probes.h"
#include "sample_items.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_keys.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "today/today_screen.h"
#include "today/today_task_tile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

namespace {

void spin(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A stored list of `count` items and the state that started over it with its tail deferred.
struct DeferredStart {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;

    explicit DeferredStart(int count)
    {
        prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.db")));
        prefs->setBool(StorageKeys::seeded, true);
        {
            StorageService writer(*prefs, secure);
            QCoro::waitFor(writer.saveItems(sampleItems(count)));
        }
        storage = std::make_unique<StorageService>(*prefs, secure);
        state = std::make_unique<AppState>(*storage);
        QCoro::waitFor(state->load(false, AppState::SignedOutItems::read, AppState::LoadTail::deferred));
    }
};

// Shows the hidden tab and waits for its rebuild and paint: the main thread's CPU in ms.
double showAndTime(QWidget& window, TodayScreen& today)
{
    const double before = threadCpuMs();
    today.show();
    QCoreApplication::processEvents();
    window.repaint();
    return threadCpuMs() - before;
}

// Ticks Today's first open item while the tab is hidden.
void tickWhileHidden(AppState& state, TodayScreen& today)
{
    today.hide();
    for (const QList<TodayTaskTile*>& tiles : {today.overdueTiles(), today.todayTiles()}) {
        if (!tiles.isEmpty()) {
            QCoro::waitFor(state.setStatus(tiles.first()->item().id, ItemStatus::done));
            break;
        }
    }
    spin(50);
}

void BM_FirstTodayAfterLoad(benchmark::State& bench)
{
    const int count = int(bench.range(0));
    double first = 0;
    double warmed = 0;
    double later = 0;
    bool partial = false;
    for (auto _ : bench) {
        DeferredStart start(count);
        partial = start.state->itemsPartial();
        QWidget window;
        window.resize(600, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* today = new TodayScreen(start.state.get(), nullptr, nullptr, &window);
        layout->addWidget(today);
        window.show();
        spin(300); // Today over the partial list

        today->hide();
        QCoro::waitFor(start.state->finishLoad());
        first = showAndTime(window, *today);

        QElapsedTimer waited;
        waited.start();
        while (start.state->isWarmingQueryIndex() && waited.elapsed() < 30'000)
            spin(20);
        tickWhileHidden(*start.state, *today);
        warmed = showAndTime(window, *today);
        tickWhileHidden(*start.state, *today);
        later = showAndTime(window, *today);
        bench.SetIterationTime(0.001);
    }
    if (!partial)
        bench.SkipWithError("the load read the whole list at once");
    bench.counters["first_ms"] = first;
    bench.counters["warmed_ms"] = warmed;
    bench.counters["later_ms"] = later;
    bench.counters["first_over_later"] = later > 0 ? first / later : 0;
}
BENCHMARK(BM_FirstTodayAfterLoad)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QApplication>(argc, argv);
}
