// What planning a wish costs apart from the model's own thinking: the client asking the local service on
// its own thread (HTTP, the planner, the reply read into a draft) for a year-long plan over all four slots
// with a full busy table, and for its adjustment; then the central state, loaded from a real SQLite file
// with 5,000 items, adopting that draft and applying the adjusted one, each with its save. Targets:
// generate and adjust under 20 ms each; adopting and applying no slower than one item edit on the same
// state, since both save the whole item list.
#include "bench_main.h"
#include "plans/wish_plan_engine.h"
#include "sample_items.h"
#include "service_thread.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "services/wish_plan_api.h"
#include "state/app_state.h"
#include "utils/logical_day.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

constexpr int kItems = 5'000;
const QStringList kSlots{QStringLiteral("morning"), QStringLiteral("noon"), QStringLiteral("evening"),
                         QStringLiteral("weekend")};

template <typename T> QCoro::Task<std::optional<T>> caught(QCoro::Task<T> task, QString* error)
{
    try {
        co_return co_await task;
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
    }
    co_return std::nullopt;
}

// The task's result, or none with the failure's text in `error`.
template <typename T> std::optional<T> settle(QCoro::Task<T>&& task, QString& error)
{
    return QCoro::waitFor(caught<T>(std::move(task), &error));
}

// A program run over the stored state: the preferences file copied fresh, opened and loaded.
struct LoadedState {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;

    explicit LoadedState(const QString& storedFile)
    {
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        if (!QFile::copy(storedFile, path)) {
            std::fprintf(stderr, "could not copy the stored state\n");
            std::exit(1);
        }
        prefs = SqlitePrefsStore::open(path);
        storage = std::make_unique<StorageService>(*prefs, secure);
        state = std::make_unique<AppState>(*storage);
        QCoro::waitFor(state->load(false));
    }
};

struct PlanningWorld {
    QTemporaryDir serviceDir;
    ServiceThread service{serviceDir.path()};
    ServiceThread::Account account = service.registerPhoneAccount(QStringLiteral("13900004242"));
    WishPlanApi api{service.baseUrl(), [this] { return std::optional<QString>(account.token); },
                    []() -> QCoro::Task<bool> { co_return false; }};
    QTemporaryDir storedDir;
    QString storedFile = storedDir.filePath(QStringLiteral("prefs.sqlite"));
    std::optional<LifeGoal> wish;
    PlanGenerateRequest request;
    QString error;

    PlanningWorld()
    {
        {
            auto prefs = SqlitePrefsStore::open(storedFile);
            InMemorySecureStore secure;
            prefs->setBool(QStringLiteral("seeded_v1"), true);
            StorageService storage(*prefs, secure);
            QCoro::waitFor(storage.saveItems(sampleItems(kItems)));
            AppState state(storage);
            QCoro::waitFor(state.load(false));
            wish = settle(state.addLifeGoal(LifeGoalCategory::learning, QStringLiteral("学会日语")), error);
        }
        request.today = LogicalDay::today();
        request.startDate = request.today;
        request.targetDate = request.today.addDays(365);
        request.weeklyBudgetMinutes = 300;
        request.preferredSlots = kSlots;
        for (int day = 1; day <= 7; ++day) {
            for (const QString& slot : {QStringLiteral("morning"), QStringLiteral("noon"), QStringLiteral("evening")})
                request.busy[day][slot] = (day * 37 + int(slot.size()) * 11) % 120;
        }
    }

    std::optional<PlanDraft> generate()
    {
        if (!wish)
            return std::nullopt;
        const std::optional<PlanGenerateResult> result = settle(api.generate(*wish, request), error);
        return result ? std::optional<PlanDraft>(result->draft) : std::nullopt;
    }

    PlanAdjustRequest adjustRequest(const AppState& state, const WishPlan& plan) const
    {
        PlanAdjustRequest adjust;
        adjust.today = request.today;
        adjust.mode = PlanAdjustMode::more;
        adjust.newWeeklyBudgetMinutes = 420;
        adjust.tasks = WishPlanEngine::taskSpecs(state.planItems(plan.id), plan, state.planRoutines(plan.id));
        adjust.busy = request.busy;
        return adjust;
    }

    std::optional<PlanAdjustResult> adjust(const AppState& state, const WishPlan& plan)
    {
        return settle(api.adjust(*wish, plan, adjustRequest(state, plan)), error);
    }

    std::optional<WishPlan> adopt(AppState& state, const PlanDraft& draft)
    {
        return settle(state.adoptWishPlan({}, draft, kSlots, request.startDate, request.targetDate,
                                          request.weeklyBudgetMinutes, *wish),
                      error);
    }
};

std::unique_ptr<PlanningWorld>& worldSlot()
{
    static std::unique_ptr<PlanningWorld> world;
    return world;
}

PlanningWorld& world()
{
    auto& slot = worldSlot();
    if (!slot)
        slot = std::make_unique<PlanningWorld>();
    return *slot;
}

void BM_GeneratePlan(benchmark::State& state)
{
    PlanningWorld& w = world();
    qsizetype tasks = 0;
    for (auto _ : state) {
        const std::optional<PlanDraft> draft = w.generate();
        if (!draft) {
            state.SkipWithError(qPrintable(w.error));
            break;
        }
        tasks = draft->tasks.size();
    }
    state.counters["tasks"] = double(tasks);
}
BENCHMARK(BM_GeneratePlan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AdjustPlan(benchmark::State& state)
{
    PlanningWorld& w = world();
    LoadedState loaded(w.storedFile);
    const std::optional<PlanDraft> draft = w.generate();
    const std::optional<WishPlan> plan = draft ? w.adopt(*loaded.state, *draft) : std::nullopt;
    if (!plan) {
        state.SkipWithError(qPrintable(w.error));
        return;
    }
    for (auto _ : state) {
        const std::optional<PlanAdjustResult> adjusted = w.adjust(*loaded.state, *plan);
        if (!adjusted || adjusted->weeklyBudgetMinutes != 420) {
            state.SkipWithError(adjusted ? "the adjustment did not take the new budget" : qPrintable(w.error));
            break;
        }
    }
}
BENCHMARK(BM_AdjustPlan)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each round adopts the plan into a freshly loaded state; the load is not timed.
void BM_AdoptWishPlan(benchmark::State& state)
{
    PlanningWorld& w = world();
    const std::optional<PlanDraft> draft = w.generate();
    if (!draft) {
        state.SkipWithError(qPrintable(w.error));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<LoadedState>(w.storedFile);
        state.ResumeTiming();
        const std::optional<WishPlan> plan = w.adopt(*loaded->state, *draft);
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
        if (!plan || plan->tasks.size() != draft->tasks.size()) {
            state.SkipWithError("the plan did not take every task");
            break;
        }
    }
}
BENCHMARK(BM_AdoptWishPlan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// Each round applies the adjusted draft to a plan just adopted into a freshly loaded state; only the
// applying is timed.
void BM_ApplyPlanDraft(benchmark::State& state)
{
    PlanningWorld& w = world();
    const std::optional<PlanDraft> draft = w.generate();
    if (!draft) {
        state.SkipWithError(qPrintable(w.error));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<LoadedState>(w.storedFile);
        const std::optional<WishPlan> plan = w.adopt(*loaded->state, *draft);
        const std::optional<PlanAdjustResult> adjusted = plan ? w.adjust(*loaded->state, *plan) : std::nullopt;
        if (!adjusted) {
            state.SkipWithError(qPrintable(w.error));
            break;
        }
        state.ResumeTiming();
        const std::optional<QStringList> lines =
            settle(loaded->state->applyPlanDraft(plan->id, adjusted->draft, QStringLiteral("manual"),
                                                 adjusted->targetDate, adjusted->weeklyBudgetMinutes),
                   w.error);
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
        if (!lines || lines->isEmpty()) {
            state.SkipWithError("the adjusted draft changed nothing");
            break;
        }
    }
}
BENCHMARK(BM_ApplyPlanDraft)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv, [] {
        // The stores close their SQL connections before Qt's SQL globals go at exit.
        worldSlot().reset();
    });
}
