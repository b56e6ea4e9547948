#pragma once

#include <QString>
#include <QStringList>

// What the installer needs of the operating system: run a program and wait, start one detached, and
// know this process. Replaced in tests.
class UpdatePlatform {
public:
    virtual ~UpdatePlatform() = default;

    struct RunResult {
        int exitCode = -1;
        QString errorOutput;
    };
    virtual RunResult runAndWait(const QString& program, const QStringList& arguments) = 0;
    // Detached in a session of its own: this process's end does not end it.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
    virtual qint64 processId() const = 0;
    virtual QString executablePath() const = 0;
    virtual QString tempFolder() const = 0;
};

// The system's processes through QProcess; the script runs under setsid.
class SystemUpdatePlatform final : public UpdatePlatform {
public:
    RunResult runAndWait(const QString& program, const QStringList& arguments) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
    qint64 processId() const override;
    QString executablePath() const override;
    QString tempFolder() const override;
};
