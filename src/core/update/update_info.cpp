#include "update_info.h"

#include "services/storage/ordered_json.h"
#include "utils/app_exception.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <limits>

namespace {

QString textField(const QJsonObject& json, const char* key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw FormatException(std::string("update entry: text expected for ") + key);
    return value.toString();
}

qint64 numberField(const QJsonObject& json, const char* key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return 0;
    if (!value.isDouble())
        throw FormatException(std::string("update entry: number expected for ") + key);
    const double number = value.toDouble();
    // Cut to an integer; values beyond what a size or build can be are refused rather than wrapped.
    if (!std::isfinite(number) || std::fabs(number) > 9.0e15)
        throw FormatException(std::string("update entry: number out of range for ") + key);
    return static_cast<qint64>(std::trunc(number));
}

} // namespace

UpdateInfo UpdateInfo::fromJson(const QJsonObject& json)
{
    UpdateInfo info;
    info.version = textField(json, "version");
    info.build = numberField(json, "build");
    info.minSupportedBuild = numberField(json, "minSupportedBuild");
    info.notes = textField(json, "notes");
    info.url = textField(json, "url");
    info.sha256 = textField(json, "sha256").toLower();
    info.size = numberField(json, "size");
    info.sig = textField(json, "sig");
    return info;
}

QString UpdateInfo::fileName() const
{
    // The decoded path may hide separators ("%2F", "%5C") and drive or stream marks: only what follows the
    // last separator of either kind is kept, without characters that a file name on either system refuses.
    const QString path = QUrl(url).path(QUrl::FullyDecoded);
    QString last = path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    last.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f<>:\"|?*]")));
    last = last.trimmed();
    // Windows drops trailing dots and spaces, so "..", "..." and "a. " are not the names they seem.
    while (last.endsWith(QLatin1Char('.')) || last.endsWith(QLatin1Char(' ')))
        last.chop(1);
    if (last.isEmpty())
        return QStringLiteral("update.bin");
    return last;
}

QString UpdateInfo::toJson() const
{
    QList<std::pair<QString, QJsonValue>> members{
        {QStringLiteral("version"), version},
        {QStringLiteral("build"), build},
        {QStringLiteral("minSupportedBuild"), minSupportedBuild},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("url"), url},
        {QStringLiteral("sha256"), sha256},
        {QStringLiteral("size"), size},
    };
    if (!sig.isEmpty())
        members.append({QStringLiteral("sig"), sig});
    return orderedJsonObject(members);
}
