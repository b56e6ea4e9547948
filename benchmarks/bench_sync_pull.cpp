// A full first pull of 100,000 records from the local service on its own thread: the requests, the replies
// parsed into records and the engine's decisions. The records go into a hash, not the central state (its
// name says so); bench_sync_apply measures the pass through the central state. Target: under 2 s.
#include "bench_main.h"
#include "service_thread.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "utils/date_time.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace {

constexpr int kRecordCount = 100'000;

// Builds the same records on each run, since the ids and times come from the index alone.
QList<SyncRecord> sampleItems()
{
    QList<SyncRecord> records;
    records.reserve(kRecordCount);
    // Records lie one second apart, so the last, number 99,999, is stamped 27 h 46 min 39 s after
    // the first.
    const DateTime base = DateTime::local(QDate(2024, 5, 1), QTime(9, 0));
    for (int i = 0; i < kRecordCount; ++i) {
        // The index is padded with zeros to 12 digits, so 42 ends the id in 000000000042. Ids must
        // stay distinct, because the hash counts records by key.
        const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        const DateTime at = base.addSecs(i);
        const QJsonObject data{{QStringLiteral("id"), id},
                               {QStringLiteral("title"), QStringLiteral("整理第 %1 份会议纪要").arg(i)},
                               {QStringLiteral("note"), QStringLiteral("带上上周的数据，和小王核对一下")},
                               {QStringLiteral("quadrant"), QStringLiteral("importantNotUrgent")},
                               {QStringLiteral("status"), QStringLiteral("todo")},
                               {QStringLiteral("deadline"), at.addDays(3).toIsoString()},
                               {QStringLiteral("order"), i % 50},
                               {QStringLiteral("tags"), QJsonArray{QStringLiteral("工作")}},
                               {QStringLiteral("createdAt"), at.toIsoString()},
                               {QStringLiteral("updatedAt"), at.toIsoString()}};
        records.append(SyncRecord(id, SyncEntity::Item, data, at, false));
    }
    return records;
}

// Members are made in the order they stand here: the thread needs the directory and the account
// needs the running thread. They are destroyed in reverse, so the directory outlives the service
// that works in it.
struct Setup {
    QTemporaryDir dir;
    ServiceThread thread{dir.path()};
    ServiceThread::Account account = thread.registerPhoneAccount(QStringLiteral("13900001234"));

    Setup()
    {
        ApiRemoteDataSource source([]() -> QCoro::Task<bool> { co_return false; }, [] { return AccessToken(); },
                                   thread.baseUrl());
        // Runs once per setup, outside the measured loop. The account's token goes in as an
        // argument here, while the source's own token callback returns an empty one.
        QCoro::waitFor(source.push(sampleItems(), account.token));
    }
};

// Returns the pointer by reference, not the object, so that main can reset it and end the service
// thread explicitly instead of leaving that to static destruction.
std::unique_ptr<Setup>& setup()
{
    static std::unique_ptr<Setup> made;
    if (!made)
        made = std::make_unique<Setup>();
    return made;
}

// The records of each page go into a hash as the page is handed over.
class HashStore final : public SyncLocalStore {
public:
    // Nothing local is waiting to be sent, so the pass measures the pull.
    QList<SyncRecord> collectDirtyRecords() const override { return {}; }
    std::optional<SyncRecord> lookupRecord(SyncEntity entity, const QString& id) const override
    {
        // Must spell the key the way record.key() does in keepPage, or records already stored
        // would not be found.
        const auto found = applied.constFind(syncEntityName(entity) + u':' + id);
        return found == applied.cend() ? std::nullopt : std::optional(*found);
    }
    QCoro::Task<bool> keepPage(PulledPage page) override
    {
        // A record with a key seen before replaces the earlier one, so the hash size counts
        // distinct records.
        for (SyncRecord& record : page.toApply)
            applied.insert(record.key(), std::move(record));
        co_return true;
    }

    QHash<QString, SyncRecord> applied;
};

void BM_FullPull100kIntoHashNoState(benchmark::State& state)
{
    Setup& s = *setup();
    const QString token = s.account.token;
    ApiRemoteDataSource source([]() -> QCoro::Task<bool> { co_return false; }, [token] { return AccessToken(token); },
                               s.thread.baseUrl());
    SyncEngine engine(source);
    for (auto _ : state) {
        // A new store and no cursor make each iteration a first pull again.
        HashStore store;
        QCoro::waitFor(engine.sync(std::nullopt, store));
        if (store.applied.size() != kRecordCount) {
            state.SkipWithError("not every record arrived");
            break;
        }
        benchmark::DoNotOptimize(store.applied);
    }
    state.counters["records"] = kRecordCount;
}
// Wall time is needed because the service works on another thread, whose share the main thread's
// CPU time would miss.
BENCHMARK(BM_FullPull100kIntoHashNoState)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv, [] { setup().reset(); });
}
