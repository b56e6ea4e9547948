// The stored pending-reminder list on a real SQLite file: the start (store opened cold from the file, the
// facility initialized, i.e. the list read and scheduled), and the write after a reminder rebuild that
// ends with the same list (cancel all, schedule the same again) or with one reminder changed. The flush
// figures time the flush alone; "writes" counts what reached the store per flush. The save after a tick
// times the GUI thread's own CPU from the change until the list is stored. BM_RemindersDueTogether: 1,000 or
// 5,000 reminders falling due within one minute among 300,000 waiting (a hundred thousand items with their three
// reminders), the program holding the duty as it does on the desktop: the GUI thread's CPU per reminder
// shown, over the first and the last 500 of them, and what handing them over at the quit costs.
#include "bench_probes.h"
#include "bench_main.h"
#include "services/platform/linux_notification_facility.h"
#include "services/platform/notification_presenter.h"
#include "services/platform/notification_service.h"
#include "services/platform/reminder_duty.h"
#include "services/storage/sqlite_prefs_store.h"
#include "utils/clock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

// As the reminder rebuild makes them: three kinds per item, the item's two buttons.
QList<PendingNotification> sampleReminders(int count)
{
    static const QStringList titles{QStringLiteral("日程提醒"), QStringLiteral("排期到了"), QStringLiteral("临近截止")};
    const DateTime base = clockNow().addDays(1);
    QList<PendingNotification> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString itemId = QStringLiteral("0b6c3f7e-5d1a-4c2b-9e8f-%1").arg(i / 3, 12, 10, QLatin1Char('0'));
        PendingNotification n;
        n.id = NotificationService::idFor(QStringLiteral("%1:%2").arg(i % 3).arg(itemId));
        n.title = titles.at(i % 3);
        n.body = QStringLiteral("「整理第 %1 份会议纪要并发给大家」排在现在").arg(i / 3);
        n.at = DateTime::utcFromMSecs(base.toMSecsSinceEpoch() + qint64(i) * 60'000);
        n.launchArgument = u"item:" + itemId;
        for (const NotificationAction& action : NotificationService::itemActions())
            n.buttons.append(
                {action.label, u"act:" + action.id + u'|' + QString::number(n.id) + u'|' + n.launchArgument});
        list.append(n);
    }
    return list;
}

struct StoredList {
    explicit StoredList(int count) : reminders(sampleReminders(count))
    {
        auto prefs = SqlitePrefsStore::open(path());
        LinuxNotificationFacility facility(*prefs, std::make_unique<SilentPresenter>());
        (void)facility.initialize({QStringLiteral("Plindo"), {}, {}});
        for (const PendingNotification& n : reminders)
            (void)facility.schedule(n);
        facility.flush();
    }
    QString path() const { return dir.filePath(QStringLiteral("prefs.sqlite")); }

    QTemporaryDir dir;
    QList<PendingNotification> reminders;
};

void BM_PendingStartColdFile(benchmark::State& state)
{
    StoredList stored(int(state.range(0)));
    qsizetype scheduled = 0;
    for (auto _ : state) {
        auto prefs = SqlitePrefsStore::open(stored.path());
        auto facility = std::make_unique<LinuxNotificationFacility>(*prefs, std::make_unique<SilentPresenter>());
        (void)facility->initialize({QStringLiteral("Plindo"), {}, {}});
        // Counted, and a write the start may leave for the next turn of the event loop made, untimed.
        state.PauseTiming();
        scheduled = facility->scheduler().pending().size();
        facility->flush();
        facility.reset();
        state.ResumeTiming();
    }
    if (scheduled != state.range(0))
        state.SkipWithError("scheduled a different number of reminders");
}

// The stored list read alone, without scheduling it.
void BM_PendingLoadColdFile(benchmark::State& state)
{
    StoredList stored(int(state.range(0)));
    qsizetype loaded = 0;
    for (auto _ : state) {
        auto prefs = SqlitePrefsStore::open(stored.path());
        loaded = PendingNotificationStore(*prefs).load().size();
    }
    if (loaded != state.range(0))
        state.SkipWithError("read a different number of reminders");
}

// The facility's part of the reminder rebuild after a start: every reminder cancelled and scheduled again.
void BM_PendingRebuild(benchmark::State& state)
{
    StoredList stored(int(state.range(0)));
    auto prefs = SqlitePrefsStore::open(stored.path());
    LinuxNotificationFacility facility(*prefs, std::make_unique<SilentPresenter>());
    (void)facility.initialize({QStringLiteral("Plindo"), {}, {}});
    for (auto _ : state) {
        (void)facility.cancelAll();
        for (const PendingNotification& n : std::as_const(stored.reminders)) {
            (void)facility.cancel(n.id);
            (void)facility.schedule(n);
        }
    }
}

// The flush after such a rebuild, with `changed` of the reminders differing.
void flushAfterRebuild(benchmark::State& state, int changed)
{
    StoredList stored(int(state.range(0)));
    auto prefs = SqlitePrefsStore::open(stored.path());
    LinuxNotificationFacility facility(*prefs, std::make_unique<SilentPresenter>());
    (void)facility.initialize({QStringLiteral("Plindo"), {}, {}});
    const QString key = QString::fromLatin1(PendingNotificationStore::kKey);
    quint64 writes = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        (void)facility.cancelAll();
        for (qsizetype i = 0; i < stored.reminders.size(); ++i) {
            PendingNotification n = stored.reminders.at(i);
            if (i < changed)
                n.title += QString::number(round);
            (void)facility.schedule(n);
        }
        ++round;
        const quint64 before = prefs->revision(key).value_or(0);
        state.ResumeTiming();
        facility.flush();
        state.PauseTiming();
        writes += prefs->revision(key).value_or(0) - before;
        state.ResumeTiming();
    }
    state.counters["writes"] = benchmark::Counter(double(writes), benchmark::Counter::kAvgIterations);
}

// A wall clock the benchmark moves.
class MovedClock final : public Clock {
public:
    explicit MovedClock(const DateTime& start) : m_now(start) { Clock::install(this); }
    ~MovedClock() override { Clock::install(nullptr); }
    MovedClock(const MovedClock&) = delete;
    MovedClock& operator=(const MovedClock&) = delete;
    DateTime now() const override { return m_now; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    DateTime m_now;
};

// The agent's side of the duty as a running agent gives it, without a bus.
class AgentThere final : public ReminderDuty {
public:
    Taken take(const DateTime&) override { return {}; }
    void markShown(qint64) override {}
    bool agentRuns() const override { return true; }
    void release() override {}
    void handOverAgain() override {}
};

void BM_RemindersDueTogether(benchmark::State& state)
{
    const int kDue = int(state.range(0));
    constexpr int kWaiting = 300'000;
    constexpr int kEdge = 500;
    MovedClock clock(DateTime::local(QDate(2025, 3, 7), QTime(9, 0)));
    StoredList stored(kWaiting);
    auto prefs = SqlitePrefsStore::open(stored.path());
    auto facility = std::make_unique<LinuxNotificationFacility>(*prefs, std::make_unique<SilentPresenter>(),
                                                                std::make_unique<AgentThere>());
    (void)facility->initialize({QStringLiteral("Plindo"), {}, {}});
    QList<PendingNotification> due = sampleReminders(kDue);
    for (qsizetype i = 0; i < due.size(); ++i) {
        due[i].id = -int(i) - 1;
        due[i].at = DateTime::utcFromMSecs(clock.now().toMSecsSinceEpoch() + 1 + i * 60'000 / kDue);
        (void)facility->schedule(due.at(i));
    }
    facility->flush();
    QList<double> each;
    double quit = 0;
    for (auto _ : state) {
        // Each reminder falls due on its own turn of the event loop, as reminders a few ms apart do.
        for (int i = 0; i < kDue; ++i) {
            clock.advanceMs(60'000 / kDue);
            const double before = threadCpuMs();
            facility->scheduler().checkDue();
            QCoreApplication::processEvents();
            each.append(threadCpuMs() - before);
        }
        const double before = threadCpuMs();
        facility->handOverAtQuit();
        quit = threadCpuMs() - before;
    }
    const auto meanOf = [&each](qsizetype from) {
        double sum = 0;
        for (qsizetype i = from; i < from + kEdge; ++i)
            sum += each.at(i);
        return sum / kEdge;
    };
    state.counters["first_ms"] = meanOf(0);
    state.counters["last_ms"] = meanOf(each.size() - kEdge);
    state.counters["quit_ms"] = quit;
    if (facility->scheduler().pending().size() != kWaiting)
        state.SkipWithError("not every due reminder was handed out");
}

double guiThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Turns the event loop until the store has counted a write of the list since `before`.
void waitUntilStored(const PrefsStore& prefs, quint64 before)
{
    const QString key = QString::fromLatin1(PendingNotificationStore::kKey);
    while (prefs.revision(key).value_or(0) == before)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// What ticking one item done asks of the facility: its three reminders cancelled, and the list saved as the
// save timer does it. Timed: the GUI thread's CPU from the cancel until the list is stored (the work on the
// pool is not counted). Untimed: the three scheduled again and that save.
void BM_PendingSaveAfterTick(benchmark::State& state)
{
    StoredList stored(int(state.range(0)));
    auto prefs = SqlitePrefsStore::open(stored.path());
    LinuxNotificationFacility facility(*prefs, std::make_unique<SilentPresenter>());
    (void)facility.initialize({QStringLiteral("Plindo"), {}, {}});
    const QString key = QString::fromLatin1(PendingNotificationStore::kKey);
    qsizetype item = 0;
    for (auto _ : state) {
        const qsizetype first = (item++ * 3) % stored.reminders.size();
        const double start = guiThreadCpuSeconds();
        quint64 before = prefs->revision(key).value_or(0);
        for (qsizetype i = first; i < first + 3; ++i)
            (void)facility.cancel(stored.reminders.at(i).id);
        waitUntilStored(*prefs, before);
        state.SetIterationTime(guiThreadCpuSeconds() - start);

        before = prefs->revision(key).value_or(0);
        for (qsizetype i = first; i < first + 3; ++i)
            (void)facility.schedule(stored.reminders.at(i));
        waitUntilStored(*prefs, before);
    }
    if (facility.scheduler().pending().size() != stored.reminders.size())
        state.SkipWithError("the list did not come back whole");
}

void BM_PendingFlushSameListAfterRebuild(benchmark::State& state)
{
    flushAfterRebuild(state, 0);
}

void BM_PendingFlushOneChangedAfterRebuild(benchmark::State& state)
{
    flushAfterRebuild(state, 1);
}

} // namespace

BENCHMARK(BM_PendingStartColdFile)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PendingLoadColdFile)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PendingRebuild)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PendingSaveAfterTick)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK(BM_PendingFlushSameListAfterRebuild)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PendingFlushOneChangedAfterRebuild)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemindersDueTogether)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
