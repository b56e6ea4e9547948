// The day timeline of one day over a real central state: 10,000 items (a year of completions), 500 routines
// with their check-ins and 3,000 focus sessions stored in SQLite and loaded by AppState; each timed run reads
// the state's lists and routine check-ins as the timeline screen does on every rebuild. Target: ≤ 10 ms.
#include "bench_main.h"
#include "lookback/day_timeline.h"
#include "models/focus_session.h"
#include "models/item.h"
#include "models/routine.h"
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

// Measures buildDayTimeline against data that has been through storage and back. On first use
// seededState writes generated records through StorageService into a SQLite file in a temporary
// directory, then has AppState load them. The result stays in the slot behind loaded(), so both
// benchmark arguments share one state. main empties that slot while the application object is
// still alive. The random seed is fixed, but dates count back from the current time, so they shift
// between runs.
constexpr int kItems = 10'000;
constexpr int kRoutines = 500;
constexpr int kSessions = 3'000;

// Member order matters: destruction runs in reverse, so the state goes before the storage it was
// built on, the storage before its two stores, and the directory last, after the database in it is
// closed.
struct LoadedState {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;
};

std::unique_ptr<LoadedState>& loaded()
{
    static std::unique_ptr<LoadedState> slot;
    return slot;
}

// A year back from now: most items done at random moments, the routines checked off on most days (some
// without a recorded time), sessions spread over the year.
AppState& seededState()
{
    auto& slot = loaded();
    // The library may call a benchmark function several times while it settles on an iteration
    // count; only the first call pays for seeding.
    if (slot)
        return *slot->state;
    slot = std::make_unique<LoadedState>();
    slot->prefs = SqlitePrefsStore::open(slot->dir.filePath(QStringLiteral("prefs.sqlite")));
    slot->prefs->setBool(QStringLiteral("seeded_v1"), true);
    slot->storage = std::make_unique<StorageService>(*slot->prefs, slot->secure);
    StorageService& storage = *slot->storage;
    std::mt19937 random(20250315);
    const DateTime now = clockNow();
    const qint64 yearSecs = 365LL * 86'400;

    QList<Item> items;
    for (int i = 0; i < kItems; ++i) {
        // The remainder is cast to a signed type before the minus, since negating an unsigned
        // value would wrap to a huge positive offset.
        const DateTime done = now.addSecs(-qint64(random() % yearSecs));
        Item item(QStringLiteral("item-%1").arg(i), QStringLiteral("第 %1 件事").arg(i), done.addDays(-3), done);
        item.quadrant = Quadrant(random() % 5);
        // Draws 0 to 7 out of 0 to 9 mark the item done, so about 8,000 of the 10,000 carry a
        // completion time.
        if (random() % 10 < 8) {
            item.status = ItemStatus::done;
            item.completedAt = done;
        }
        items.append(item);
    }
    QCoro::waitFor(storage.saveItems(items));

    QList<Routine> routines;
    QStringList checkins;
    QMap<QString, QString> times;
    const QDate today = LogicalDay::today();
    for (int i = 0; i < kRoutines; ++i) {
        const QString id = QStringLiteral("routine-%1").arg(i);
        routines.append(Routine(id, QStringLiteral("例行 %1").arg(i), RecurrenceType::daily, {}, int(random() % 24),
                                int(random() % 60), now.addDays(-400)));
        // Covers today and the 59 days before it, so a benchmark argument of 60 or more would find
        // no check-ins. One day in four is skipped, leaving about 45 per routine, or 375 on any
        // one day across 500 routines.
        for (int back = 0; back < 60; ++back) {
            if (random() % 4 == 0)
                continue;
            const QDate day = today.addDays(-back);
            const QString key = CheckinSync::keyFor(day, id);
            checkins << key;
            // Two check-ins in three get a time, under the same key as the check-in itself; the
            // rest exist only in the list.
            if (random() % 3 != 0)
                times.insert(key, LogicalDay::at(day, int(random() % 1440)).toIsoString());
        }
    }
    QCoro::waitFor(storage.saveRoutines(routines));
    storage.saveRoutineCheckins(checkins);
    storage.saveRoutineCheckinTimes(times);

    QList<FocusSession> sessions;
    for (int i = 0; i < kSessions; ++i) {
        const int minutes = 5 + int(random() % 90);
        FocusSessionInit init;
        init.id = QStringLiteral("s-%1").arg(i);
        init.completedAt = now.addSecs(-qint64(random() % yearSecs));
        init.minutes = minutes;
        // Sessions are fewer than items, so each target id, item-0 to item-2999, belongs to a
        // seeded item.
        init.target = FocusTarget(FocusTargetKind::item, QStringLiteral("item-%1").arg(i), QStringLiteral("对象"));
        sessions.append(FocusSession(init));
    }
    QCoro::waitFor(storage.saveFocusSessions(sessions));

    // Created only after the saves above, so that load finds the full set of records.
    slot->state = std::make_unique<AppState>(storage);
    QCoro::waitFor(slot->state->load(false));
    return *slot->state;
}

void BM_BuildDayTimeline(benchmark::State& bench)
{
    AppState& state = seededState();
    // Guards against a partial load, which would otherwise pass for a fast run.
    if (state.items().size() != kItems || state.routines().size() != kRoutines ||
        state.focusSessions().size() != kSessions) {
        bench.SkipWithError("records not loaded");
        return;
    }
    // The argument counts days back: 0 is today, 7 the same weekday last week.
    const QDate day = LogicalDay::today().addDays(-int(bench.range(0)));
    qsizetype entries = 0;
    for (auto _ : bench) {
        const DayTimeline timeline = buildDayTimeline(
            DateTime::local(day), {}, state.focusSessions(), state.items(), state.routines(),
            [&](const Routine& r) { return state.isRoutineDoneOn(r.id, day); },
            [&](const Routine& r) { return state.routineDoneAt(r.id, day); });
        entries = timeline.entries.size();
        benchmark::DoNotOptimize(entries);
    }
    bench.counters["entries"] = double(entries);
}
// Today and a day a week back (both with routine check-ins).
BENCHMARK(BM_BuildDayTimeline)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The reset runs after the benchmarks finish and before runBenchmarksIn destroys its
    // application object; left to static destruction, the state would outlive it.
    return runBenchmarksIn<QCoreApplication>(argc, argv, [] { loaded().reset(); });
}
