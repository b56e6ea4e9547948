// A sync pass as the user waits for it: AppState::runSync against the local service running on its own
// thread, over a preferences store in a real SQLite file, with the pulled records applied to the central
// state and saved. First sync of 10,000 and 100,000 records (targets 250 ms and 2.5 s), and a second pass
// with nothing new over 100,000 records (target 300 ms).
#include "bench_main.h"
#include "sample_items.h"
#include "service_thread.h"

#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

// One installation of the program signed in to the account: its own preferences file, storage, central
// state and sync client.
struct Device {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
    InMemorySecureStore secure;
    StorageService storage{*prefs, secure};
    AppState state{storage};
    QString token;
    ApiRemoteDataSource remote;
    SyncEngine engine{remote};

    Device(const QString& baseUrl, const ServiceThread::Account& account)
        : token(account.token),
          remote([]() -> QCoro::Task<bool> { co_return false; }, [this] { return AccessToken(token); }, baseUrl)
    {
        prefs->setBool(QStringLiteral("seeded_v1"), true);
        QCoro::waitFor(state.load(false));
        QCoro::waitFor(state.bindDataOwner(account.userId));
    }
};

// A service whose account holds `count` item records.
struct Service {
    QTemporaryDir dir;
    ServiceThread thread{dir.path()};
    ServiceThread::Account account;

    explicit Service(int count)
    {
        account = thread.registerPhoneAccount(QStringLiteral("13900001234"));
        QList<SyncRecord> records;
        records.reserve(count);
        for (const Item& item : sampleItems(count))
            records.append(syncRecordOf(SyncEntity::Item, item));
        ApiRemoteDataSource source([]() -> QCoro::Task<bool> { co_return false; },
                                   [token = account.token] { return AccessToken(token); }, thread.baseUrl());
        const PushResult pushed = QCoro::waitFor(source.push(std::move(records), account.token));
        if (pushed.accepted.size() != count) {
            std::fprintf(stderr, "the service took %lld of %d records\n", qlonglong(pushed.accepted.size()), count);
            std::exit(1);
        }
    }
};

std::map<int, std::unique_ptr<Service>>& services()
{
    static std::map<int, std::unique_ptr<Service>> byCount;
    return byCount;
}

Service& serviceWith(int count)
{
    auto& slot = services()[count];
    if (!slot)
        slot = std::make_unique<Service>(count);
    return *slot;
}

void BM_FirstSync(benchmark::State& state)
{
    const int count = int(state.range(0));
    Service& service = serviceWith(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(service.thread.baseUrl(), service.account);
        state.ResumeTiming();
        const SyncResult result = QCoro::waitFor(device->state.runSync(device->engine));
        state.PauseTiming();
        if (result.applied != count || QCoro::waitFor(device->storage.loadItems()).size() != count) {
            state.SkipWithError("the pass did not apply and save every record");
            break;
        }
        device.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = count;
}
BENCHMARK(BM_FirstSync)->Arg(10'000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstSync)->Arg(100'000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SecondPassNothingNew(benchmark::State& state)
{
    const int count = int(state.range(0));
    Service& service = serviceWith(count);
    Device device(service.thread.baseUrl(), service.account);
    QCoro::waitFor(device.state.runSync(device.engine));
    for (auto _ : state) {
        const SyncResult result = QCoro::waitFor(device.state.runSync(device.engine));
        if (result.applied != 0 || !result.cursor) {
            state.SkipWithError("the second pass pulled something");
            break;
        }
    }
    state.counters["records"] = count;
}
BENCHMARK(BM_SecondPassNothingNew)->Arg(100'000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv, [] { services().clear(); });
}
