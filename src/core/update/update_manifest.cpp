// Reading the version manifest and checking its signature. Kept apart from the check's and the download's
// coroutines so that the fuzz build instruments this code for coverage.
#include "update_exception.h"
#include "update_service.h"
#include "update_signature.h"
#include "utils/app_exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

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
    return UpdateService::signedPart(info);
}

} // namespace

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
    return signedPart(info).has_value();
}

std::optional<UpdateInfo> UpdateService::signedPart(const UpdateInfo& info)
{
    if (info.sig.isEmpty())
        return std::nullopt;
    // A line break in a one-line field could pass one entry's message off as another's.
    const auto oneLine = [](const QString& text) {
        return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
    };
    if (!oneLine(info.version) || !oneLine(info.url) || !oneLine(info.sha256))
        return std::nullopt;
    const QStringList& keys = settings().publicKeys;
    const QString full = UpdateSignature::fullMessage(info.build, info.sha256, info.size, info.url, info.version,
                                                      info.minSupportedBuild, info.notes);
    if (UpdateSignature::verify(full, info.sig, keys))
        return info;
    const QString packageOnly =
        UpdateSignature::message(info.build, info.sha256, info.size, info.url, info.version);
    if (!UpdateSignature::verify(packageOnly, info.sig, keys))
        return std::nullopt;
    // The first format leaves the notes and the minimum build open to anyone on the way: an update it
    // vouches for is offered without them, never forced and never with words the publisher did not sign.
    UpdateInfo vouched = info;
    vouched.notes.clear();
    vouched.minSupportedBuild = 0;
    return vouched;
}
