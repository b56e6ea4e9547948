// Searching the inspiration notes as the search page does while the user types: the central state loaded
// from a real SQLite preferences file holding 5,000 notes of 200 characters, then for each query the
// visible notes, newest first, filtered regardless of case, and the rows of the first screen (title,
// snippet and time line; further rows are described as they scroll into view). Target: at most 20 ms
// per query.
#include "life/inspiration_texts.h"
#include "seeded_state.h"
#include "services/platform/notification_service.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "utils/clock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

constexpr int kNotes = 5000;
constexpr int kLength = 200;
constexpr qsizetype kFirstScreenRows = 20;

// Chinese prose with some Latin words, several lines per note; "Hiking" in about one note of 50.
QString noteText(std::mt19937& random)
{
    static const QStringList words{
        QStringLiteral("周末"), QStringLiteral("计划"),   QStringLiteral("读书"), QStringLiteral("灵感"),
        QStringLiteral("项目"), QStringLiteral("复盘"),   QStringLiteral("早起"), QStringLiteral("跑步"),
        QStringLiteral("会议"), QStringLiteral("设计稿"), QStringLiteral("Idea"), QStringLiteral("review"),
        QStringLiteral("晚饭"), QStringLiteral("买菜"),   QStringLiteral("旅行"), QStringLiteral("番茄钟")};
    QString text;
    while (text.size() < kLength) {
        text += words.at(int(random() % words.size()));
        const unsigned r = random() % 40;
        text += r == 0 ? QStringLiteral("\n") : (r < 8 ? QStringLiteral("，") : QString());
    }
    if (random() % 50 == 0)
        text.replace(60, 6, QStringLiteral("Hiking"));
    return text.left(kLength);
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;

    Fixture()
    {
        prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
        prefs->setBool(QStringLiteral("seeded_v1"), true);
        std::mt19937 random(20250310);
        const DateTime now = clockNow();
        QList<Inspiration> notes;
        for (int i = 0; i < kNotes; ++i)
            notes.append(Inspiration(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                                     noteText(random), now.addSecs(-qint64(i) * 3600)));
        storage = std::make_unique<StorageService>(*prefs, secure);
        QCoro::waitFor(storage->saveInspirations(notes));
        // A fresh start reads the notes back from the file.
        storage = std::make_unique<StorageService>(*prefs, secure);
        state = std::make_unique<AppState>(*storage);
        QCoro::waitFor(state->load(false));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void runSearch(benchmark::State& bench, const QString& typed)
{
    AppState& state = *fixture().state;
    if (state.inspirationCount() != kNotes) {
        bench.SkipWithError("notes not loaded");
        return;
    }
    qsizetype matches = 0;
    for (auto _ : bench) {
        const QList<Inspiration> found = InspirationTexts::matching(state.inspirations(), typed);
        for (qsizetype i = 0; i < std::min<qsizetype>(found.size(), kFirstScreenRows); ++i) {
            const InspirationTexts::SearchRow row = InspirationTexts::describe(found.at(i), typed);
            benchmark::DoNotOptimize(row);
        }
        matches = found.size();
        benchmark::DoNotOptimize(found);
    }
    bench.counters["matches"] = double(matches);
}

void BM_SearchCommonWord(benchmark::State& bench)
{
    runSearch(bench, QStringLiteral("读书"));
}
BENCHMARK(BM_SearchCommonWord)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchRareWordAnyCase(benchmark::State& bench)
{
    runSearch(bench, QStringLiteral(" hiking "));
}
BENCHMARK(BM_SearchRareWordAnyCase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchNoMatch(benchmark::State& bench)
{
    runSearch(bench, QStringLiteral("雪山露营"));
}
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
