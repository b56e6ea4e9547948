#pragma once

#include "silent_notification_service.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <functional>

// Runs the registered benchmarks inside an application of type App (QCoreApplication, or QApplication for
// widgets, offscreen unless QT_QPA_PLATFORM says otherwise), with reminders going nowhere. `beforeExit` drops
// what the benchmarks kept alive (stores, services) while Qt's SQL and network globals still exist.
template <class App> int runBenchmarksIn(int argc, char** argv, const std::function<void()>& beforeExit = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    SilentNotificationService notifications;
    NotificationService::setInstance(&notifications);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    NotificationService::setInstance(nullptr);
    return 0;
}
