// Stored values that could not be read whole are kept before a save can replace them.
#include "ordered_json.h"
#include "prefs_store.h"
#include "storage_error.h"
#include "storage_log.h"
#include "storage_service.h"
#include "utils/clock.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<QString> StorageService::keptCopyText(const QString& fullKey) const
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(m_prefs.text(StorageKeys::keptCopyKey(fullKey)).value_or(QString()).toUtf8());
    const QJsonValue text = doc.object().value(u"text");
    if (!text.isString())
        return std::nullopt;
    return text.toString();
}

void StorageService::keepUnreadText(const QString& fullKey, const QString& text,
                                    const std::optional<QString>& cursorOwner) const
{
    try {
        keepCopyOrThrow(fullKey, text, cursorOwner);
    } catch (const StorageError& e) {
        qCWarning(lcStorageRecovery).noquote()
            << QStringLiteral("另存无法读取的 ") + fullKey + QStringLiteral(" 失败：") + e.message();
    }
}

void StorageService::keepCopyOrThrow(const QString& fullKey, const QString& text,
                                     const std::optional<QString>& cursorOwner) const
{
    const QString keptKey = StorageKeys::keptCopyKey(fullKey);
    // One copy per key: a load that meets the same text again leaves the first copy and its time.
    if (keptCopyText(fullKey) != text) {
        m_prefs.setText(keptKey, orderedJsonObject({{QStringLiteral("key"), fullKey},
                                                    {QStringLiteral("keptAt"), clockNow().toIsoString()},
                                                    {QStringLiteral("text"), text}}));
        qCWarning(lcStorageRecovery).noquote()
            << QStringLiteral("无法完整读取 ") + fullKey + QStringLiteral("，原文已另存到偏好存储键 ") + keptKey;
    }
    // The service's copy of a signed-in user's records comes back with a pull from the start.
    if (cursorOwner && *cursorOwner != StorageKeys::localOwner) {
        const QString cursorKey = ownerKey(*cursorOwner, StorageKeys::lastSyncCursor);
        if (m_prefs.contains(cursorKey)) {
            m_prefs.remove(cursorKey);
            qCWarning(lcStorageRecovery).noquote()
                << QStringLiteral("已清除 ") + cursorKey + QStringLiteral("，下次同步从头拉取");
        }
    }
}

void StorageService::keepListNotReadBeforeSave(const QString& key)
{
    const auto it = m_listsNotRead.constFind(key);
    if (it == m_listsNotRead.cend())
        return;
    const std::optional<QByteArray> stored = m_prefs.utf8Text(key); // throws while it still cannot be read
    if (stored && !stored->isEmpty())
        keepCopyOrThrow(key, QString::fromUtf8(*stored), *it);
    m_listsNotRead.remove(key);
}
