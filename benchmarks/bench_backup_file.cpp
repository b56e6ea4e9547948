// The import of a backup file as the user waits for it on the settings page: the file chosen, read and
// inspected, the confirmation accepted as soon as it shows, the undo snapshot exported, the backup stored in
// a real SQLite file and the central state loaded again, up to the success bar's paint. The account holds
// the backup's own records before the import, as after an export and a later import of it.
//
//   BM_ImportOwnBackupFile/items:100000  the program's own backup of 100,000 items
//   BM_ImportOwnBackupFile/items:0       the largest own backup the page accepts (items sized to the cap)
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
#include "sample_items.h"
#include "seeded_state.h"
#include "settings/settings_screen.h"
#include "utils/heap_trim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// The export of an account of `count` items, as the page saves it.
QByteArray ownBackupOf(int count)
{
    SeededState account(sampleItemsText(count));
    return QCoro::waitFor(account.state->exportBackup()).toUtf8();
}

// How many of the sample items make an own backup of at most `limit` bytes.
int itemsForBackupOf(qint64 limit)
{
    constexpr int probe = 20'000;
    const double perItem = double(ownBackupOf(probe).size()) / probe;
    return int(std::floor(double(limit) / perItem * 0.995));
}

QString barText(QWidget* window)
{
    FeedbackHost* host = FeedbackHost::of(window);
    FeedbackBar* bar = host ? host->currentBar() : nullptr;
    return bar && !bar->isClosed() ? bar->messageText() : QString();
}

void BM_ImportOwnBackupFile(benchmark::State& state)
{
    const int items = state.range(0) > 0 ? int(state.range(0)) : itemsForBackupOf(SettingsScreen::kMaxOwnBackupSize);
    SeededState account(sampleItemsText(items));
    // Kept one row per item, as the program keeps them after its first save.
    QCoro::waitFor(account.storage->saveItems(account.state->items()));
    const qsizetype shown = account.state->items().size();
    const QString path = account.dir.filePath(QStringLiteral("Plindo备份_20250310_0900.json"));
    qint64 fileBytes = 0;
    {
        const QByteArray backup = QCoro::waitFor(account.state->exportBackup()).toUtf8();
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

} // namespace

int main(int argc, char** argv)
{
    // As the program starts.
    mapLargeBlocksSeparately();
    return runBenchmarksIn<QApplication>(argc, argv);
}
