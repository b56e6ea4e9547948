#pragma once

// What the benchmarks read of the process, and a presenter that shows nothing.
#include "services/platform/notification_presenter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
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
