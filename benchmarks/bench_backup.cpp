// The settings page's backup of an account with 10,000 items on a real SQLite file: export (the backup
// text of the central state, written to a file as the page does) and import (the first inspection, then
// AppState::importBackup, which validates, stores and reloads the state). Targets: export under 300 ms;
// inspection and import together under 1 s.
#include "seeded_state.h"
#include "services/platform/notification_service.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "utils/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QString itemListJson(int count)
{
    const DateTime now = clockNow();
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        Item item(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                  QStringLiteral("整理第 %1 份会议纪要").arg(i), now.addDays(-60), now.addDays(-(i % 60)));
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

    explicit Account(int items)
    {
        prefs->setBool(QStringLiteral("seeded_v1"), true);
        prefs->setText(QStringLiteral("items_v1"), itemListJson(items));
        storage = std::make_unique<StorageService>(*prefs, secure);
        state = std::make_unique<AppState>(*storage);
        QCoro::waitFor(state->load(false));
    }
};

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
