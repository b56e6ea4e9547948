// The import of a backup file as the user waits for it on the settings page: the file chosen, read and
// inspected, the confirmation accepted as soon as it shows, the undo snapshot exported, the backup stored in
// a real SQLite file and the central state loaded again, up to the success bar's paint. The account holds
// the backup's own records before the import, as after an export and a later import of it.
//
//   BM_ImportOwnBackupFile/items:100000  the program's own backup of 100,000 items
//   BM_ImportOwnBackupFile/items:0       the largest own backup an account holds: every list at its bound
//                                        (RecordLimits), 100,000 items and the other lists filled to theirs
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
#include "models/focus_session.h"
#include "models/inspiration.h"
#include "models/life_goal.h"
#include "models/record_limits.h"
#include "models/routine.h"
#include "models/routine_checkin.h"
#include "models/special_day.h"
#include "models/wish_plan.h"
#include "sample_items.h"
#include "seeded_state.h"
#include "services/storage/storage_keys.h"
#include "settings/settings_screen.h"
#include "utils/heap_trim.h"
#include "utils/logical_day.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

// The stored text of `count` records of kind R, each `field` padded (within the table's bound of a text) so
// that the record, written whole, comes to about `bytes`.
template <typename R>
QString paddedRecords(int count, qsizetype bytes, const QString& field, int fieldChars,
                      const std::function<QJsonObject(int)>& make)
{
    QJsonObject first = make(0);
    const qsizetype bare = QJsonDocument(R::fromJson(first)->toJson()).toJson(QJsonDocument::Compact).size();
    const qsizetype padChars = std::max<qsizetype>((bytes - bare) / 3, 0);
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        QJsonObject json = make(i);
        const QString text = json.value(field).toString();
        json.insert(field, QString(text + QString(std::min<qsizetype>(padChars, fieldChars - text.size()), u'记')));
        list.append(json);
    }
    return storedItemsText(list);
}

// Every list but the items at its bound: as many records as the table holds, as large as its bytes allow on
// average (or as a record's texts can make them), and a check-in on most kept days of every routine.
void fillEveryOtherList(PrefsStore& prefs)
{
    using namespace RecordLimits;
    const QString at = clockNow().toIsoString();
    const auto average = [](const ListLimits& limits) { return limits.bytes / limits.records - 16; };
    const auto base = [&at](int i) {
        return QJsonObject{{"id", sampleItemId(i)},
                           {"title", QStringLiteral("第 %1 条").arg(i)},
                           {"createdAt", at},
                           {"updatedAt", at}};
    };
    prefs.setText(StorageKeys::routines,
                  paddedRecords<Routine>(kRoutines.records, average(kRoutines), "title", kTitleChars, [&](int i) {
                      QJsonObject json = base(i);
                      json.insert("recurrenceType", "daily");
                      return json;
                  }));
    prefs.setText(StorageKeys::focusSessions,
                  paddedRecords<FocusSession>(
                      kFocusSessions.records, average(kFocusSessions), "targetTitle", kTitleChars, [&](int i) {
                          return QJsonObject{{"id", sampleItemId(i)}, {"startedAt", at},    {"completedAt", at},
                                             {"minutes", 25},         {"mode", "pomodoro"}, {"updatedAt", at}};
                      }));
    prefs.setText(StorageKeys::specialDays,
                  paddedRecords<SpecialDay>(kSpecialDays.records, average(kSpecialDays), "note", kNoteChars, base));
    prefs.setText(StorageKeys::lifeGoals,
                  paddedRecords<LifeGoal>(kLifeGoals.records, average(kLifeGoals), "note", kNoteChars, base));
    prefs.setText(StorageKeys::wishPlans,
                  paddedRecords<WishPlan>(kWishPlans.records, average(kWishPlans), "summary", kNoteChars, [&](int i) {
                      QJsonObject json = base(i);
                      json.insert("wishId", sampleItemId(i));
                      return json;
                  }));
    prefs.setText(StorageKeys::inspirations, paddedRecords<Inspiration>(kInspirations.records, average(kInspirations),
                                                                        "title", kTitleChars, base));
    // A key and its time take some 130 bytes: as many days of every routine as the bytes hold.
    const int days = int(std::min<qsizetype>(kCheckinBytes / (kRoutines.records * 130), CheckinSync::kKeepDays));
    const QDate today = LogicalDay::today();
    QStringList keys;
    QJsonObject times;
    for (int i = 0; i < kRoutines.records; ++i) {
        for (int day = 0; day < days; ++day) {
            const QString key = today.addDays(-day).toString(u"yyyy-MM-dd") + u'|' + sampleItemId(i);
            keys.append(key);
            times.insert(key, at);
        }
    }
    prefs.setTextList(StorageKeys::routineCheckins, keys);
    prefs.setText(StorageKeys::routineCheckinTimes,
                  QString::fromUtf8(QJsonDocument(times).toJson(QJsonDocument::Compact)));
}

QString barText(QWidget* window)
{
    FeedbackHost* host = FeedbackHost::of(window);
    FeedbackBar* bar = host ? host->currentBar() : nullptr;
    return bar && !bar->isClosed() ? bar->messageText() : QString();
}

void BM_ImportOwnBackupFile(benchmark::State& state)
{
    const bool everyList = state.range(0) == 0;
    const int items = everyList ? RecordLimits::kItems.records : int(state.range(0));
    SeededState account(sampleItemsText(items));
    if (everyList) {
        fillEveryOtherList(*account.prefs);
        QCoro::waitFor(account.state->load(false));
    }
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
