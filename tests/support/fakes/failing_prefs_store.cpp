#include "failing_prefs_store.h"

#include "services/storage/storage_error.h"

void FailingPrefsStore::check(const QString& key)
{
    if (beforeWrite)
        beforeWrite(key);
    if (failingKeys.contains(key))
        throw StorageError(QStringLiteral("disk full: ") + key);
    // In the words the SQLite store uses for a full disk.
    if (writesBeforeFailure == 0)
        throw StorageError(QStringLiteral("写入偏好失败：磁盘空间已满"));
    if (writesBeforeFailure > 0)
        --writesBeforeFailure;
}

void FailingPrefsStore::checkRead(const QString& key) const
{
    if (failingReads.contains(key))
        throw StorageError(QStringLiteral("I/O error reading ") + key);
}

std::optional<PrefValue> FailingPrefsStore::value(const QString& key) const
{
    checkRead(key);
    return m_inner.value(key);
}

std::optional<QByteArray> FailingPrefsStore::utf8Text(const QString& key) const
{
    checkRead(key);
    return m_inner.utf8Text(key);
}

void FailingPrefsStore::setUtf8Text(const QString& key, const QByteArray& utf8)
{
    check(key);
    bytesWritten += utf8.size();
    m_inner.setUtf8Text(key, utf8);
}

void FailingPrefsStore::setValue(const QString& key, const PrefValue& value)
{
    check(key);
    if (const auto* text = std::get_if<QString>(&value))
        bytesWritten += text->toUtf8().size();
    m_inner.setValue(key, value);
}

void FailingPrefsStore::remove(const QString& key)
{
    check(key);
    m_inner.remove(key);
}

void FailingPrefsStore::applyWrites(const QList<PrefWrite>& writes)
{
    for (const PrefWrite& write : writes) {
        check(write.key);
        if (const auto* utf8 = std::get_if<QByteArray>(&write.change))
            bytesWritten += utf8->size();
    }
    m_inner.applyWrites(writes);
}

PrefsStore::Utf8TextWriter FailingPrefsStore::utf8TextWriter(const QString& key) const
{
    Utf8TextWriter inner = m_inner.utf8TextWriter(key);
    if (!inner || !failingKeys.contains(key))
        return inner;
    return [key](const std::optional<QByteArray>&) -> std::optional<QString> {
        return QStringLiteral("disk full: ") + key;
    };
}

PrefsStore::WritesApplier FailingPrefsStore::writesApplier(const QList<PrefWrite>& writes) const
{
    if (beforeWrite || writesBeforeFailure >= 0)
        return {};
    WritesApplier inner = m_inner.writesApplier(writes);
    for (const PrefWrite& write : writes) {
        if (inner && failingKeys.contains(write.key))
            return [key = write.key]() -> std::optional<QString> { return QStringLiteral("disk full: ") + key; };
    }
    return inner;
}

PrefsStore::RowsWriter FailingPrefsStore::listRowsWriter(const QString& key, const ListRowsWrite& write) const
{
    if (beforeWrite || writesBeforeFailure >= 0 || failingKeys.contains(key))
        return {};
    RowsWriter inner = m_inner.listRowsWriter(key, write);
    if (!inner)
        return {};
    qint64 bytes = 0;
    for (const ListRow& row : write.upserts)
        bytes += row.element.size();
    // Counted as the job is made: the count is read on this thread.
    bytesWritten += bytes;
    return inner;
}

void FailingPrefsStore::writeListRows(const QString& key, const ListRowsWrite& write)
{
    check(key);
    for (const ListRow& row : write.upserts)
        bytesWritten += row.element.size();
    m_inner.writeListRows(key, write);
}

std::optional<StoredListRows> FailingPrefsStore::listRows(const QString& key) const
{
    checkRead(key);
    return m_inner.listRows(key);
}
