#pragma once

#include <QByteArray>
#include <QString>

// Keeps the reminder agent running in the user's session: an autostart entry starts it at each login,
// and the program starts it when it is not running yet. The agent is installed beside the program.
struct ReminderAgentSetup {
    static constexpr const char* kAgentFileName = "plindo-reminders";
    static constexpr const char* kAutostartFileName = "plindo-reminders.desktop";

    // $XDG_CONFIG_HOME/autostart
    static QString defaultAutostartDir();
    static QString agentPathBeside(const QString& programPath);
    // The autostart entry that runs the agent, which opens this program on a click.
    static QByteArray autostartEntry(const QString& agentPath, const QString& programPath);

    // Writes the autostart entry (when its content changed) and starts the agent unless its name is on
    // the session bus. False when there is no agent beside the program or the entry cannot be written;
    // the program runs on, showing reminders itself while it runs.
    static bool install(const QString& programPath, const QString& autostartDir = defaultAutostartDir());
};
