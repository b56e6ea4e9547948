// Save and load of the whole item list through StorageService, on a real SQLite file. Save: encoding on
// every thread it uses and the synced write, as process CPU time (target for 10,000 items: 40 ms of CPU in
// total). Load: the store opened cold from the file, then the list decoded. The decode-only figure decodes
// the list's text already held in memory (the store itself keeps long lists in the file only once read),
// and says so in its name.
#include "bench_main.h"
#include "models/item.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/record_list_codec.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {
QList<Item> sampleItems(int count)
{
    const DateTime base = DateTime::local(QDate(2025, 3, 1), QTime(9, 0));
    QList<Item> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        Item item(QStringLiteral("0b6c3f7e-5d1a-4c2b-9e8f-%1").arg(i, 12, 10, QLatin1Char('0')),
                  QStringLiteral("整理第 %1 周的报销单据并提交").arg(i), base.addMinutes(i), base.addMinutes(i));
        item.note = QStringLiteral("记得附上发票照片");
        item.deadline = base.addDays(i % 30);
        item.scheduledAt = base.addDays(i % 14).addHours(5);
        item.quadrant = static_cast<Quadrant>(i % 5);
        item.status = i % 3 == 0 ? ItemStatus::done : ItemStatus::todo;
        item.order = i;
        item.tags = {QStringLiteral("工作"), QStringLiteral("财务")};
        item.dirty = i % 2 == 0;
        items.append(std::move(item));
    }
    return items;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
    InMemorySecureStore secure;
    StorageService service{*prefs, secure};
};

void BM_SaveItems(benchmark::State& state)
{
    Fixture f;
    const QList<Item> items = sampleItems(int(state.range(0)));
    for (auto _ : state)
        QCoro::waitFor(f.service.saveItems(items));
    state.counters["chars"] = double(f.prefs->text(QStringLiteral("items_v1"))->size());
}

void BM_LoadItemsColdFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
    InMemorySecureStore secure;
    {
        auto prefs = SqlitePrefsStore::open(path);
        StorageService service(*prefs, secure);
        QCoro::waitFor(service.saveItems(sampleItems(int(state.range(0)))));
    }
    qsizetype loaded = 0;
    for (auto _ : state) {
        auto prefs = SqlitePrefsStore::open(path);
        StorageService service(*prefs, secure);
        const QList<Item> items = QCoro::waitFor(service.loadItems());
        loaded = items.size();
        benchmark::DoNotOptimize(loaded);
    }
    if (loaded != state.range(0))
        state.SkipWithError("loaded a different number of items");
}

void BM_DecodeItemsFromMemoryCache(benchmark::State& state)
{
    Fixture f;
    QCoro::waitFor(f.service.saveItems(sampleItems(int(state.range(0)))));
    const QByteArray text = f.prefs->utf8Text(QStringLiteral("items_v1")).value_or(QByteArray());
    qsizetype loaded = 0;
    for (auto _ : state) {
        const RecordListCodec::Decoded<Item> decoded = QCoro::waitFor(RecordListCodec::decode<Item>(text));
        loaded = decoded.records ? decoded.records->size() : 0;
        benchmark::DoNotOptimize(loaded);
    }
    if (loaded != state.range(0))
        state.SkipWithError("loaded a different number of items");
}
} // namespace

BENCHMARK(BM_SaveItems)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_LoadItemsColdFile)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_DecodeItemsFromMemoryCache)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
