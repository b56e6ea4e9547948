/*
 * Serves the secure store's coroutines from a hash without awaiting anything; a missing key reads
 * as nullopt, and writing again replaces the value.
 */
#include "in_memory_secure_store.h"

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> InMemorySecureStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<void> InMemorySecureStore::remove(QString key)
{
    m_values.remove(key);
    co_return;
}
