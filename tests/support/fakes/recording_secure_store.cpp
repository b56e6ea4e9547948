/*
 * Keeps key-value pairs in memory behind a coroutine interface. Each call logs itself first, then
 * throws if its key is set to fail, and only then touches the values, so a failed attempt shows in
 * the log but changes nothing.
 */
#include "recording_secure_store.h"

#include "services/storage/storage_error.h"

QCoro::Task<std::optional<QString>> RecordingSecureStore::read(QString key)
{
    log.append(QStringLiteral("read:") + key);
    if (failingReads.contains(key)) {
        throw StorageError(QStringLiteral("keyring locked"));
    }
    const auto it = values.constFind(key);
    co_return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> RecordingSecureStore::write(QString key, QString value)
{
    log.append(QStringLiteral("write:") + key);
    if (failingWrites.contains(key)) {
        throw StorageError(QStringLiteral("keyring locked"));
    }
    values.insert(key, value);
    co_return;
}

QCoro::Task<void> RecordingSecureStore::remove(QString key)
{
    log.append(QStringLiteral("remove:") + key);
    if (failingRemoves.contains(key)) {
        throw StorageError(QStringLiteral("keyring locked"));
    }
    values.remove(key);
    co_return;
}

QStringList RecordingSecureStore::calls(const QString& kind) const
{
    QStringList keys;
    // The colon is part of the prefix, so for kind "read" the entry "read:token" gives "token".
    const QString prefix = kind + u':';
    for (const QString& entry : log) {
        if (entry.startsWith(prefix)) {
            keys.append(entry.mid(prefix.size()));
        }
    }
    return keys;
}
