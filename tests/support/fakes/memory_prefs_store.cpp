/*
 * Keeps preferences in a hash, where a missing key reads as nullopt.
 */
#include "memory_prefs_store.h"

#include "services/storage/storage_error.h"

std::optional<PrefValue> MemoryPrefsStore::value(const QString& key) const
{
    const auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? std::nullopt : std::optional<PrefValue>(*it);
}

void MemoryPrefsStore::setValue(const QString& key, const PrefValue& value)
{
    // Thrown before the hash is touched, so the old value survives a failed write.
    if (failWrites)
        throw StorageError(QStringLiteral("模拟的写入失败"));
    m_values.insert(key, value);
}

void MemoryPrefsStore::remove(const QString& key)
{
    if (failWrites)
        throw StorageError(QStringLiteral("模拟的写入失败"));
    m_values.remove(key);
}
