// The reminder agent: shows the program's reminders while the program is not running. The program starts
// it, and an autostart entry starts it at each login; a second copy ends at once.
#include "services/platform/freedesktop_notifier.h"
#include "services/platform/reminder_agent.h"
#include "services/platform/reminder_duty.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The program's names, so that the preferences are found where the program keeps them.
    QCoreApplication::setApplicationName(QStringLiteral("Plindo"));
    QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));

    QCommandLineParser parser;
    const QCommandLineOption programOption(QStringLiteral("program"),
                                           QStringLiteral("The program a click on a reminder opens."),
                                           QStringLiteral("path"));
    const QCommandLineOption prefsOption(QStringLiteral("prefs"), QStringLiteral("The program's preferences file."),
                                         QStringLiteral("path"));
    parser.addOption(programOption);
    parser.addOption(prefsOption);
    parser.addHelpOption();
    parser.process(app);
    const QString program = parser.isSet(programOption)
                                ? parser.value(programOption)
                                : QCoreApplication::applicationDirPath() + QStringLiteral("/norvane");
    const QString prefs = parser.isSet(prefsOption) ? parser.value(prefsOption) : ReminderAgent::defaultPrefsPath();

    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names) {
        std::fprintf(stderr, "plindo-reminders: no session bus\n");
        return 1;
    }
    const auto claimed = names->registerService(ReminderBus::kAgentService, QDBusConnectionInterface::DontQueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
    if (!claimed.isValid() || claimed.value() != QDBusConnectionInterface::ServiceRegistered)
        return 0; // another copy runs

    ReminderAgent agent(prefs, ReminderShownMark::besidePrefs(prefs), std::make_unique<FreedesktopNotifier>(),
                        [program](const QString& link) {
        // A running program takes the link through its single-instance hand-over and the new copy ends.
        if (!QProcess::startDetached(program, {link}))
            std::fprintf(stderr, "plindo-reminders: cannot start %s\n", qPrintable(program));
    });
    if (const PlatformError error = agent.initialize(QStringLiteral("Plindo"))) {
        std::fprintf(stderr, "plindo-reminders: %s\n", qPrintable(*error));
        return 1;
    }

    // Asked of the bus itself each time a reminder falls due: the program may have taken the duty before
    // its name's appearance reached this process.
    agent.setProgramCheck([names] { return names->isServiceRegistered(ReminderBus::kProgramService).value(); });
    // Watched before asked, so that no change falls between the two.
    QDBusServiceWatcher watcher(ReminderBus::kProgramService, bus,
                                QDBusServiceWatcher::WatchForRegistration |
                                    QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &agent, &ReminderAgent::standDown);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &agent,
                     &ReminderAgent::takeOverFromProgram);
    if (names->isServiceRegistered(ReminderBus::kProgramService).value())
        agent.standDown();
    else
        agent.takeOver();

    // The session ended (its bus is gone): nothing is left to show reminders on.
    QTimer busCheck;
    QObject::connect(&busCheck, &QTimer::timeout, &app, [] {
        if (!QDBusConnection::sessionBus().isConnected())
            QCoreApplication::exit(0);
    });
    busCheck.start(5000);
    return app.exec();
}
