// The central state over a large item list: AppState::load of 10,000 and 100,000 stored items (decode,
// records rebuilt, load-time clean-up and the full reminder rebuild), and the Today, inbox and quadrant
// queries over 100,000 items. Targets: load of 10,000 items under 100 ms; each query under 20 ms.
#include "services/in_memory_secure_store.h"
#include "services/notification_service.h"
#include "silent_notification_service.h"
#include "services/sqlite_prefs_store.h"
#include "services/storage_service.h"
#include "silent_notification_service.h"
#include "state/app_state.h"
#include "utils/clock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {

// A planner's mix: most items open, a third done, some sub-tasks, dates spread around today.
QString itemListJson(int count)
{
    std::mt19937 random(20250310);
    const DateTime now = clockNow();
    const Quadrant quadrants[] = {Quadrant::importantUrgent, Quadrant::importantNotUrgent, Quadrant::notImportantUrgent,
                                  Quadrant::notImportantNotUrgent, Quadrant::unsorted};
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        Item item(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                  QStringLiteral("整理第 %1 份会议纪要").arg(i), now.addDays(-60), now.addDays(-int(random() % 60)));
        item.quadrant = quadrants[random() % 5];
        const unsigned kind = random() % 10;
        item.status = kind < 3 ? ItemStatus::done : (kind == 3 ? ItemStatus::doing : ItemStatus::todo);
        if (item.status == ItemStatus::done)
            item.completedAt = item.updatedAt;
        if (i % 4 == 3)
            item.parentId =
                QStringLiteral("00000000-0000-4000-8000-%1").arg(i - 1 - int(random() % 3), 12, 10, QLatin1Char('0'));
        if (random() % 10 < 3)
            item.scheduledAt = now.addSecs(qint64(random() % (60 * 86400)) - 30 * 86400);
        if (random() % 10 < 4)
            item.deadline = now.addSecs(qint64(random() % (60 * 86400)) - 20 * 86400);
        item.order = int(random() % 200);
        if (random() % 5 == 0)
            item.tags = {QStringLiteral("工作")};
        if (random() % 50 == 0)
            item.deletedAt = now.addDays(-3);
        list.append(item.toJson());
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

struct Stores {
    std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(QStringLiteral(":memory:"));
    InMemorySecureStore secure;
};

Stores& storesWith(int count)
{
    static std::map<int, std::unique_ptr<Stores>> byCount;
    auto& slot = byCount[count];
    if (!slot) {
        slot = std::make_unique<Stores>();
        slot->prefs->setBool(QStringLiteral("seeded_v1"), true);
        slot->prefs->setText(QStringLiteral("items_v1"), itemListJson(count));
    }
    return *slot;
}

void BM_Load(benchmark::State& state)
{
    Stores& stores = storesWith(int(state.range(0)));
    for (auto _ : state) {
        StorageService storage(*stores.prefs, stores.secure);
        AppState appState(storage);
        QCoro::waitFor(appState.load(false));
        if (appState.items().isEmpty()) {
            state.SkipWithError("nothing loaded");
            break;
        }
    }
    state.counters["items"] = double(state.range(0));
}
BENCHMARK(BM_Load)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

AppState& loadedState()
{
    static StorageService storage(*storesWith(100'000).prefs, storesWith(100'000).secure);
    static AppState appState(storage);
    static const bool loaded = [] {
        QCoro::waitFor(appState.load(false));
        return true;
    }();
    (void)loaded;
    return appState;
}

template <typename Query> void runQuery(benchmark::State& state, Query query)
{
    AppState& appState = loadedState();
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<Item> result = query(appState);
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = double(rows);
}

void BM_TodayItems(benchmark::State& state)
{
    runQuery(state, [](AppState& s) { return s.todayItems(); });
}
BENCHMARK(BM_TodayItems)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InboxItems(benchmark::State& state)
{
    runQuery(state, [](AppState& s) { return s.inboxItems(); });
}
BENCHMARK(BM_InboxItems)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ItemsInQuadrant(benchmark::State& state)
{
    runQuery(state, [](AppState& s) { return s.itemsInQuadrant(Quadrant::importantUrgent); });
}
BENCHMARK(BM_ItemsInQuadrant)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TopLevelItems(benchmark::State& state)
{
    runQuery(state, [](AppState& s) { return s.topLevelItems(); });
}
BENCHMARK(BM_TopLevelItems)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnscheduledItems(benchmark::State& state)
{
    runQuery(state, [](AppState& s) { return s.unscheduledItems(); });
}
BENCHMARK(BM_UnscheduledItems)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SilentNotificationService notifications;
    NotificationService::setInstance(&notifications);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    NotificationService::setInstance(nullptr);
    return 0;
}
