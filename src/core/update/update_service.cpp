/*
 * Checks for a new version, downloads its package and verifies files against a SHA-256 digest. The
 * check fetches the manifest and hands its body to entryFromManifest; download refuses an
 * unsuitable entry first and then leaves the transfer to ResumableDownload. Settings and the
 * platform are process-wide and made at first use, so a replacement must be in place before the
 * call that should see it.
 */
#include "update_service.h"

#include "resumable_download.h"
#include "update_build.h"
#include "update_exception.h"
#include "update_platform.h"
#include "update_signature.h"
#include "utils/app_exception.h"
#include "utils/reply_size_guard.h"
#include "utils/wire_limits.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <openssl/evp.h>

namespace {

std::unique_ptr<UpdatePlatform>& platformSlot()
{
    static std::unique_ptr<UpdatePlatform> slot = std::make_unique<SystemUpdatePlatform>();
    return slot;
}

} // namespace

UpdateService::Settings& UpdateService::settings()
{
    // The lambda runs once; callers then change this same object through the returned reference.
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
    // Null restores the system platform. The previous object is destroyed here, so a reference
    // obtained earlier from platform() must no longer be used.
    platformSlot() = platform ? std::move(platform) : std::make_unique<SystemUpdatePlatform>();
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate()
{
    QString base = settings().baseUrl;
    // Every trailing slash goes, so a base ending in "api//" gives "api/app/version".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkRequest request(QUrl(base + QStringLiteral("/app/version")));
    if (settings().ssl)
        request.setSslConfiguration(*settings().ssl);
    // Redirects are followed, but not from HTTPS down to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkAccessManager network;
    // The manager owns the reply and lives in the coroutine's frame across the wait; the QPointer
    // turns null if the reply is destroyed meanwhile.
    QPointer<QNetworkReply> reply = network.get(request);
    // A manifest is a few hundred bytes: a reply far beyond that is cut as it arrives, never held whole.
    const ReplySizeGuard sizeGuard(reply.data(), WireLimits::kAccountReplyBytes);
    const bool finished = co_await qCoro(reply.data()).waitForFinished(settings().checkTimeout);
    // Tested before the network outcome, so that an oversized reply is reported as a malformed
    // manifest and not as a connection failure.
    if (sizeGuard.exceeded())
        throw UpdateException(QStringLiteral("版本信息格式异常"));
    if (!reply || !finished) {
        // After a time-out the reply is still running and has to be stopped.
        if (reply)
            reply->abort();
        throw UpdateException(QStringLiteral("网络连接失败，无法检查更新"));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP answer the attribute is unset and converts to 0.
    if (status == 0)
        throw UpdateException(QStringLiteral("网络连接失败，无法检查更新"));
    if (status != 200)
        throw UpdateException(QStringLiteral("检查更新失败（HTTP %1）").arg(status));
    const QByteArray body = reply->readAll();
    co_return entryFromManifest(body);
}

bool UpdateService::verifyFile(const QString& path, const QString& sha256)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // OpenSSL's digest uses the processor's SHA instructions: a 200 MB package in a fraction of a second.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return false;
    // Streamed from disk in blocks: a package is never held in memory whole.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        // A read error must not pass for the end of the file, or the digest would cover only a
        // part.
        if (read < 0)
            return false;
        if (read == 0)
            break;
        if (EVP_DigestUpdate(context.get(), block.constData(), static_cast<size_t>(read)) != 1)
            return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return false;
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
    // toHex gives lower case, so the expected digest is trimmed and lowered before the comparison.
    return QString::fromLatin1(hex) == sha256.trimmed().toLower();
}

QString UpdateService::workFolder()
{
    return QDir(platform().tempFolder()).filePath(QStringLiteral("tavrel_update"));
}

QString UpdateService::failureMarkerPath()
{
    // Lies beside the work folder, not in it, so that deleting that folder leaves the marker in
    // place.
    return QDir(platform().tempFolder()).filePath(QStringLiteral("tavrel_update_failed"));
}

bool UpdateService::takeInstallFailure()
{
    // Both must succeed: a marker that cannot be removed is not reported, so the same failure does
    // not return at every start.
    return QFile::exists(failureMarkerPath()) && QFile::remove(failureMarkerPath());
}

std::chrono::milliseconds UpdateService::defaultBackoff(int failures)
{
    // The wait doubles from 2 to 16 seconds: failures 1, 2, 3 and 4 give 2000, 4000, 8000 and
    // 16000 ms. The clamp keeps the shift between 0 and 3 for any count.
    const int exponent = std::min(std::max(failures - 1, 0), 3);
    return std::chrono::milliseconds(2000 << exponent);
}

QCoro::Task<QString> UpdateService::download(UpdateInfo info, UpdateDownloadOptions options)
{
    // The refusals below come before the job is created, so no transfer starts for a refused
    // entry.
    const QUrl url(info.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        throw UpdateException(QStringLiteral("安装包必须通过 HTTPS 下载，已阻止不安全来源"));
    if (info.sha256.trimmed().isEmpty())
        throw UpdateException(QStringLiteral("版本清单缺少完整性校验信息，已阻止下载"));
    if (!verifyPublisher(info))
        throw UpdateException(QStringLiteral("安装包的发布者签名没有通过校验，已阻止更新"));
    const QString folder = options.folder.isEmpty() ? workFolder() : options.folder;
    // Needs info and options intact, so it is worked out before both are moved into the job.
    const QString target = QDir(folder).filePath(info.fileName());
    ResumableDownload job(std::move(info), target, std::move(options));
    QString file = co_await job.run();
    co_return file;
}
