#pragma once

#include "services/storage/in_memory_secure_store.h"

// The in-memory secure store with switches that make its operations fail like a locked keyring.
class FakeSecureStore final : public InMemorySecureStore {
public:
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    int removeCalls = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
};
