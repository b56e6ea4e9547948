// What the To-do tab, the matrix and the item search wait for over 10,000 stored items: the list model
// (tree with expanded items, tag and plan chips, done split), the matrix model with every chip's due
// line, and one search keystroke. Real SQLite prefs file, loaded central state.
// Targets: list <= 20 ms, matrix <= 20 ms, keystroke <= 10 ms.
#include "seeded_state.h"
#include "state/capture_list.h"
#include "state/item_search.h"
#include "state/matrix_model.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <random>

namespace {

// 10,000 items: 7,000 top-level (a third done, some long ago), 3,000 children of the first 1,000, tags out
// of 40, dates on about half, quadrants spread.
QString itemsJson(int count)
{
    // The seed fixes the sequence of draws, so adding, removing or moving a random() call below
    // changes the items that follow and makes figures hard to compare with earlier runs.
    std::mt19937 random(20250310);
    const DateTime now = clockNow();
    const int topLevel = count * 7 / 10;
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        // About one title in seven holds 周报, the word the search benchmark looks for.
        Item item(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                  QStringLiteral("第 %1 件事 %2").arg(i).arg(random() % 7 == 0 ? QStringLiteral("周报") : QStringLiteral("杂事")),
                  now.addDays(-200), now.addDays(-1));
        // With 10,000 items, numbers 7,000, 8,000 and 9,000 all become children of item 0, so each
        // of the first 1,000 items gets three.
        if (i >= topLevel)
            item.parentId = QStringLiteral("00000000-0000-4000-8000-%1").arg((i - topLevel) % 1000, 12, 10, QLatin1Char('0'));
        item.order = i;
        item.quadrant = Quadrant(random() % 5);
        // A third are done, completed from today to 119 days back, which fills both the recent and
        // the older part of the done section.
        if (random() % 3 == 0) {
            item.status = ItemStatus::done;
            item.completedAt = now.addDays(-qint64(random() % 120));
        }
        // Deadlines run from 10 days ago to 29 days ahead. The cast to qint64 matters: the draw is
        // unsigned, and subtracting 10 from a smaller one would wrap.
        if (random() % 2 == 0)
            item.deadline = now.addDays(qint64(random() % 40) - 10);
        if (random() % 3 == 0)
            item.scheduledAt = now.addDays(qint64(random() % 20) - 5);
        if (random() % 4 == 0)
            item.note = QStringLiteral("备注 %1 Report").arg(i);
        // Draws the number of tags once, 0 to 2, then counts down. The same tag can be drawn twice
        // for one item.
        for (unsigned t = random() % 3; t > 0; --t)
            item.tags.append(QStringLiteral("标签%1").arg(random() % 40));
        list.append(item.toJson());
    }
    return storedItemsText(list);
}

// The heaviest list: done items and older ones are shown as well. Loading happens before the loop
// and is not timed.
void BM_CaptureListModel(benchmark::State& state)
{
    SeededState loaded(itemsJson(int(state.range(0))));
    // A store that failed to load would give a flattering time, so the run stops here with an
    // error.
    if (loaded.state->items().size() != state.range(0)) {
        state.SkipWithError("items not loaded");
        return;
    }
    CaptureFilters filters;
    filters.showDone = true;
    filters.showOlder = true;
    // Expands items 0, 7 and so on to 133. All lie below 1,000, so each has three children to
    // show.
    for (int i = 0; i < 20; ++i)
        filters.expanded.insert(QStringLiteral("00000000-0000-4000-8000-%1").arg(i * 7, 12, 10, QLatin1Char('0')));
    qsizetype entries = 0;
    for (auto _ : state) {
        const CaptureList list = CaptureList::build(*loaded.state, filters);
        entries = list.entries.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_CaptureListModel)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the tab shows at first: the done section closed, a few items expanded.
void BM_CaptureListDefault(benchmark::State& state)
{
    SeededState loaded(itemsJson(int(state.range(0))));
    // Apart from the expanded items, the filters keep their defaults.
    CaptureFilters filters;
    for (int i = 0; i < 20; ++i)
        filters.expanded.insert(QStringLiteral("00000000-0000-4000-8000-%1").arg(i * 7, 12, 10, QLatin1Char('0')));
    qsizetype entries = 0;
    for (auto _ : state) {
        const CaptureList list = CaptureList::build(*loaded.state, filters);
        entries = list.entries.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_CaptureListDefault)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Items carry one tag on average out of 40, so about 250 of 10,000 have this one. The build still
// starts from the whole store.
void BM_CaptureTagList(benchmark::State& state)
{
    SeededState loaded(itemsJson(int(state.range(0))));
    CaptureFilters filters;
    filters.tag = QStringLiteral("标签3");
    qsizetype entries = 0;
    for (auto _ : state) {
        const CaptureList list = CaptureList::build(*loaded.state, filters);
        entries = list.entries.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_CaptureTagList)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times the model together with the due line of each chip, as both are needed before the matrix
// can be drawn.
void BM_MatrixModel(benchmark::State& state)
{
    SeededState loaded(itemsJson(int(state.range(0))));
    qsizetype chips = 0;
    for (auto _ : state) {
        const MatrixModel model = MatrixModel::build(*loaded.state);
        const QDate today = LogicalDay::today();
        // Starts again from the tray in each iteration and then adds the cells, so the counter is
        // the chip count of one build, not a running sum.
        chips = model.tray.size();
        for (const Item& item : model.tray)
            benchmark::DoNotOptimize(MatrixModel::chipDue(item, today));
        for (const ItemView& cell : model.cells) {
            chips += cell.size();
            for (const Item& item : cell)
                benchmark::DoNotOptimize(MatrixModel::chipDue(item, today));
        }
    }
    state.counters["chips"] = double(chips);
}
BENCHMARK(BM_MatrixModel)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration stands for one keystroke: a full search over the loaded state. About 1,400 of the
// 10,000 titles contain the word, so the cost of collecting many hits is included.
void BM_SearchKeystroke(benchmark::State& state)
{
    SeededState loaded(itemsJson(int(state.range(0))));
    qsizetype hits = 0;
    for (auto _ : state) {
        const QList<ItemSearchHit> found = searchItems(*loaded.state, QStringLiteral(" 周报 "));
        hits = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_SearchKeystroke)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The models are built without widgets, so a core application will do.
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
