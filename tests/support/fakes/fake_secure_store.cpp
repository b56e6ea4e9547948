#include "fake_secure_store.h"

#include "services/storage/storage_error.h"

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key)
{
    if (failReads)
        throw StorageError(QStringLiteral("keyring locked"));
    co_return co_await InMemorySecureStore::read(key);
}

QCoro::Task<void> FakeSecureStore::write(QString key, QString value)
{
    if (failWrites)
        throw StorageError(QStringLiteral("keyring locked"));
    co_await InMemorySecureStore::write(key, value);
}

QCoro::Task<void> FakeSecureStore::remove(QString key)
{
    ++removeCalls;
    if (failRemoves)
        throw StorageError(QStringLiteral("keyring locked"));
    co_await InMemorySecureStore::remove(key);
}
