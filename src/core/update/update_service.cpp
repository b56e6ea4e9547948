#include "update_service.h"

#include "resumable_download.h"
#include "update_build.h"
#include "update_exception.h"
#include "update_platform.h"
#include "update_signature.h"
#include "utils/app_exception.h"

#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace {

std::unique_ptr<UpdatePlatform>& platformSlot()
{
    static std::unique_ptr<UpdatePlatform> slot = std::make_unique<SystemUpdatePlatform>();
    return slot;
}

// Steps 3 to 6 of the check: the entry to offer, or nothing. Throws FormatException on malformed input.
std::optional<UpdateInfo> offeredEntry(const QByteArray& body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw FormatException("update manifest: not a JSON object");
    const QJsonValue platforms = document.object().value(QLatin1String("platforms"));
    if (!platforms.isObject())
        return std::nullopt;
    const QJsonValue entry = platforms.toObject().value(QLatin1String("windows"));
    if (!entry.isObject())
        return std::nullopt;
    const UpdateInfo info = UpdateInfo::fromJson(entry.toObject());
    if (info.url.isEmpty() || info.build <= UpdateService::settings().currentBuild)
        return std::nullopt;
    const QUrl url(info.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || info.sha256.isEmpty() ||
        info.size <= 0)
        return std::nullopt;
    if (!UpdateService::verifyPublisher(info))
        return std::nullopt;
    return info;
}

} // namespace

UpdateService::Settings& UpdateService::settings()
{
    static Settings settings{[] {
        Settings initial;
        initial.baseUrl = QStringLiteral(PLINDO_SERVICE_BASE_URL);
        initial.publicKeys = UpdateBuild::publicKeys();
        initial.currentBuild = UpdateBuild::build();
        return initial;
    }()};
    return settings;
}

UpdatePlatform& UpdateService::platform()
{
    return *platformSlot();
}

void UpdateService::setPlatform(std::unique_ptr<UpdatePlatform> platform)
{
    platformSlot() = platform ? std::move(platform) : std::make_unique<SystemUpdatePlatform>();
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate()
{
    QString base = settings().baseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkRequest request(QUrl(base + QStringLiteral("/app/version")));
    request.setSslConfiguration(settings().ssl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkAccessManager network;
    QPointer<QNetworkReply> reply = network.get(request);
    const bool finished = co_await qCoro(reply.data()).waitForFinished(settings().checkTimeout);
    if (!reply || !finished) {
        if (reply)
            reply->abort();
        throw UpdateException(QStringLiteral("网络连接失败，无法检查更新"));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        throw UpdateException(QStringLiteral("网络连接失败，无法检查更新"));
    if (status != 200)
        throw UpdateException(QStringLiteral("检查更新失败（HTTP %1）").arg(status));
    // A manifest is a few hundred bytes; a reply far beyond that is not one.
    const QByteArray body = reply->read(1024 * 1024 + 1);
    if (body.size() > 1024 * 1024)
        throw UpdateException(QStringLiteral("版本信息格式异常"));
    co_return entryFromManifest(body);
}

std::optional<UpdateInfo> UpdateService::entryFromManifest(const QByteArray& body)
{
    try {
        return offeredEntry(body);
    } catch (const UpdateException&) {
        throw;
    } catch (const std::exception&) {
        throw UpdateException(QStringLiteral("版本信息格式异常"));
    }
}

bool UpdateService::verifyPublisher(const UpdateInfo& info)
{
    if (info.sig.isEmpty())
        return false;
    const QString message = UpdateSignature::message(info.build, info.sha256, info.size, info.url, info.version);
    return UpdateSignature::verify(message, info.sig, settings().publicKeys);
}

bool UpdateService::verifyFile(const QString& path, const QString& sha256)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Streamed from disk in blocks: a package is never held in memory whole.
    if (!hash.addData(&file))
        return false;
    return QString::fromLatin1(hash.result().toHex()) == sha256.trimmed().toLower();
}

QString UpdateService::workFolder()
{
    return QDir(platform().tempFolder()).filePath(QStringLiteral("tavrel_update"));
}

QString UpdateService::failureMarkerPath()
{
    return QDir(platform().tempFolder()).filePath(QStringLiteral("tavrel_update_failed"));
}

bool UpdateService::takeInstallFailure()
{
    return QFile::exists(failureMarkerPath()) && QFile::remove(failureMarkerPath());
}

std::chrono::milliseconds UpdateService::defaultBackoff(int failures)
{
    const int exponent = std::min(std::max(failures - 1, 0), 3);
    return std::chrono::milliseconds(2000 << exponent);
}

QCoro::Task<QString> UpdateService::download(UpdateInfo info, UpdateDownloadOptions options)
{
    const QUrl url(info.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        throw UpdateException(QStringLiteral("安装包必须通过 HTTPS 下载，已阻止不安全来源"));
    if (info.sha256.trimmed().isEmpty())
        throw UpdateException(QStringLiteral("版本清单缺少完整性校验信息，已阻止下载"));
    if (!verifyPublisher(info))
        throw UpdateException(QStringLiteral("安装包的发布者签名没有通过校验，已阻止更新"));
    const QString folder = options.folder.isEmpty() ? workFolder() : options.folder;
    const QString target = QDir(folder).filePath(info.fileName());
    ResumableDownload job(std::move(info), target, std::move(options));
    QString file = co_await job.run();
    co_return file;
}
