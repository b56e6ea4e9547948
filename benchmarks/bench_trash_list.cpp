// The trash page over 10,000 deleted records: what one keystroke in its search or a tap on a kind chip
// costs, i.e. the central state's trash entries, the filter by kind and text, and the texts of the first
// rows shown; then the same keystroke on the real page, rows built and laid out. Target: under 20 ms.
#include "items/trash_texts.h"
#include "schedule/trash_screen.h"
#include "seeded_state.h"
#include "utils/clock.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <random>

namespace {

// Items deleted one by one over three months, a tenth of them with two sub-items deleted together, and
// every twentieth a sub-item of a live parent; about one title in thirty names a report.
QString deletedItemsJson(int count)
{
    std::mt19937 random(20250310);
    const DateTime now = clockNow();
    QJsonArray list;
    const auto id = [](int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); };
    Item parent(id(count * 3), QStringLiteral("一直留着的上级"), now.addDays(-200), now.addDays(-200));
    list.append(parent.toJson());
    for (int i = 0; i < count; ++i) {
        const QString title = random() % 30 == 0 ? QStringLiteral("写第 %1 份报告").arg(i) : QStringLiteral("第 %1 件事").arg(i);
        Item item(id(i), title, now.addDays(-120), now.addDays(-1));
        const DateTime deleted = now.addSecs(-qint64(random() % (90 * 24 * 3600)));
        item.deletedAt = deleted;
        if (i % 20 == 0)
            item.parentId = parent.id;
        list.append(item.toJson());
        if (i % 10 == 5) {
            for (int c = 0; c < 2; ++c) {
                Item child(id(count + i * 2 + c), QStringLiteral("子事项"), now.addDays(-120), now.addDays(-1));
                child.parentId = item.id;
                child.deletedAt = deleted;
                list.append(child.toJson());
            }
        }
    }
    return storedItemsText(list);
}

// The deleted records in a real preferences file, loaded into the central state, kept for a year.
struct LoadedBin : SeededState {
    explicit LoadedBin(int count) : SeededState(deletedItemsJson(count))
    {
        QCoro::waitFor(state->setTrashAutoCleanDays(365));
    }
};

void BM_TrashListFiltered(benchmark::State& state)
{
    LoadedBin bin(int(state.range(0)));
    AppState& appState = *bin.state;
    const QDate today = clockNow().date();
    qsizetype entries = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<TrashEntry> all = appState.trashEntries();
        const QList<TrashEntry> filtered = TrashTexts::filter(all, TrashKind::item, QStringLiteral("报告"));
        QStringList subtitles;
        for (qsizetype i = 0; i < filtered.size() && i < TrashScreen::kBatch; ++i)
            subtitles.append(TrashTexts::subtitle(filtered.at(i), today, appState.trashAutoCleanDays()));
        entries = all.size();
        shown = filtered.size();
        benchmark::DoNotOptimize(subtitles);
    }
    state.counters["entries"] = double(entries);
    state.counters["matches"] = double(shown);
}
BENCHMARK(BM_TrashListFiltered)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke in the shown page's search with the 事项 chip on: the page refilters, drops its rows and
// builds, lays out and paints the first batch; the dropped rows are deleted inside the measurement.
void BM_TrashPageKeystroke(benchmark::State& state)
{
    LoadedBin bin(int(state.range(0)));
    TrashScreen page(*bin.state);
    page.resize(900, 800);
    page.show();
    page.setKindFilter(TrashKind::item);
    QCoreApplication::processEvents();
    const QStringList queries{QStringLiteral("报告"), QStringLiteral("报")};
    int step = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        page.searchField()->setText(queries.at(step++ % 2));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        rows = page.rows().size();
    }
    if (rows == 0)
        state.SkipWithError("no rows shown");
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TrashPageKeystroke)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QApplication>(argc, argv);
}
