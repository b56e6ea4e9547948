#pragma once

// What the benchmarks read of the process, waits for the window to be idle, and a presenter that shows nothing.
#include "services/platform/notification_presenter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QTimer>
#include <algorithm>
#include <ctime>

// CPU time of the calling thread, in ms: what the window's own thread spent, waits left out.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Resident memory of the process, in MB.
inline double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The process's peak resident memory since the last resetPeakRss(), in MB.
inline double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts peakRssMb() again from the memory resident now.
inline void resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Blocks in an event loop for a while, as the program's own loop does between events: the thread's CPU
// time counts the work done meanwhile, not the waiting.
inline void runLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the loop until the main thread has done no more than 2 ms of work in the last 1.2 s (at most 15 s).
// The wait looks every 200 ms from one loop and one timer: each look wakes the thread, which costs it about
// 0.15 ms here, so the figures include some 1-2 ms of the wait's own.
inline void untilIdle()
{
    constexpr int slice = 200;
    constexpr int quietSlices = 6;
    constexpr double quietMs = 2.0;
    QList<double> spent;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(slice);
    double before = threadCpuMs();
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const double now = threadCpuMs();
        spent.append(now - before);
        before = now;
        if (waited.elapsed() >= 15'000) {
            loop.quit();
            return;
        }
        if (spent.size() < quietSlices)
            return;
        double recent = 0;
        for (qsizetype i = spent.size() - quietSlices; i < spent.size(); ++i)
            recent += spent.at(i);
        if (recent <= quietMs)
            loop.quit();
    });
    tick.start();
    loop.exec();
}

// The longest time the thread it lives on went without running its event loop while it watched.
class StallProbe final {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    qint64 longestMs()
    {
        m_longest = std::max(m_longest, m_since.elapsed());
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Reminders kept as the desktop's facility keeps them (the pending list in the preferences file); only their
// showing goes nowhere.
class SilentPresenter final : public NotificationPresenter {
public:
    PlatformError initialize(const QString&) override { return std::nullopt; }
    void show(const PendingNotification&) override {}
    void showAgain(const PendingNotification&) override {}
    void close(int) override {}
    void closeAll() override {}
    void withdrawAll() override {}
};
