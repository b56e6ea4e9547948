#pragma once

// What the benchmarks read of the process, and a presenter that shows nothing.
#include "services/platform/notification_presenter.h"

#include <QByteArray>
#include <QFile>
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
