/*
 * Runs helper programs through QProcess and describes the current process. Both ways of running
 * give the child the null device as input, so a program that reads input meets its end instead of
 * waiting.
 */
#include "update_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

UpdatePlatform::RunResult SystemUpdatePlatform::runAndWait(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Ten seconds bound the start alone; the wait for the end has no limit and blocks the caller.
    if (!process.waitForStarted(10000))
        return {-1, process.errorString()};
    process.waitForFinished(-1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // A crashed program has no usable exit code, so it yields -1 like a failed start.
    if (process.exitStatus() != QProcess::NormalExit)
        return {-1, errors.isEmpty() ? process.errorString() : errors};
    return {process.exitCode(), errors};
}

bool SystemUpdatePlatform::startDetached(const QString& program, const QStringList& arguments)
{
    // setsid takes the program as its first argument, so true means that setsid was started.
    QStringList all{program};
    all += arguments;
    QProcess process;
    process.setProgram(QStringLiteral("setsid"));
    process.setArguments(all);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

qint64 SystemUpdatePlatform::processId() const
{
    return QCoreApplication::applicationPid();
}

QString SystemUpdatePlatform::executablePath() const
{
    return QCoreApplication::applicationFilePath();
}

QString SystemUpdatePlatform::tempFolder() const
{
    return QDir::tempPath();
}
