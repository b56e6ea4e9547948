// The import of a backup file as the user waits for it on the settings page: the file chosen, read and
// inspected, the confirmation accepted as soon as it shows, the undo snapshot exported, the backup stored in
// a real SQLite file and the central state loaded again, up to the success bar's paint. The account holds
// the backup's own records before the import, as after an export and a later import of it.
//
//   BM_ImportOwnBackupFile/items:100000  the program's own backup of 100,000 items
//   BM_ImportOwnBackupFile/items:0       the worst backup the import accepts (worst_backup.h): every bound
//                                        of RecordLimits at its maximum at once
//   BM_SyncAfterWorstImport              the first sync pass after the worst backup's import
//
// Figures: the process's peak resident memory during the import ("peak_rss_mb"; "rss_before_mb" is what the
// loaded account already held), the longest time the window's thread went without running its event loop
// ("stall_ms"), the file's size and that of an export made after the import, which must stay importable.
// Run one size per process (--benchmark_filter='items:0') so that neither inherits the other's heap. The
// page stands alone in its window: the program's other tabs add what they hold to the memory figure.
#include "bench_probes.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/file_open_picker.h"
#include "models/record_limits.h"
#include "sample_items.h"
#include "seeded_state.h"
#include "service_thread.h"
#include "settings/settings_screen.h"
#include "shell_window.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "utils/heap_trim.h"
#include "worst_backup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

QString barText(QWidget* window)
{
    FeedbackHost* host = FeedbackHost::of(window);
    FeedbackBar* bar = host ? host->currentBar() : nullptr;
    return bar && !bar->isClosed() ? bar->messageText() : QString();
}

void BM_ImportOwnBackupFile(benchmark::State& state)
{
    const bool worst = state.range(0) == 0;
    const int items = worst ? RecordLimits::kItems.records : int(state.range(0));
    SeededState account(sampleItemsText(worst ? 0 : items));
    if (worst && !importWorstBackup(account)) {
        state.SkipWithError("the worst backup was not imported whole");
        return;
    }
    // Kept one row per item, as the program keeps them after its first save.
    QCoro::waitFor(account.storage->saveItems(account.state->items()));
    const qsizetype shown = account.state->items().size();
    const QString path = account.dir.filePath(QStringLiteral("Plindo备份_20250310_0900.json"));
    qint64 fileBytes = 0;
    {
        const QByteArray backup =
            worst ? WorstBackup::backupText() : QCoro::waitFor(account.state->exportBackup()).toUtf8();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(backup) != backup.size()) {
            state.SkipWithError("the backup file was not written");
            return;
        }
        fileBytes = backup.size();
    }
    setFileOpenPicker([path](QWidget*, FileOpenFilter) -> QCoro::Task<std::optional<QString>> { co_return path; });

    QWidget window;
    window.resize(1000, 900);
    auto* page = new SettingsScreen(SettingsDeps{account.state.get()}, &window);
    page->resize(window.size());
    window.show();
    QCoreApplication::processEvents();

    double before = 0;
    double peak = 0;
    qint64 stall = 0;
    QString bar;
    for (auto _ : state) {
        before = rssMb();
        resetPeakRss();
        StallProbe probe;
        // The user confirms as soon as the question shows.
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&window, &answer] {
            for (DangerConfirmDialog* dialog : window.findChildren<DangerConfirmDialog*>()) {
                if (!dialog->isFinished()) {
                    answer.stop();
                    dialog->confirmButton()->click();
                }
            }
        });
        answer.start();
        QCoro::waitFor(page->_importFile());
        window.repaint();
        stall = std::max(stall, probe.longestMs());
        peak = std::max(peak, peakRssMb());
        bar = barText(&window);
        if (bar != QStringLiteral("导入成功，数据已恢复") || account.state->items().size() != shown) {
            state.SkipWithError(qPrintable(QStringLiteral("the import did not succeed: ") + bar));
            break;
        }
    }
    setFileOpenPicker(nullptr);
    // What the import stored is exported again within what an import reads.
    const qint64 exportedAgain = QCoro::waitFor(account.state->exportBackup()).toUtf8().size();
    if (exportedAgain > SettingsScreen::kMaxOwnBackupSize)
        state.SkipWithError("the export after the import is over what an import reads");
    state.counters["items"] = items;
    state.counters["export_again_mb"] = double(exportedAgain) / (1024 * 1024);
    state.counters["file_mb"] = double(fileBytes) / (1024 * 1024);
    state.counters["rss_before_mb"] = before;
    state.counters["peak_rss_mb"] = peak;
    state.counters["stall_ms"] = double(stall);
}
BENCHMARK(BM_ImportOwnBackupFile)
    ->ArgName("items")
    ->Arg(100'000)
    ->Arg(0)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The records the service keeps for the user, read from its file over a connection of its own.
qint64 recordsOnService(const QString& serviceDir, const QString& userId)
{
    const QString name = QStringLiteral("bench-service-records");
    qint64 count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(serviceDir).filePath(QStringLiteral("plindo-service.sqlite")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(db);
        if (db.open() && query.prepare(QStringLiteral("SELECT COUNT(*) FROM records WHERE user_id = ?"))) {
            query.addBindValue(userId);
            if (query.exec() && query.next())
                count = query.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// The first sync pass after the import of the worst backup, as the signed-in user waits for it with the home
// shell shown on Today: every record the import marked pushed to the local service on its own thread. Figures:
// the records the pass had to push ("dirty_before") and those the service then holds ("on_service"), the
// longest time the window's thread went without its event loop ("stall_ms", target: no more than the import's
// and at most 1 s) and its CPU over the pass ("cpu_ms").
void BM_SyncAfterWorstImport(benchmark::State& state)
{
    QTemporaryDir serviceDir;
    ServiceThread service(serviceDir.path());
    const ServiceThread::Account user = service.registerPhoneAccount(QStringLiteral("13900001234"));
    SeededState device(sampleItemsText(0));
    QCoro::waitFor(device.state->bindDataOwner(user.userId));
    if (!importWorstBackup(device)) {
        state.SkipWithError("the worst backup was not imported whole");
        return;
    }
    returnFreedHeapMemory();
    const ShellWindow window(device.state.get());
    ApiRemoteDataSource remote([]() -> QCoro::Task<bool> { co_return false; },
                               [token = user.token] { return AccessToken(token); }, service.baseUrl());
    SyncEngine engine(remote);
    const qsizetype dirty = device.state->dirtyRecordKeys().size();
    qint64 stall = 0;
    double cpu = 0;
    for (auto _ : state) {
        StallProbe probe;
        const double cpu0 = threadCpuMs();
        QCoro::waitFor(device.state->runSync(engine));
        window.shell->repaint();
        stall = probe.longestMs();
        cpu = threadCpuMs() - cpu0;
    }
    const qint64 landed = recordsOnService(serviceDir.path(), user.userId);
    if (landed != dirty || !device.state->dirtyRecordKeys().isEmpty())
        state.SkipWithError("not every record of the import reached the service");
    state.counters["dirty_before"] = double(dirty);
    state.counters["on_service"] = double(landed);
    state.counters["stall_ms"] = double(stall);
    state.counters["cpu_ms"] = cpu;
}
BENCHMARK(BM_SyncAfterWorstImport)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the program starts.
    mapLargeBlocksSeparately();
    return runBenchmarksIn<QApplication>(argc, argv);
}
