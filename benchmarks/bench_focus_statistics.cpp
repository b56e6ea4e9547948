// The focus statistics over a real central state: items and focus sessions stored in SQLite, loaded by
// AppState, and each timed run reads AppState::focusSessions and uses AppState::quadrantOfItem as the lookup,
// as the statistics screen does. Targets: focusByTarget, focusByQuadrant, focusDailyMinutesInMonth and
// focusPosterData over 10,000 sessions under 20 ms each; the poster of a year over 100,000 sessions under 200 ms.
#include "bench_main.h"
#include "focus/focus_statistics.h"
#include "models/focus_session.h"
#include "models/item.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "silent_notification_service.h"
#include "state/app_state.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr int kItems = 2'000;

// Item ids are random UUID v4 texts, as the app makes them (fixed per index so both lists agree).
QString itemId(int i)
{
    std::mt19937_64 random(quint64(i) * 7919 + 1);
    const quint64 high = random();
    const quint64 low = random();
    const QString hex = QStringLiteral("%1%2").arg(high, 16, 16, QLatin1Char('0')).arg(low, 16, 16, QLatin1Char('0'));
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u"-4" + hex.mid(13, 3) + u"-8" + hex.mid(17, 3) + u'-' +
           hex.mid(20, 12);
}

QString itemListJson()
{
    std::mt19937 random(20250311);
    const DateTime now = clockNow();
    QJsonArray list;
    for (int i = 0; i < kItems; ++i) {
        Item item(itemId(i), QStringLiteral("第 %1 件事").arg(i), now.addDays(-400), now.addDays(-int(random() % 60)));
        item.quadrant = Quadrant(random() % 5);
        list.append(item.toJson());
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// A year and a half of focus: mostly item-linked sessions that carry their quadrant, some older ones without
// it (the lookup answers), check-in goals and sessions without a target; a few cross midnight.
QString sessionListJson(int count)
{
    std::mt19937 random(20250312);
    const DateTime now = clockNow();
    const qint64 spanSecs = 540LL * 86'400;
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        const int minutes = 5 + int(random() % 90);
        const DateTime end = now.addSecs(-qint64(random() % spanSecs));
        std::optional<FocusTarget> target;
        std::optional<Quadrant> quadrant;
        const unsigned kind = random() % 20;
        if (kind < 14) {
            const int item = int(random() % kItems);
            target = FocusTarget(FocusTargetKind::item, itemId(item), QStringLiteral("第 %1 件事").arg(item));
            if (kind < 11)
                quadrant = Quadrant(random() % 5);
        } else if (kind < 17) {
            const int goal = int(random() % 12);
            target = FocusTarget(FocusTargetKind::checkin, QStringLiteral("goal-%1").arg(goal),
                                 QStringLiteral("打卡 %1").arg(goal));
        }
        FocusSession session(FocusSessionInit{.id = QStringLiteral("s-%1").arg(i),
                                              .completedAt = end,
                                              .minutes = minutes,
                                              .target = target,
                                              .quadrant = quadrant});
        list.append(session.toJson());
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

struct LoadedState {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;
};

// Released before the application object goes, which the state and its store need.
std::map<int, std::unique_ptr<LoadedState>>& loadedStates()
{
    static std::map<int, std::unique_ptr<LoadedState>> bySize;
    return bySize;
}

AppState& stateWith(int sessions)
{
    auto& slot = loadedStates()[sessions];
    if (!slot) {
        slot = std::make_unique<LoadedState>();
        slot->prefs = SqlitePrefsStore::open(slot->dir.filePath(QStringLiteral("prefs.sqlite")));
        slot->prefs->setBool(QStringLiteral("seeded_v1"), true);
        slot->prefs->setText(QStringLiteral("items_v1"), itemListJson());
        slot->prefs->setText(QStringLiteral("focus_sessions_v1"), sessionListJson(sessions));
        slot->storage = std::make_unique<StorageService>(*slot->prefs, slot->secure);
        slot->state = std::make_unique<AppState>(*slot->storage);
        QCoro::waitFor(slot->state->load(false));
    }
    return *slot->state;
}

FocusQuadrantLookup lookupIn(const AppState& state)
{
    return [&state](const QString& id) { return state.quadrantOfItem(id); };
}

template <typename Run> void runOver(benchmark::State& bench, int sessions, Run run)
{
    AppState& state = stateWith(sessions);
    if (state.focusSessions().size() != sessions) {
        bench.SkipWithError("sessions not loaded");
        return;
    }
    for (auto _ : bench) {
        const QList<FocusSession> visible = state.focusSessions();
        auto result = run(visible, state);
        benchmark::DoNotOptimize(result);
    }
    bench.counters["sessions"] = double(sessions);
}

void BM_FocusByTarget(benchmark::State& bench)
{
    runOver(bench, int(bench.range(0)), [](const QList<FocusSession>& s, const AppState&) { return focusByTarget(s); });
}
BENCHMARK(BM_FocusByTarget)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FocusByQuadrant(benchmark::State& bench)
{
    runOver(bench, int(bench.range(0)),
            [](const QList<FocusSession>& s, const AppState& state) { return focusByQuadrant(s, lookupIn(state)); });
}
BENCHMARK(BM_FocusByQuadrant)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FocusDailyMinutesInMonth(benchmark::State& bench)
{
    runOver(bench, int(bench.range(0)), [](const QList<FocusSession>& s, const AppState&) {
        return focusDailyMinutesInMonth(s, LogicalDay::today());
    });
}
BENCHMARK(BM_FocusDailyMinutesInMonth)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The poster of the current month (10,000 sessions) and of the current year (100,000 sessions).
void BM_FocusPosterData(benchmark::State& bench)
{
    const auto period = FocusPeriod(bench.range(1));
    runOver(bench, int(bench.range(0)), [period](const QList<FocusSession>& s, const AppState& state) {
        const QDate today = LogicalDay::today();
        return focusPosterData(s, period, today, today, lookupIn(state)).minutes;
    });
}
BENCHMARK(BM_FocusPosterData)
    ->Args({10'000, int(FocusPeriod::month)})
    ->Args({10'000, int(FocusPeriod::year)})
    ->Args({100'000, int(FocusPeriod::year)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv, [] { loadedStates().clear(); });
}
