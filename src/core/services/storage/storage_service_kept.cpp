// Stored values that could not be read whole are kept before a save can replace them.
#include "ordered_json.h"
#include "prefs_store.h"
#include "storage_error.h"
#include "storage_log.h"
#include "storage_service.h"
#include "utils/clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

std::optional<QString> StorageService::keptTextAt(const QString& keptKey) const
{
    const QJsonDocument doc = QJsonDocument::fromJson(m_prefs.text(keptKey).value_or(QString()).toUtf8());
    const QJsonValue text = doc.object().value(u"text");
    if (!text.isString())
        return std::nullopt;
    return text.toString();
}

std::optional<QString> StorageService::keptCopyText(const QString& fullKey) const
{
    std::optional<QString> last;
    for (int number = 1; m_prefs.contains(StorageKeys::keptCopyKey(fullKey, number)); ++number)
        last = keptTextAt(StorageKeys::keptCopyKey(fullKey, number));
    return last;
}

bool StorageService::keepRecordsSetAside(const QString& key, const QString& text)
{
    return keepUnreadText(_uk(key), text);
}

void StorageService::noteRecordsSetAside(int count)
{
    if (count <= 0)
        return;
    m_recordsSetAsideNotice += count;
    emit recordsSetAside();
}

int StorageService::takeRecordsSetAsideNotice()
{
    return std::exchange(m_recordsSetAsideNotice, 0);
}

bool StorageService::keepUnreadText(const QString& fullKey, const QString& text,
                                    const std::optional<QString>& cursorOwner) const
{
    try {
        return keepCopyOrThrow(fullKey, text, cursorOwner);
    } catch (const StorageError& e) {
        qCWarning(lcStorageRecovery).noquote()
            << QStringLiteral("另存无法读取的 ") + fullKey + QStringLiteral(" 失败：") + e.message();
        return true;
    }
}

bool StorageService::keepCopyOrThrow(const QString& fullKey, const QString& text,
                                     const std::optional<QString>& cursorOwner) const
{
    // A copy per damage: a load that meets a kept text again leaves it and its time, and a damage met later
    // never writes over what an earlier one kept.
    int number = 1;
    bool keptBefore = false;
    for (; m_prefs.contains(StorageKeys::keptCopyKey(fullKey, number)); ++number) {
        if (keptTextAt(StorageKeys::keptCopyKey(fullKey, number)) == text) {
            keptBefore = true;
            break;
        }
    }
    if (!keptBefore) {
        const QString keptKey = StorageKeys::keptCopyKey(fullKey, number);
        m_prefs.setText(keptKey, orderedJsonObject({{QStringLiteral("key"), fullKey},
                                                    {QStringLiteral("keptAt"), clockNow().toIsoString()},
                                                    {QStringLiteral("text"), text}}));
        qCWarning(lcStorageRecovery).noquote()
            << QStringLiteral("无法完整读取 ") + fullKey + QStringLiteral("，原文已另存到偏好存储键 ") + keptKey;
        // Once per damage: rows set aside stay stored, and every later start meets the same copy again.
        restartPullOf(cursorOwner);
    }
    return !keptBefore;
}

void StorageService::restartPullOf(const std::optional<QString>& cursorOwner) const
{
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

void StorageService::noteEntrySetAside(const QString& key, const QString& owner, const QString& listName)
{
    // Whichever process set it aside (the reminder agent, a start under another account) left the mark.
    const QString mark = StorageKeys::entrySetAsideMarkPrefix + key;
    const std::optional<QString> setAside = m_prefs.text(mark);
    if (!setAside)
        return;
    qCWarning(lcStorageRecovery).noquote()
        << QStringLiteral("无法读取 ") + key + QStringLiteral(" 的存储项，已连同它的行另存为 ") + *setAside;
    try {
        // The mark goes only once the pull is restarted: a start that ends between the two tells it again.
        restartPullOf(owner);
        m_prefs.remove(mark);
    } catch (const StorageError& e) {
        qCWarning(lcStorageRecovery).noquote() << e.message();
    }
    noteListNotRead(listName);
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
