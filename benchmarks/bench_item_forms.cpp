// Tag suggestions of the item editor and the detail panel over 10,000 items: what one keystroke that
// changes the tags costs, i.e. the central state's tag ranking over every visible item followed by the
// pick of the first suggestions the item lacks. Target: under 5 ms per keystroke.
#include "items/tag_suggestions.h"
#include "seeded_state.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "utils/clock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

// 10,000 items, most with one to three tags out of 300, a few common ones far more used than the rest.
QString taggedItemsJson(int count)
{
    std::mt19937 random(20250310);
    const DateTime now = clockNow();
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        Item item(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                  QStringLiteral("第 %1 件事").arg(i), now.addDays(-30), now.addDays(-1));
        const int tagCount = int(random() % 4);
        for (int t = 0; t < tagCount; ++t) {
            const unsigned pick = random() % 100 < 60 ? random() % 8 : random() % 300;
            const QString tag = QStringLiteral("标签%1").arg(pick);
            if (!item.tags.contains(tag))
                item.tags.append(tag);
        }
        list.append(item.toJson());
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

void BM_TagSuggestionsPerKeystroke(benchmark::State& state)
{
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.db")));
    InMemorySecureStore secure;
    prefs->setBool(QStringLiteral("seeded_v1"), true);
    prefs->setText(QStringLiteral("items_v1"), taggedItemsJson(int(state.range(0))));
    StorageService storage(*prefs, secure);
    AppState appState(storage);
    QCoro::waitFor(appState.load(false));
    if (appState.items().size() != state.range(0)) {
        state.SkipWithError("items not loaded");
        return;
    }
    const QStringList draftTags{QStringLiteral("标签0"), QStringLiteral("标签3")};
    qsizetype shown = 0;
    for (auto _ : state) {
        const QStringList suggestions = tagSuggestions(appState.allTags(), draftTags, 8);
        shown = suggestions.size();
        benchmark::DoNotOptimize(suggestions);
    }
    state.counters["suggestions"] = double(shown);
}
BENCHMARK(BM_TagSuggestionsPerKeystroke)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
