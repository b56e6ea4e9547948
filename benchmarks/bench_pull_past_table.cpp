// Another client of the account pushes 1,000 items of 250 KiB each, their notes far past what the program
// holds (RecordLimits::kNoteChars), which the service takes. A device signed in to the account then runs its
// pass as the user waits for it: AppState::runSync against the local service on its own thread, over a
// preferences store in a real SQLite file.
//
// Figures: the device's peak resident memory during the pass ("peak_rss_mb"; "rss_before_mb" is what the
// process held before it, the service's thread included), the longest time its thread
// went without running its event loop ("stall_ms"), what the pass left in the preferences file ("kept_kb":
// every stored value of the account but the cursor's and the last sync's time; "file_mb": the file with its
// journal), and the resident memory of a new process that opens that file and loads the account, as the
// next start does ("next_start_rss_mb").
#include "bench_main.h"
#include "bench_probes.h"
#include "service_thread.h"

#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "utils/clock.h"
#include "utils/heap_trim.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kPushedItems = 1000;
constexpr qsizetype kNoteBytes = 250 * 1024 - 400; // the item's whole data stays under the service's 256 KiB

// The peer's records: each item's note is a quarter of a megabyte of text.
void pushFromPeer(const ServiceThread& service, const ServiceThread::Account& account)
{
    ApiRemoteDataSource peer([]() -> QCoro::Task<bool> { co_return false; },
                             [token = account.token] { return AccessToken(token); }, service.baseUrl());
    const DateTime now = clockNow();
    for (int start = 0; start < kPushedItems; start += 100) {
        QList<SyncRecord> records;
        for (int i = start; i < start + 100; ++i) {
            Item item(QStringLiteral("peer-item-%1").arg(i, 4, 10, QLatin1Char('0')),
                      QStringLiteral("很长的笔记 %1").arg(i), now, now.addMSecs(i));
            item.note = QString(kNoteBytes, QLatin1Char('a' + char(i % 26)));
            records.append(syncRecordOf(SyncEntity::Item, item));
        }
        const PushResult pushed = QCoro::waitFor(peer.push(std::move(records), account.token));
        if (pushed.accepted.size() != 100) {
            std::fprintf(stderr, "the service took %lld of 100 records\n", qlonglong(pushed.accepted.size()));
            std::exit(1);
        }
    }
}

// One installation of the program signed in to the account, over the preferences file at `path`.
struct Device {
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;

    Device(const QString& path, const QString& userId) : prefs(SqlitePrefsStore::open(path))
    {
        if (!prefs) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(path));
            std::exit(1);
        }
        storage = std::make_unique<StorageService>(*prefs, secure);
        state = std::make_unique<AppState>(*storage);
        prefs->setBool(QStringLiteral("seeded_v1"), true);
        QCoro::waitFor(state->load(false));
        QCoro::waitFor(state->bindDataOwner(userId));
    }
};

// The bytes of every stored value of the account's but the sync progress, read straight from the file.
double keptKb(const QString& path, const QString& userId)
{
    double bytes = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kept"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT key, length(CAST(value AS BLOB)) FROM prefs"));
            q.exec();
            while (q.next()) {
                const QString key = q.value(0).toString();
                if (key.contains(userId) && !key.endsWith(QStringLiteral("last_sync_cursor_v1")) &&
                    !key.endsWith(QStringLiteral("last_synced_at_v1")))
                    bytes += q.value(1).toDouble();
            }
            q.prepare(QStringLiteral("SELECT total(length(element)) FROM list_rows"));
            if (q.exec() && q.next())
                bytes += q.value(0).toDouble();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kept"));
    return bytes / 1024.0;
}

double fileMb(const QString& path)
{
    return double(QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()) / (1024.0 * 1024.0);
}

// A new process opens the file and loads the account, as the program's next start does.
double nextStartRssMb(const QString& path, const QString& userId)
{
    QProcess start;
    start.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-store"), path, userId});
    if (!start.waitForFinished(120'000) || start.exitCode() != 0) {
        std::fprintf(stderr, "the next start failed: %s\n", start.readAllStandardError().constData());
        return -1;
    }
    return start.readAllStandardOutput().trimmed().toDouble();
}

void BM_PullPastTheTable(benchmark::State& state)
{
    QTemporaryDir dir;
    ServiceThread service(dir.filePath(QStringLiteral("service")));
    const ServiceThread::Account account = service.registerPhoneAccount(QStringLiteral("13900001235"));
    pushFromPeer(service, account);
    const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
    double before = 0;
    double peak = 0;
    qint64 stall = 0;
    {
        Device device(path, account.userId);
        ApiRemoteDataSource remote([]() -> QCoro::Task<bool> { co_return false; },
                                   [token = account.token] { return AccessToken(token); }, service.baseUrl());
        SyncEngine engine(remote);
        returnFreedHeapMemory();
        for (auto _ : state) {
            before = rssMb();
            resetPeakRss();
            StallProbe probe;
            QCoro::waitFor(device.state->runSync(engine));
            peak = peakRssMb();
            stall = probe.longestMs();
        }
        if (!device.state->items().isEmpty() || device.state->lastSyncCursor().value_or(0) < kPushedItems)
            state.SkipWithError("the pass took an item past the table or did not pull every record");
    }
    state.counters["rss_before_mb"] = before;
    state.counters["peak_rss_mb"] = peak;
    state.counters["stall_ms"] = double(stall);
    state.counters["kept_kb"] = keptKb(path, account.userId);
    state.counters["file_mb"] = fileMb(path);
    state.counters["next_start_rss_mb"] = nextStartRssMb(path, account.userId);
}
BENCHMARK(BM_PullPastTheTable)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The child's part: the resident memory once the account is loaded from the file.
int openStore(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SilentNotificationService notifications;
    NotificationService::setInstance(&notifications);
    {
        Device device(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        std::printf("%.1f\n", rssMb());
    }
    NotificationService::setInstance(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--open-store") == 0)
        return openStore(argc, argv);
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
