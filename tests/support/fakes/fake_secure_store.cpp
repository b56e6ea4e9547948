/*
 * Applies the test's switches before handing each operation to the in-memory base store, so a call
 * that throws leaves the stored values unchanged.
 */
#include "fake_secure_store.h"

#include "services/storage/storage_error.h"

#include <QCoro/QCoroFuture>

// A read still held stays so: answered after the store has gone, it would resume into a store that is gone.
FakeSecureStore::~FakeSecureStore() = default;

void FakeSecureStore::releaseHeldReads()
{
    // Emptied before any promise finishes: a read that starts while these resume joins a new list,
    // not the one being walked.
    for (const std::shared_ptr<QPromise<void>>& held : std::exchange(m_heldReads, {}))
        held->finish();
}

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key)
{
    if (holdReads) {
        auto held = std::make_shared<QPromise<void>>();
        held->start();
        m_heldReads.append(held);
        QFuture<void> answered = held->future();
        co_await answered;
    }
    // Checked after the wait, so a test can hold a read and then decide how it ends.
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
