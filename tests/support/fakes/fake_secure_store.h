#pragma once

#include "services/storage/in_memory_secure_store.h"

#include <QList>
#include <QPromise>
#include <memory>

// The in-memory secure store with switches that make its operations fail like a locked keyring.
class FakeSecureStore final : public InMemorySecureStore {
public:
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    int removeCalls = 0;
    // Reads wait, unanswered, until releaseHeldReads(): a keyring that asks to be unlocked and never is.
    bool holdReads = false;
    void releaseHeldReads();
    ~FakeSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QList<std::shared_ptr<QPromise<void>>> m_heldReads;
};
