#pragma once

#include <QString>

// The installer scripts that run after the application has ended. Every path enters them as one quoted
// literal, so no character of a path is ever read as code.
struct UpdateScriptPaths {
    qint64 processId = 0;
    QString source;       // the unpacked program folder
    QString installation; // the folder of the running program
    QString executable;   // the running program
    QString work;         // removed at the end
    QString backup;       // the installation's files before the copy
    QString failureMarker;
};

struct UpdateScripts final {
    UpdateScripts() = delete;
    static QString powershellLiteral(const QString& text);
    static QString shellLiteral(const QString& text);
    // "apply_update.ps1"
    static QString powershell(const UpdateScriptPaths& paths);
    // "apply_update.sh", POSIX sh
    static QString posix(const UpdateScriptPaths& paths);
};
