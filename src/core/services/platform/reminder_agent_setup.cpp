/*
 * Sets up the reminder agent in two steps: an autostart entry for later logins, and a process
 * started now for this one. install() drives both, finding the agent through agentPathBeside() and
 * building the entry with autostartEntry(). A failed write does not prevent the start, and a
 * failed start does not change the result.
 */
#include "reminder_agent_setup.h"

#include "reminder_duty.h"
#include "runner_log.h"
#include "url_scheme_registration.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

QString ReminderAgentSetup::defaultAutostartDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// Built from the path alone: /opt/app/plindo gives /opt/app/plindo-reminders, whether or not that
// file exists.
QString ReminderAgentSetup::agentPathBeside(const QString& programPath)
{
    return QFileInfo(programPath).dir().filePath(QString::fromLatin1(kAgentFileName));
}

QByteArray ReminderAgentSetup::autostartEntry(const QString& agentPath, const QString& programPath)
{
    // Both paths go into one arg() call, so a %2 inside the first is not replaced in turn, as it
    // would be with chained calls.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Plindo 提醒\n"
                                        "Exec=%1 --program %2\n"
                                        "Terminal=false\n"
                                        "NoDisplay=true\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(desktopExecArgument(agentPath), desktopExecArgument(programPath));
    return text.toUtf8();
}

bool ReminderAgentSetup::install(const QString& programPath, const QString& autostartDir)
{
    const QString agent = agentPathBeside(programPath);
    if (!QFileInfo(agent).isExecutable()) {
        qCWarning(lcRunner).noquote() << "no reminder agent at" << agent << "; reminders ring only while the program runs";
        return false;
    }

    bool written = false;
    const QByteArray entry = autostartEntry(agent, programPath);
    const QString path = QDir(autostartDir).filePath(QString::fromLatin1(kAutostartFileName));
    QFile current(path);
    // Compared byte for byte: a program moved to another directory changes the Exec line, so the
    // entry is rewritten.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == entry) {
        written = true;
    } else if (QDir().mkpath(autostartDir)) {
        // An old entry stays in place until commit() renames the new one over it, so a short write
        // does not leave half an entry.
        QSaveFile file(path);
        written = file.open(QIODevice::WriteOnly) && file.write(entry) == entry.size() && file.commit();
        if (!written)
            qCWarning(lcRunner).noquote() << "cannot write" << path << file.errorString();
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is no telling whether the agent runs, so it is not started here.
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (names && !names->isServiceRegistered(ReminderBus::kAgentService).value()) {
        // Two starts racing each other are fine: the second copy finds the name taken and ends.
        if (!QProcess::startDetached(agent, {QStringLiteral("--program"), programPath}))
            qCWarning(lcRunner).noquote() << "cannot start the reminder agent" << agent;
    }
    return written;
}
