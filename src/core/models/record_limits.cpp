#include "record_limits.h"

#include "inspiration.h"
#include "item.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

static_assert(RecordLimits::kInspirationChars == Inspiration::maxTitleLength, "an inspiration holds what its reader keeps");

namespace {
bool isTitleKey(QStringView key)
{
    return key == u"title" || key.endsWith(u"Title");
}

// The first bound a JSON value breaks, walking it once; `key` is the name it is kept under (empty in a list).
std::optional<QString> overValue(const QJsonValue& value, QStringView key, int depth, int titleChars)
{
    using namespace RecordLimits;
    if (depth > kDepth)
        return QStringLiteral("层级超过 %1 层").arg(kDepth);
    if (value.isString()) {
        const qsizetype chars = value.toString().size();
        if (isTitleKey(key) && chars > titleChars)
            return QStringLiteral("标题超过 %1 字").arg(titleChars);
        if (chars > kNoteChars)
            return QStringLiteral("文字超过 %1 字").arg(kNoteChars);
        return std::nullopt;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (key == u"tags") {
            if (array.size() > kTagsPerItem)
                return QStringLiteral("标签超过 %1 个").arg(kTagsPerItem);
            for (const QJsonValue& tag : array) {
                if (tag.isString() && tag.toString().size() > kTagChars)
                    return QStringLiteral("标签超过 %1 字").arg(kTagChars);
            }
        }
        if (array.size() > kEntriesPerList)
            return QStringLiteral("列表超过 %1 项").arg(kEntriesPerList);
        for (const QJsonValue& element : array) {
            if (auto over = overValue(element, {}, depth + 1, titleChars))
                return over;
        }
        return std::nullopt;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.size() > kEntriesPerList)
            return QStringLiteral("列表超过 %1 项").arg(kEntriesPerList);
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (auto over = overValue(it.value(), it.key(), depth + 1, titleChars))
                return over;
        }
    }
    return std::nullopt;
}

int depthOf(const QJsonValue& value)
{
    int deepest = 0;
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            deepest = std::max(deepest, depthOf(element));
        return deepest + 1;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            deepest = std::max(deepest, depthOf(it.value()));
        return deepest + 1;
    }
    return 0;
}

// Fields of another build: kept only while small and shallow.
std::optional<QString> overUnknown(const QJsonObject& unknown)
{
    using namespace RecordLimits;
    if (unknown.isEmpty())
        return std::nullopt;
    // Depth first: a deep value is refused before it is written out to be measured.
    if (depthOf(unknown) > kUnknownDepth)
        return QStringLiteral("未知字段层级超过 %1 层").arg(kUnknownDepth);
    if (QJsonDocument(unknown).toJson(QJsonDocument::Compact).size() > kUnknownBytes)
        return QStringLiteral("未知字段超过 %1 KB").arg(kUnknownBytes / 1024);
    return overValue(unknown, {}, 1, RecordLimits::kTitleChars);
}
} // namespace

std::optional<QString> RecordLimits::overLimits(const QJsonObject& record, std::span<const QStringView> knownKeys,
                                               int titleChars)
{
    QJsonObject unknown;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        const QString key = it.key();
        if (std::find(knownKeys.begin(), knownKeys.end(), QStringView(key)) == knownKeys.end()) {
            unknown.insert(key, it.value());
            continue;
        }
        if (auto over = overValue(it.value(), key, 1, titleChars))
            return over;
    }
    return overUnknown(unknown);
}

std::optional<QString> RecordLimits::overLimits(const Item& item)
{
    if (item.title.size() > kTitleChars)
        return QStringLiteral("标题超过 %1 字").arg(kTitleChars);
    if (item.note && item.note->size() > kNoteChars)
        return QStringLiteral("文字超过 %1 字").arg(kNoteChars);
    const QStringList& tags = item.tags;
    if (tags.size() > kTagsPerItem)
        return QStringLiteral("标签超过 %1 个").arg(kTagsPerItem);
    if (std::any_of(tags.cbegin(), tags.cend(), [](const QString& tag) { return tag.size() > kTagChars; }))
        return QStringLiteral("标签超过 %1 字").arg(kTagChars);
    return overUnknown(item.extra);
}

std::optional<QString> RecordLimits::overRecordBytes(qsizetype bytes)
{
    if (bytes <= kRecordBytes)
        return std::nullopt;
    return QStringLiteral("超过 %1 KB，无法同步").arg(kRecordBytes / 1024);
}

QString RecordLimits::copiedTitle(const QString& title)
{
    if (title.size() <= kTitleChars)
        return title;
    return title.left(title.at(kTitleChars - 1).isHighSurrogate() ? kTitleChars - 1 : kTitleChars);
}
