#include "failing_prefs_store.h"

#include "services/storage_error.h"

void FailingPrefsStore::check(const QString& key)
{
    if (failingKeys.contains(key))
        throw StorageError(QStringLiteral("disk full: ") + key);
    if (writesBeforeFailure == 0)
        throw StorageError(QStringLiteral("disk full"));
    if (writesBeforeFailure > 0)
        --writesBeforeFailure;
}

void FailingPrefsStore::setValue(const QString& key, const PrefValue& value)
{
    check(key);
    m_inner.setValue(key, value);
}

void FailingPrefsStore::remove(const QString& key)
{
    check(key);
    m_inner.remove(key);
}
