// Showing the shared lists at sign-in: a state bound to a user reads the cached 5 lists of the most tasks a list
// holds from a real SQLite preferences file and builds its lists and task maps. Target: 50 ms.
#include "bench_main.h"
#include "models/record_limits.h"
#include "services/shared_list_api.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/shared_list_state.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The cache is saved and bound under this one id, and the sample data uses it again as list owner,
// assignee and completer.
const QString kOwner = QStringLiteral("4c0e8a51-2f7b-4d3e-9a61-0b7c5d2e8f13");

// Builds the same cache for the same arguments, with no randomness, so runs can be compared. Each
// list's tasks sit in a map under the list's id, and the sequence number kept for the list equals
// its own `seq`.
SharedListCache sampleCache(int lists, int tasksPerList)
{
    SharedListCache cache;
    const DateTime base = DateTime::local(QDate(2025, 3, 1), QTime(9, 0));
    for (int l = 0; l < lists; ++l) {
        SharedList list;
        list.id = QStringLiteral("list-%1").arg(l);
        list.title = QStringLiteral("家庭采购 %1").arg(l);
        list.ownerId = kOwner;
        list.role = QStringLiteral("owner");
        list.inviteCode = QStringLiteral("ABCD234%1").arg(l);
        // Stays above the highest task `seq` in the list, which is `tasksPerList`.
        list.seq = tasksPerList + 10;
        for (int m = 0; m < 4; ++m) {
            SharedMember member;
            member.userId = QStringLiteral("member-%1").arg(m);
            member.name = QStringLiteral("家人%1").arg(m);
            list.members.append(member);
        }
        cache.lists.append(list);
        // Taken by reference, so the inserts below fill the map inside the cache and not a copy.
        auto& tasks = cache.tasks[list.id];
        for (int t = 0; t < tasksPerList; ++t) {
            SharedTask task;
            // The list number and the task number padded to 11 digits form the last group: list 3,
            // task 42 ends in 300000000042. Ids therefore differ across lists too.
            task.id = QStringLiteral("0b6c3f7e-5d1a-4c2b-9e8f-%1%2").arg(l).arg(t, 11, 10, QLatin1Char('0'));
            task.listId = list.id;
            task.title = QStringLiteral("买第 %1 样东西：牛奶、鸡蛋和面包").arg(t);
            task.note = t % 3 == 0 ? std::optional<QString>(QStringLiteral("要低脂的")) : std::nullopt;
            // Days run from 01 to 28 and wrap, so task 27 falls on the 28th and task 28 on the
            // 1st.
            task.dueDay = QStringLiteral("2025-03-%1").arg(1 + t % 28, 2, 10, QLatin1Char('0'));
            task.authorId = QStringLiteral("member-%1").arg(t % 4);
            task.assigneeId = t % 2 ? std::optional<QString>(kOwner) : std::nullopt;
            if (t % 4 == 0) {
                task.doneAt = base.addMinutes(t);
                task.doneBy = kOwner;
            }
            task.version = 1 + t % 3;
            task.seq = t + 1;
            task.createdAt = base.addSecs(t);
            tasks.insert(task.id, task);
        }
        cache.seqs.insert(list.id, list.seq);
    }
    // This id matches none of the members `member-0` to `member-3` above.
    cache.people.insert(QStringLiteral("left-1"), QStringLiteral("老张"));
    cache.syncedAt = base;
    return cache;
}

void BM_BindCachedSharedLists(benchmark::State& state)
{
    QTemporaryDir dir;
    // Declared after `dir`, so the store is destroyed before the temporary directory is removed.
    const std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
    InMemorySecureStore secure;
    StorageService storage(*prefs, secure);
    storage.saveSharedCache(kOwner, encodeSharedCache(sampleCache(5, int(state.range(0)))));
    SharedListApi api([]() -> QCoro::Task<bool> { co_return false; }, [] { return std::optional<QString>(); });
    qsizetype tasks = 0;
    for (auto _ : state) {
        // A fresh state each round makes every bind start with nothing loaded; building and
        // destroying it count in the time.
        SharedListState lists(api, storage);
        QCoro::waitFor(lists.bindOwner(kOwner));
        // Reset each round, so the check after the loop sees the last round's total alone.
        tasks = 0;
        for (const SharedList& list : lists.lists())
            tasks += lists.taskMap(list.id)->size();
        benchmark::DoNotOptimize(tasks);
    }
    if (tasks != 5 * state.range(0))
        state.SkipWithError("the cache did not load whole");
    state.counters["chars"] = double(storage.loadSharedCache(kOwner)->size());
}

} // namespace

BENCHMARK(BM_BindCachedSharedLists)
    ->Arg(RecordLimits::kSharedTasksPerList)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
