// Stored values that could not be read whole are kept before a save can replace them.
#include "ordered_json.h"
#include "pending_notification_store.h"
#include "prefs_store.h"
#include "storage_error.h"
#include "storage_log.h"
#include "storage_service.h"
#include "utils/clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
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

SetAsideLedger StorageService::loadSetAsideLedger() const
{
    return SetAsideLedger::fromText(m_prefs.text(_uk(StorageKeys::pulledSetAside)).value_or(QString()));
}

void StorageService::saveSetAsideLedger(const SetAsideLedger& ledger)
{
    m_prefs.setText(_uk(StorageKeys::pulledSetAside), ledger.toText());
}

namespace {
// Whether a kept copy is one an earlier build made of pulled records it set aside: their wire texts, each
// beginning with its id and entity, where a damaged list's copy holds the list's own records. Read from the
// stored text's beginning (the key and the time come first), which holds the copied text as a JSON string;
// an id is at most 256 characters, each a few bytes escaped.
bool isCopyOfPulledRecords(const QByteArray& stored)
{
    const QByteArrayView head = QByteArrayView(stored).first(std::min<qsizetype>(stored.size(), 8192));
    const qsizetype at = head.indexOf(QByteArrayView(R"("text":"[{\"id\":\")"));
    return at >= 0 && head.indexOf(QByteArrayView(R"(\",\"entity\":\")"), at) > at;
}

const QStringList& pulledListKeys()
{
    static const QStringList keys{StorageKeys::items,         StorageKeys::routines,       StorageKeys::specialDays,
                                  StorageKeys::lifeGoals,     StorageKeys::wishPlans,      StorageKeys::inspirations,
                                  StorageKeys::focusSessions, StorageKeys::routineCheckins};
    return keys;
}
} // namespace

QList<PrefWrite> StorageService::retiringWrites() const
{
    QList<PrefWrite> writes;
    for (const QString& list : pulledListKeys()) {
        const QString fullKey = _uk(list);
        QStringList kept;
        int number = 1;
        for (; m_prefs.contains(StorageKeys::keptCopyKey(fullKey, number)); ++number) {
            const QString copy = StorageKeys::keptCopyKey(fullKey, number);
            // A long text is handed over by this read, and read from the file should it be needed again.
            if (isCopyOfPulledRecords(m_prefs.utf8Text(copy).value_or(QByteArray())))
                writes.append(PrefWrite{copy, {}});
            else
                kept.append(copy);
        }
        if (kept.size() == number - 1)
            continue;
        // The copies that stay keep their order under the numbers from 1 on, which is how they are found.
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const QString to = StorageKeys::keptCopyKey(fullKey, int(i + 1));
            if (kept.at(i) == to)
                continue;
            writes.append(PrefWrite{to, *m_prefs.value(kept.at(i))});
            writes.append(PrefWrite{kept.at(i), {}});
        }
    }
    return writes;
}

bool StorageService::retireRecordCopiesSetAside()
{
    if (m_owner == StorageKeys::localOwner)
        return false;
    QList<PrefWrite> writes;
    try {
        writes = retiringWrites();
        if (writes.isEmpty())
            return false;
        const QString cursorKey = _uk(StorageKeys::lastSyncCursor);
        SetAsideLedger ledger = loadSetAsideLedger();
        if (const std::optional<qint64> cursor = m_prefs.integer(cursorKey))
            ledger.pulledAgainUpTo(*cursor);
        writes.append(PrefWrite{_uk(StorageKeys::pulledSetAside), PrefValue(ledger.toText())});
        writes.append(PrefWrite{cursorKey, {}});
        m_prefs.applyWrites(writes);
    } catch (const StorageError& e) {
        qCWarning(lcStorageRecovery).noquote() << QStringLiteral("清理早先另存的云端记录失败：") + e.message();
        return false;
    }
    qCInfo(lcStorageRecovery).noquote() << QStringLiteral("早先另存的云端记录已清理（它们仍在云端），下次同步从头拉取");
    return true;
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

QString StorageService::entryListName(const QString& key)
{
    static const QHash<QString, QString> names{
        {StorageKeys::items, QStringLiteral("事项")},
        {StorageKeys::routines, QStringLiteral("例行")},
        {StorageKeys::specialDays, QStringLiteral("时光")},
        {StorageKeys::lifeGoals, QStringLiteral("人生愿望")},
        {StorageKeys::wishPlans, QStringLiteral("心愿计划")},
        {StorageKeys::wishPlanDrafts, QStringLiteral("心愿计划草稿")},
        {StorageKeys::inspirations, QStringLiteral("灵感")},
        {StorageKeys::focusSessions, QStringLiteral("专注记录")},
        {StorageKeys::routineCheckins, QStringLiteral("打卡记录")},
        {StorageKeys::routineCheckinTimes, QStringLiteral("打卡记录")},
        {StorageKeys::routineCheckinSync, QStringLiteral("打卡记录")},
        {StorageKeys::trashSettings, QStringLiteral("回收站")},
        {StorageKeys::pendingPurges, QStringLiteral("回收站")},
        {StorageKeys::lastSyncCursor, QStringLiteral("同步进度")},
        {StorageKeys::lastSyncedAt, QStringLiteral("同步进度")},
        {StorageKeys::pulledSetAside, QStringLiteral("同步进度")},
        {StorageKeys::sampleIds, QStringLiteral("示例")},
        {StorageKeys::lifeBirthDate, QStringLiteral("生命值")},
        {StorageKeys::lifeExpectancyYears, QStringLiteral("生命值")},
        {StorageKeys::lifeCustomQuote, QStringLiteral("生命值")},
        {StorageKeys::lifePinCustomQuote, QStringLiteral("生命值")},
        {StorageKeys::lifeQuotes, QStringLiteral("生命值")},
        {StorageKeys::aiBaseUrl, QStringLiteral("AI 服务配置")},
        {StorageKeys::aiModel, QStringLiteral("AI 服务配置")},
        {StorageKeys::aiApiKey, QStringLiteral("AI 服务配置")},
        {StorageKeys::checkinCache, QStringLiteral("打卡")},
        {StorageKeys::checkinPending, QStringLiteral("打卡")},
        {StorageKeys::checkinFeedSeen, QStringLiteral("打卡")},
        {StorageKeys::dayStartMinute, QStringLiteral("打卡")},
        {StorageKeys::sharedCache, QStringLiteral("共享清单")},
        {StorageKeys::sharedPending, QStringLiteral("共享清单")},
        {StorageKeys::focusRun, QStringLiteral("专注计时")},
        {StorageKeys::focusConfig, QStringLiteral("专注计时")},
        {QString::fromLatin1(PendingNotificationStore::kKey), QStringLiteral("待发提醒")},
        {QString::fromLatin1(PendingNotificationStore::kHandedOverKey), QStringLiteral("待发提醒")}};
    return names.value(key, QStringLiteral("设置"));
}

StorageService::EntryOwner StorageService::entryOwner(const QString& fullKey)
{
    // Per-user keys hold no colon: what follows the last one is the key.
    const qsizetype colon = fullKey.lastIndexOf(u':');
    if (fullKey.startsWith(u"u:") && colon > 2)
        return {fullKey.mid(colon + 1), fullKey.mid(2, colon - 2), true};
    if (StorageKeys::userScopedKeys().contains(fullKey))
        return {fullKey, StorageKeys::localOwner, true};
    if (fullKey == StorageKeys::focusRun)
        return {fullKey, StorageKeys::localOwner, false};
    // The parked check-in blobs take the owner's suffix as these do; the day start a further ":effective" or
    // ":setting".
    for (const QString& base :
         {StorageKeys::focusRun, StorageKeys::checkinFeedSeen, StorageKeys::sharedCache, StorageKeys::sharedPending,
          StorageKeys::checkinCache, StorageKeys::checkinPending, StorageKeys::dayStartMinute}) {
        if (!fullKey.startsWith(base + u':'))
            continue;
        const QString suffix = fullKey.mid(base.size() + 1);
        return {base, base == StorageKeys::dayStartMinute ? suffix.section(u':', 0, -2) : suffix, false};
    }
    return {fullKey, QString(), false};
}

QStringList StorageService::noteEntriesSetAside()
{
    // Every mark in the store, whatever the key: the owner's entries and those of nobody (settings, the live
    // check-in blobs) are told now, another owner's wait for that owner's load. Only the owner's per-user entries
    // restart the pull; what other states fetch comes back with their refresh, and what was only here stays aside.
    QStringList marks;
    for (const QString& key : m_prefs.keys()) {
        if (key.startsWith(StorageKeys::entrySetAsideMarkPrefix))
            marks.append(key);
    }
    marks.sort();
    QStringList keys;
    QStringList names;
    for (const QString& mark : std::as_const(marks)) {
        const QString fullKey = mark.mid(StorageKeys::entrySetAsideMarkPrefix.size());
        const EntryOwner entry = entryOwner(fullKey);
        if (!entry.owner.isEmpty() && entry.owner != m_owner)
            continue;
        if (!takeEntrySetAsideMark(fullKey, entry.perUser ? std::optional<QString>(m_owner) : std::nullopt))
            continue;
        keys.append(entry.key);
        const QString name = entryListName(entry.key);
        if (!names.contains(name))
            names.append(name);
    }
    if (names.isEmpty())
        return keys;
    for (const QString& name : std::as_const(names)) {
        if (!m_listsNotReadNotice.contains(name))
            m_listsNotReadNotice.append(name);
    }
    emit listNotRead();
    return keys;
}

bool StorageService::takeEntrySetAsideMark(const QString& key, const std::optional<QString>& cursorOwner)
{
    // Whichever process set it aside (the reminder agent, a start under another account) left the mark.
    const QString mark = StorageKeys::entrySetAsideMarkPrefix + key;
    const std::optional<QString> setAside = m_prefs.text(mark);
    if (!setAside)
        return false;
    qCWarning(lcStorageRecovery).noquote()
        << QStringLiteral("无法读取 ") + key + QStringLiteral(" 的存储项，已连同它的行另存为 ") + *setAside;
    try {
        // The mark goes only once the pull is restarted: a start that ends between the two tells it again.
        restartPullOf(cursorOwner);
        m_prefs.remove(mark);
    } catch (const StorageError& e) {
        qCWarning(lcStorageRecovery).noquote() << e.message();
    }
    return true;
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
