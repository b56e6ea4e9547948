/*
 * Unpacks a package into a staging folder, checks that it holds the main program, then writes a
 * shell script with the paths it needs and starts it detached. A result of "ok" means the script
 * was started, not that the files were replaced; the caller must still end this process. Every
 * failure is thrown before that point.
 */
#include "update_exception.h"
#include "update_platform.h"
#include "update_scripts.h"
#include "update_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kMainProgram = QStringLiteral("norvane");

// The single folder inside the staging folder when it holds nothing else, else the staging folder.
QString sourceFolder(const QString& staging)
{
    const QDir dir(staging);
    // Hidden and system entries count too: "stage/app" alone yields "stage/app", but with
    // "stage/.x" beside it the result is "stage".
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.size() == 1 && entries.first().isDir() && !entries.first().isSymLink())
        return entries.first().absoluteFilePath();
    return dir.absolutePath();
}

void writeScript(const QString& path, const QString& text)
{
    // QSaveFile puts the text under its final name only on commit, so a failed write leaves no
    // half-written script.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error("apply_update: " + file.errorString().toStdString());
}

} // namespace

QString UpdateService::install(const QString& packagePath)
{
    UpdatePlatform& system = platform();
    const QString work = workFolder();
    QDir().mkpath(work);
    const QString staging = QDir(work).filePath(QStringLiteral("stage"));
    // Leftovers of an earlier run would mix with the new files and upset the single-folder test.
    QDir(staging).removeRecursively();
    QDir().mkpath(staging);

    // An argument list, never a command line: no character of a path reaches a shell.
    const auto unpacked = system.runAndWait(QStringLiteral("unzip"),
                                            {QStringLiteral("-q"), QStringLiteral("-o"), packagePath,
                                             QStringLiteral("-d"), staging});
    if (unpacked.exitCode != 0)
        throw UpdateException(QStringLiteral("解压更新包失败：") + unpacked.errorOutput);

    const QString source = sourceFolder(staging);
    const QFileInfo mainProgram(QDir(source).filePath(kMainProgram));
    if (!mainProgram.isFile())
        throw UpdateException(QStringLiteral("更新包内容异常（未找到主程序）"));

    const QString executable = system.executablePath();
    UpdateScriptPaths paths;
    paths.processId = system.processId();
    paths.source = source;
    // The folder of the running executable is the one to be updated.
    paths.installation = QFileInfo(executable).absolutePath();
    paths.executable = executable;
    paths.work = work;
    paths.backup = QDir(work).filePath(QStringLiteral("backup"));
    paths.failureMarker = failureMarkerPath();

    const QString script = QDir(work).filePath(QStringLiteral("apply_update.sh"));
    writeScript(script, UpdateScripts::posix(paths));
    if (!system.startDetached(QStringLiteral("sh"), {script}))
        throw UpdateException(QStringLiteral("安装没有成功，请重试"));
    return QStringLiteral("ok");
}
