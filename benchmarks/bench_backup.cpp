// The settings page's backup of an account with 10,000 items on a real SQLite file: export (the backup
// text of the central state, written to a file as the page does) and import (the first inspection, then
// AppState::importBackup, which validates, stores and takes what it stored into the state). Targets: export
// under 300 ms; inspection and import together under 1 s.
//
// At scale, the whole wait of an import as the settings page runs it (inspection, the undo snapshot and its
// check, the import and what the state takes of it) for 100,000 items and for one item with a 19 MB title (held
// from before the program bounded titles; the import leaves it out and takes the short item beside it: a backup
// it would take nothing of is refused), with the longest time the window's thread went without
// running its event loop ("stall_ms"): the JSON work runs on pool threads, the store's own writes of the lists
// (each synced to disk before it returns) stay on that thread.
#include "bench_probes.h"
#include "seeded_state.h"
#include "services/platform/notification_service.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "utils/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// With `titleChars`, the first item's title is that long.
QString itemListJson(int count, qsizetype titleChars = 0)
{
    const DateTime now = clockNow();
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        const QString title = titleChars > 0 && i == 0 ? QString(titleChars, QLatin1Char('x'))
                                                        : QStringLiteral("整理第 %1 份会议纪要").arg(i);
        Item item(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')), title,
                  now.addDays(-60), now.addDays(-(i % 60)));
        item.note = QStringLiteral("记得附上发票照片");
        item.quadrant = static_cast<Quadrant>(i % 5);
        item.status = i % 3 == 0 ? ItemStatus::done : ItemStatus::todo;
        if (item.status == ItemStatus::done)
            item.completedAt = item.updatedAt;
        if (i % 4 == 0)
            item.deadline = now.addDays(i % 30 - 10);
        item.tags = {QStringLiteral("工作")};
        item.order = i % 200;
        list.append(item.toJson());
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// One signed-in account's data in a preferences file, loaded into the central state.
struct Account {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;

    explicit Account(int items, qsizetype titleChars = 0)
    {
        prefs->setBool(QStringLiteral("seeded_v1"), true);
        prefs->setText(QStringLiteral("items_v1"), itemListJson(items, titleChars));
        storage = std::make_unique<StorageService>(*prefs, secure);
        state = std::make_unique<AppState>(*storage);
        QCoro::waitFor(state->load(false));
        // Kept one row per item, as the program keeps them after its first save.
        QCoro::waitFor(storage->saveItems(state->items()));
    }
};

// What the settings page awaits once the user chose a file: the inspection on a pool thread, then after the
// confirmation the undo snapshot, its own inspection (the user goes on whatever it finds) and the import, which
// stores and reloads.
QCoro::Task<bool> importAsTheSettingsPage(AppState& state, QString text)
{
    QCoro::Task<BackupInspection> inspecting = StorageService::inspectBackupInBackground(text);
    const BackupInspection inspection = co_await std::move(inspecting);
    if (!inspection.summary)
        co_return false;
    QCoro::Task<QString> exporting = state.exportBackup();
    const QString snapshot = co_await std::move(exporting);
    if (snapshot.isEmpty())
        co_return false;
    QCoro::Task<BackupInspection> checking = StorageService::inspectBackupInBackground(snapshot);
    const BackupInspection taken = co_await std::move(checking);
    if (!taken.summary)
        co_return false;
    QCoro::Task<bool> importing = state.importBackup(std::move(text));
    co_return co_await std::move(importing);
}

// `kept`: the items the import takes back.
void runImportAtScale(benchmark::State& state, int items, qsizetype titleChars, int kept)
{
    Account account(items, titleChars);
    const QString text = QCoro::waitFor(account.state->exportBackup());
    qint64 stall = 0;
    for (auto _ : state) {
        StallProbe probe;
        const bool imported = QCoro::waitFor(importAsTheSettingsPage(*account.state, text));
        stall = std::max(stall, probe.longestMs());
        if (!imported || account.state->items().size() != kept) {
            state.SkipWithError("the import was refused");
            break;
        }
    }
    state.counters["stall_ms"] = double(stall);
    state.counters["MB"] = double(text.toUtf8().size()) / (1024 * 1024);
}

void BM_ImportAtScale(benchmark::State& state)
{
    runImportAtScale(state, int(state.range(0)), 0, int(state.range(0)));
}
BENCHMARK(BM_ImportAtScale)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportOneLongTitle(benchmark::State& state)
{
    runImportAtScale(state, 2, 19 * 1000 * 1000, 1);
}
BENCHMARK(BM_ImportOneLongTitle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExportBackupFile(benchmark::State& state)
{
    Account account(int(state.range(0)));
    const QString path = account.dir.filePath(QStringLiteral("Plindo备份_20250310_0900.json"));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString text = QCoro::waitFor(account.state->exportBackup());
        const QByteArray utf8 = text.toUtf8();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size() || !file.commit()) {
            state.SkipWithError("the backup file was not written");
            break;
        }
        bytes = utf8.size();
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ExportBackupFile)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InspectAndImportBackup(benchmark::State& state)
{
    Account account(int(state.range(0)));
    const QString text = QCoro::waitFor(account.state->exportBackup());
    for (auto _ : state) {
        const std::optional<BackupSummary> summary = StorageService::inspectBackup(text);
        if (!summary || summary->items != state.range(0)) {
            state.SkipWithError("the inspection did not count the items");
            break;
        }
        if (!QCoro::waitFor(account.state->importBackup(text)) || account.state->items().size() != state.range(0)) {
            state.SkipWithError("the import was refused");
            break;
        }
    }
    state.counters["chars"] = double(text.size());
}
BENCHMARK(BM_InspectAndImportBackup)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
