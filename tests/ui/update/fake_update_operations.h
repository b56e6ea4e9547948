#pragma once

#include "update/update_download_controller.h"
#include "update/update_exception.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QObject>
#include <QPointer>
#include <optional>

// Downloads that end when the test says so, an installer and a verifier that count their calls.
class FakeUpdateOperations final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeUpdateOperations)
public:
    FakeUpdateOperations() = default;

    int downloads = 0;
    int installs = 0;
    bool fileIntact = true;
    std::optional<UpdateException> installFailure;
    UpdateDownloadController::Progress progress;

    // Ends the running downloads with the file, or with the failure.
    void finish()
    {
        emit released(std::nullopt);
        settle();
    }
    void failWith(const QString& message, bool retryable)
    {
        emit released(UpdateException(message, retryable));
        settle();
    }
    // Lets the resumed tasks run to their next wait.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    UpdateDownloadController::Operations operations()
    {
        return {
            [this](UpdateInfo info, UpdateDownloadController::Progress p) { return download(std::move(info), p); },
            [this](const QString&) -> QString {
                ++installs;
                if (installFailure)
                    throw *installFailure;
                return QStringLiteral("ok");
            },
            [this](const QString&, const QString&) { return fileIntact; },
        };
    }

signals:
    void released(std::optional<UpdateException> failure);

private:
    QCoro::Task<QString> download(UpdateInfo info, UpdateDownloadController::Progress p)
    {
        ++downloads;
        progress = std::move(p);
        const std::optional<UpdateException> failure = co_await qCoro(this, &FakeUpdateOperations::released);
        if (failure)
            throw *failure;
        co_return QStringLiteral("/tmp/tavrel_update/") + info.fileName();
    }
};
