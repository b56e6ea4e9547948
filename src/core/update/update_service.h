#pragma once

#include "update_info.h"

#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class UpdatePlatform;

// Options of one package download; defaults are the product's.
struct UpdateDownloadOptions {
    std::function<void(qint64 received, qint64 expected)> progress;
    QNetworkAccessManager* network = nullptr; // left open when given
    QString folder;                           // empty: the work folder
    std::chrono::milliseconds idleTimeout{30000};
    int maxAttempts = 4;
    std::function<std::chrono::milliseconds(int failures)> backoff; // empty: defaultBackoff
};

// The self-update: version check, package download, verification and installation. Static operations over
// process-wide settings; failures the user sees are UpdateException.
class UpdateService final {
public:
    UpdateService() = delete;

    struct Settings {
        QString baseUrl;
        QStringList publicKeys;
        int currentBuild = 0;
        // None: the system's trust, loaded by the first secure request rather than when the program starts.
        std::optional<QSslConfiguration> ssl;
        std::chrono::milliseconds checkTimeout{10000};
    };
    // Build values at first use; tests put their own service, keys and certificate trust here.
    static Settings& settings();
    // The processes, paths and temporary folder the installer uses (the system's unless replaced).
    static UpdatePlatform& platform();
    static void setPlatform(std::unique_ptr<UpdatePlatform> platform);

    static QCoro::Task<std::optional<UpdateInfo>> checkForUpdate();
    // The entry a manifest body offers, or nothing; throws UpdateException "版本信息格式异常".
    static std::optional<UpdateInfo> entryFromManifest(const QByteArray& body);
    static bool verifyPublisher(const UpdateInfo& info);
    // The entry as far as its signature vouches for it, or nothing when it is not signed by a publisher key.
    static std::optional<UpdateInfo> signedPart(const UpdateInfo& info);
    // The finished, verified package; throws UpdateException.
    static QCoro::Task<QString> download(UpdateInfo info, UpdateDownloadOptions options = {});
    static bool verifyFile(const QString& path, const QString& sha256);
    // Unpacks the package and starts the script that replaces the installation once this process ends: "ok".
    static QString install(const QString& packagePath);

    static QString workFolder();
    // Left by an installer script that could not copy; the next start reports it once.
    static QString failureMarkerPath();
    // True once when the last installation failed (the marker is removed).
    static bool takeInstallFailure();
    static std::chrono::milliseconds defaultBackoff(int failures);
};
