// What the user waits for in the program's own window: the program started as main() starts it (the home
// shell with all its screens, signed in, over a real SQLite preferences file seeded with 1,000, 10,000 or
// 100,000 items, reminders kept in that file as the desktop's facility keeps them), driven by mouse clicks
// on the window. Each figure is the main thread's CPU from the click until the program is idle again (no
// more than 2 ms of work in the last 1.2 s), the linger of a completed item, its rebuilds and any
// clean-up the click set off included.
//
//   BM_TickInWindow    a click on the done check of the first row of Today
//   BM_TickInWindowWorst  the same over the store the import of the worst backup leaves (200 wish plans,
//                      100,000 items, every list at its bound)
//   BM_RevisitToday    back to Today from the to-do tab, nothing changed meanwhile
//   BM_RevisitTodayWorst  back to Today from the check-in tab over the worst store
//   BM_RevisitTab      back to another tab from Today, nothing changed meanwhile (the comparison)
//   BM_FirstTickMemory resident memory the first tick adds, once the program has settled
//   BM_TabTourMemory   resident memory that visiting every tab once and coming back to Today adds
//   BM_TickAfterTab    a tick on Today after a visit to another tab: its CPU and the memory it adds
//   BM_ScrollTodoToEnd the to-do tab scrolled to its end by the wheel, in quick bursts of notches: the
//                      longest wait from a notch's handling to the end of the frame that shows it, and the
//                      longest handling of any one event meanwhile (wall time, all on the main thread)
//
// Run the memory figures alone, one size per process (--benchmark_filter='TabTourMemory/items:100000'), and
// under a display (xvfb-run) for figures that agree with the program: offscreen, the window keeps no
// backing store of the size the X server gives it.
#include "bench_probes.h"
#include "account/auth_gate.h"
#include "app/app_startup.h"
#include "app/my_app.h"
#include "sample_items.h"
#include "silent_notification_service.h"
#include "worst_backup.h"
#include "services/platform/linux_notification_facility.h"
#include "services/platform/notification_presenter.h"
#include "services/platform/platform_notification_service.h"
#include "services/platform/window_service.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/prefs_store.h"
#include "services/storage/storage_keys.h"
#include "services/storage/storage_service.h"
#include "shell/home_shell.h"
#include "state/app_state.h"
#include "shell/home_shell_nav.h"
#include "today/today_header.h"
#include "today/today_screen.h"
#include "today/today_task_tile.h"
#include "todo/capture_list_view.h"
#include "todo/capture_screen.h"
#include "kit/controls/done_check.h"
#include "utils/heap_trim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

// The program's application, telling how long each event the loop hands out takes to handle (a frame's
// paint is the handling of its update request).
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    // The event's type, when its handling began and ended (ns of a monotonic clock); events handled within
    // another one's handling are part of it.
    std::function<void(QEvent::Type, qint64, qint64)> handled;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!handled || m_depth > 0)
            return QApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        const qint64 began = m_clock.nsecsElapsed();
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        handled(type, began, m_clock.nsecsElapsed());
        return result;
    }

private:
    QElapsedTimer m_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    int m_depth = 0;
};

const QString kWindowUser = QStringLiteral("bench-window-user");

// What a data folder holds: sample items, or the store the program's import of the worst backup the import
// accepts leaves (200 wish plans, 100,000 items and every other list at its bound; tools/seed_items' "worst").
enum class Seed { sampleItems, worstBackup };

// A user's data folder holding `count` items (or the worst backup imported) and a kept session, as
// tools/seed_items leaves it; false when the import did not land whole.
bool seedDataFolder(InMemorySecureStore& secure, int count, Seed seed)
{
    PrefsStore& prefs = PrefsStore::instance();
    const QJsonObject user{{QStringLiteral("id"), kWindowUser},
                           {QStringLiteral("phone"), QStringLiteral("13800000000")},
                           {QStringLiteral("displayName"), QStringLiteral("测试用户")}};
    QCoro::waitFor(secure.write(QStringLiteral("api_token_v1"), QStringLiteral("bench-token")));
    QCoro::waitFor(secure.write(QStringLiteral("api_refresh_v1"), QStringLiteral("bench-refresh")));
    QCoro::waitFor(secure.write(QStringLiteral("api_user_v1"),
                                QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact))));
    StorageService storage(prefs, secure);
    prefs.setBool(StorageKeys::seeded, true);
    prefs.setBool(StorageKeys::storageNsMigrated, true);
    QCoro::waitFor(storage.setOwner(kWindowUser));
    storage.saveDataOwner(kWindowUser);
    if (seed == Seed::sampleItems) {
        QCoro::waitFor(storage.saveItems(sampleItems(count)));
        return true;
    }
    // Imported as the program imports: through the central state, which saves what its load settles.
    const QString backup = QString::fromUtf8(WorstBackup::backupText());
    if (!WorstBackup::takenWhole(StorageService::inspectBackupText(backup).summary))
        return false;
    SilentNotificationService reminders;
    NotificationService::setInstance(&reminders);
    bool landed = false;
    {
        AppState state(storage);
        QCoro::waitFor(state.load(true));
        QCoro::waitFor(state.bindDataOwner(kWindowUser));
        landed = QCoro::waitFor(state.importBackup(backup)) &&
                 QCoro::waitFor(state.flushSaves(std::chrono::minutes(2)));
    }
    NotificationService::setInstance(nullptr);
    return landed;
}

// The program as main() starts it, in a data folder of its own, shown and settled on Today.
class ProgramWindow {
public:
    explicit ProgramWindow(int count, Seed seed = Seed::sampleItems)
    {
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        PrefsStore::closeDefault();
        SecureStore::setInstance(&m_secure);
        seeded = seedDataFolder(m_secure, count, seed);
        // Read again from the file, as a new process reads it.
        PrefsStore::closeDefault();
        m_notifications = std::make_unique<PlatformNotificationService>(std::make_unique<LinuxNotificationFacility>(
            PrefsStore::instance(), std::make_unique<SilentPresenter>()));
        NotificationService::setInstance(m_notifications.get());
        // Each program window keeps its window settings in its own file, as each process does.
        m_windowService = std::make_unique<WindowService>(PrefsStore::instance());
        WindowService::setInstance(m_windowService.get());
        AppStartup::Options options;
        options.serviceBaseUrl = QStringLiteral("http://127.0.0.1:9"); // no service answers there
        m_startup = std::make_unique<AppStartup>(options);
        m_startup->start();
        QElapsedTimer waited;
        waited.start();
        QWindow* window = m_startup->root().windowHandle();
        while (!(window && window->isExposed()) && waited.elapsed() < 5000)
            runLoopFor(5);
        // The first frame's deferred work, the first sync attempt and the reminders' first save.
        runLoopFor(1500);
        untilIdle();
    }
    ~ProgramWindow()
    {
        m_startup.reset();
        WindowService::setInstance(nullptr);
        m_windowService.reset();
        NotificationService::setInstance(nullptr);
        m_notifications.reset();
        PrefsStore::closeDefault();
        SecureStore::setInstance(nullptr);
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    // False when the worst backup's import did not land whole.
    bool seeded = false;

    HomeShell* shell() const { return qobject_cast<HomeShell*>(m_startup->gate().currentScreen()); }
    TodayScreen* today() const
    {
        return shell() ? qobject_cast<TodayScreen*>(shell()->tabScreen(HomeShell::todayTab)) : nullptr;
    }
    AppState& appState() const { return m_startup->appState(); }

    // A click of the left button at the middle of a widget, through the window as the mouse gives it.
    void click(QWidget* widget) const
    {
        QWindow* window = m_startup->root().windowHandle();
        const QPoint at = widget->mapTo(&m_startup->root(), widget->rect().center());
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
    }
    // Today's first row (a late one when there are any).
    TodayTaskTile* firstTile() const
    {
        TodayScreen* screen = today();
        if (!screen)
            return nullptr;
        for (const QList<TodayTaskTile*>& tiles : {screen->overdueTiles(), screen->todayTiles()}) {
            if (!tiles.isEmpty())
                return tiles.first();
        }
        return nullptr;
    }
    bool isDone(const QString& id) const
    {
        const std::optional<Item> item = appState().itemById(id);
        return item && item->status == ItemStatus::done;
    }
    // Clicks the rail's entry of a tab and waits until idle: the main thread's CPU in ms.
    double visit(int tab) const
    {
        RailButton* button = shell()->rail()->buttonFor(tab);
        const double before = threadCpuMs();
        click(button);
        untilIdle();
        const double spent = threadCpuMs() - before;
        // A click that missed the rail would time nothing.
        return shell()->currentTab() == tab ? spent : -1;
    }

private:
    QTemporaryDir m_home;
    InMemorySecureStore m_secure;
    std::unique_ptr<PlatformNotificationService> m_notifications;
    std::unique_ptr<WindowService> m_windowService;
    std::unique_ptr<AppStartup> m_startup;
};

// The median of the iterations' figures, beside the mean the library gives.
double medianOf(QList<double> figures)
{
    if (figures.isEmpty())
        return 0;
    std::sort(figures.begin(), figures.end());
    const qsizetype mid = figures.size() / 2;
    return figures.size() % 2 ? figures.at(mid) : (figures.at(mid - 1) + figures.at(mid)) / 2;
}

// Ticks Today's first row once per iteration: the ticks' figures.
void timeTicks(benchmark::State& state, const ProgramWindow& program)
{
    QList<double> figures;
    for (auto _ : state) {
        TodayTaskTile* tile = program.firstTile();
        if (!tile) {
            state.SkipWithError("Today shows no open item");
            return;
        }
        const QString id = tile->item().id;
        const double before = threadCpuMs();
        program.click(tile->doneCheck());
        untilIdle();
        const double spent = threadCpuMs() - before;
        if (!program.isDone(id) || (program.firstTile() && program.firstTile()->item().id == id)) {
            state.SkipWithError("the click did not complete the row");
            return;
        }
        state.SetIterationTime(spent / 1e3);
        figures.append(spent);
    }
    state.counters["median_ms"] = medianOf(figures);
}

void BM_TickInWindow(benchmark::State& state)
{
    const ProgramWindow program(int(state.range(0)));
    timeTicks(state, program);
}
BENCHMARK(BM_TickInWindow)
    ->ArgName("items")
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same tick in the program started over the worst store the import accepts (target: 60 ms).
void BM_TickInWindowWorst(benchmark::State& state)
{
    const ProgramWindow program(0, Seed::worstBackup);
    if (!program.seeded) {
        state.SkipWithError("the worst backup was not imported whole");
        return;
    }
    timeTicks(state, program);
}
BENCHMARK(BM_TickInWindowWorst)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// Back to `to` from `from`, nothing changed meanwhile, once per iteration: the returns' figures.
void timeReturns(benchmark::State& state, const ProgramWindow& program, int from, int to)
{
    program.visit(from);
    program.visit(to);
    QList<double> figures;
    for (auto _ : state) {
        state.PauseTiming();
        program.visit(from);
        state.ResumeTiming();
        figures.append(program.visit(to));
        if (figures.last() < 0) {
            state.SkipWithError("the rail did not open the tab");
            return;
        }
        state.SetIterationTime(figures.last() / 1e3);
    }
    state.counters["median_ms"] = medianOf(figures);
}

void BM_RevisitToday(benchmark::State& state)
{
    const ProgramWindow program(int(state.range(0)));
    timeReturns(state, program, HomeShell::todoTab, HomeShell::todayTab);
}
BENCHMARK(BM_RevisitToday)
    ->ArgName("items")
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Back to Today from the check-in tab in the program started over the worst store.
void BM_RevisitTodayWorst(benchmark::State& state)
{
    const ProgramWindow program(0, Seed::worstBackup);
    if (!program.seeded) {
        state.SkipWithError("the worst backup was not imported whole");
        return;
    }
    timeReturns(state, program, HomeShell::checkinTab, HomeShell::todayTab);
}
BENCHMARK(BM_RevisitTodayWorst)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same return to a tab that is not Today, from Today.
void BM_RevisitTab(benchmark::State& state)
{
    const ProgramWindow program(int(state.range(0)));
    timeReturns(state, program, HomeShell::todayTab, int(state.range(1)));
}
BENCHMARK(BM_RevisitTab)
    ->ArgNames({"items", "tab"})
    ->ArgsProduct({{10'000, 100'000},
                   {HomeShell::todoTab, HomeShell::quadrantsTab, HomeShell::scheduleTab, HomeShell::momentsTab,
                    HomeShell::checkinTab}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FirstTickMemory(benchmark::State& state)
{
    double grown = 0;
    for (auto _ : state) {
        const ProgramWindow program(int(state.range(0)));
        TodayTaskTile* tile = program.firstTile();
        if (!tile) {
            state.SkipWithError("Today shows no open item");
            return;
        }
        const QString id = tile->item().id;
        const double before = rssMb();
        program.click(tile->doneCheck());
        untilIdle();
        if (!program.isDone(id)) {
            state.SkipWithError("the click did not complete the row");
            return;
        }
        grown = rssMb() - before;
        state.SetIterationTime(0.001);
    }
    state.counters["rss_growth_mb"] = grown;
}
BENCHMARK(BM_FirstTickMemory)
    ->ArgName("items")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TabTourMemory(benchmark::State& state)
{
    double grown = 0;
    for (auto _ : state) {
        const ProgramWindow program(int(state.range(0)));
        const double before = rssMb();
        for (const int tab : {HomeShell::todoTab, HomeShell::quadrantsTab, HomeShell::scheduleTab,
                              HomeShell::checkinTab, HomeShell::momentsTab, HomeShell::todayTab}) {
            if (program.visit(tab) < 0) {
                state.SkipWithError("the rail did not open the tab");
                return;
            }
        }
        grown = rssMb() - before;
        state.SetIterationTime(0.001);
    }
    state.counters["rss_growth_mb"] = grown;
}
BENCHMARK(BM_TabTourMemory)
    ->ArgName("items")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A visit to another tab, back to Today and a tick there, once per iteration: the tick's main-thread CPU
// (the median) and the resident memory it adds (the first and the most), as what the tab holds while
// hidden makes them. The tab Today itself is the comparison.
void BM_TickAfterTab(benchmark::State& state)
{
    const ProgramWindow program(int(state.range(0)));
    const int tab = int(state.range(1));
    QList<double> figures;
    QList<double> growths;
    for (auto _ : state) {
        if ((tab != HomeShell::todayTab && program.visit(tab) < 0) || program.visit(HomeShell::todayTab) < 0) {
            state.SkipWithError("the rail did not open the tab");
            return;
        }
        TodayTaskTile* tile = program.firstTile();
        if (!tile) {
            state.SkipWithError("Today shows no open item");
            return;
        }
        const QString id = tile->item().id;
        const double rssBefore = rssMb();
        const double before = threadCpuMs();
        program.click(tile->doneCheck());
        untilIdle();
        const double spent = threadCpuMs() - before;
        growths.append(rssMb() - rssBefore);
        if (!program.isDone(id)) {
            state.SkipWithError("the click did not complete the row");
            return;
        }
        state.SetIterationTime(spent / 1e3);
        figures.append(spent);
    }
    state.counters["median_ms"] = medianOf(figures);
    state.counters["first_rss_growth_mb"] = growths.value(0);
    state.counters["most_rss_growth_mb"] = growths.isEmpty() ? 0 : *std::max_element(growths.cbegin(), growths.cend());
}
BENCHMARK(BM_TickAfterTab)
    ->ArgNames({"items", "tab"})
    ->ArgsProduct({{10'000, 100'000},
                   {HomeShell::todayTab, HomeShell::todoTab, HomeShell::quadrantsTab, HomeShell::scheduleTab,
                    HomeShell::momentsTab, HomeShell::checkinTab}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One notch of the wheel over the middle of the list, queued for the list's viewport as the window hands it
// on: it waits its turn behind the events already queued, as a turn of the wheel does.
void postWheelNotch(QWidget* viewport)
{
    const QPoint local = viewport->rect().center();
    auto* wheel = new QWheelEvent(QPointF(local), QPointF(viewport->mapToGlobal(local)), QPoint(), QPoint(0, -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::postEvent(viewport, wheel);
}

struct ScrollFigures {
    double longestStallMs = 0; // from a notch's handling to the end of the frame that shows it
    int stallsOver50 = 0;
    double longestEventMs = 0; // the longest handling of any one event meanwhile
    int notches = 0;
    double seconds = 0;
    bool reachedEnd = false;
};

// Scrolls the list to its end in bursts of `burst` notches 8 ms apart, 100 ms between bursts. Notches
// handled before a frame wait for that frame: a notch's stall runs from the start of its handling to the
// end of the frame's paint.
ScrollFigures scrollToEnd(CaptureListView* list, int burst)
{
    constexpr int kNotchMs = 8;
    constexpr int kPauseMs = 100;
    // 30,000 items take some 25,000 notches, seven to eight minutes of bursts.
    constexpr qint64 kGiveUpMs = 900'000;
    ScrollFigures figures;
    QElapsedTimer clock;
    clock.start();
    std::optional<qint64> waitingSince;
    auto* app = static_cast<TimedApplication*>(qApp);
    app->handled = [&](QEvent::Type type, qint64 began, qint64 ended) {
        figures.longestEventMs = std::max(figures.longestEventMs, double(ended - began) / 1e6);
        if (type == QEvent::Wheel && !waitingSince) {
            waitingSince = began;
        } else if (type == QEvent::UpdateRequest && waitingSince) {
            const double stall = double(ended - *waitingSince) / 1e6;
            figures.longestStallMs = std::max(figures.longestStallMs, stall);
            if (stall > 50)
                ++figures.stallsOver50;
            waitingSince.reset();
        }
    };
    QScrollBar* bar = list->verticalScrollBar();
    const auto atEnd = [&] {
        return list->list().held == 0 && list->madeEntryCount() == list->list().entries.size() &&
               bar->value() == bar->maximum();
    };
    QEventLoop loop;
    QTimer notch;
    notch.setSingleShot(true);
    int inBurst = 0;
    QObject::connect(&notch, &QTimer::timeout, &loop, [&] {
        if (atEnd() || clock.elapsed() > kGiveUpMs) {
            loop.quit();
            return;
        }
        postWheelNotch(list->viewport());
        ++figures.notches;
        inBurst = (inBurst + 1) % burst;
        notch.start(inBurst == 0 ? kNotchMs + kPauseMs : kNotchMs);
    });
    notch.start(0);
    loop.exec();
    runLoopFor(300);
    app->handled = nullptr;
    figures.seconds = double(clock.elapsed()) / 1e3;
    figures.reachedEnd = atEnd();
    return figures;
}

void BM_ScrollTodoToEnd(benchmark::State& state)
{
    const ProgramWindow program(int(state.range(0)));
    ScrollFigures figures;
    for (auto _ : state) {
        if (program.visit(HomeShell::todoTab) < 0) {
            state.SkipWithError("the rail did not open the to-do tab");
            return;
        }
        auto* screen = qobject_cast<CaptureScreen*>(program.shell()->tabScreen(HomeShell::todoTab));
        CaptureListView* list = screen ? screen->listView() : nullptr;
        if (!list || list->madeEntryCount() == 0) {
            state.SkipWithError("the to-do tab shows no list");
            return;
        }
        figures = scrollToEnd(list, int(state.range(1)));
        if (!figures.reachedEnd || !list->doneHeader()) {
            const QScrollBar* bar = list->verticalScrollBar();
            // The figures of the part read, beside how far it got.
            const QByteArray why = QStringLiteral("the wheel did not reach the end of the list (at %1 of %2 px, %3 of "
                                                  "%4 cards made, %5 held, %6 notches in %7 s; so far the longest "
                                                  "stall %8 ms, %9 over 50 ms, the longest event %10 ms)")
                                       .arg(bar->value())
                                       .arg(bar->maximum())
                                       .arg(list->madeEntryCount())
                                       .arg(list->list().entries.size())
                                       .arg(list->list().held)
                                       .arg(figures.notches)
                                       .arg(figures.seconds)
                                       .arg(figures.longestStallMs, 0, 'f', 1)
                                       .arg(figures.stallsOver50)
                                       .arg(figures.longestEventMs, 0, 'f', 1)
                                       .toUtf8();
            state.SkipWithError(why.constData());
            return;
        }
        state.SetIterationTime(figures.longestStallMs / 1e3);
    }
    state.counters["longest_stall_ms"] = figures.longestStallMs;
    state.counters["stalls_over_50ms"] = figures.stallsOver50;
    state.counters["longest_event_ms"] = figures.longestEventMs;
    state.counters["notches"] = figures.notches;
    state.counters["seconds"] = figures.seconds;
}
BENCHMARK(BM_ScrollTodoToEnd)
    ->ArgNames({"items", "burst"})
    ->ArgsProduct({{3'000, 30'000}, {10, 20}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the program starts.
    mapLargeBlocksSeparately();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plindo"));
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
