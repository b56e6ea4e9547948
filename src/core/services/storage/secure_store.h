#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The secure key-value store of secret texts (the AI key, the session). Every operation is asynchronous
// and fails with StorageError when the store cannot do it (a locked or missing keyring, say).
class SecureStore {
public:
    SecureStore() = default;
    virtual ~SecureStore();
    SecureStore(const SecureStore&) = delete;
    SecureStore& operator=(const SecureStore&) = delete;

    // No value when the key is not set.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Deleting a key that is not set succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;

    // The process's store: the one installed by setInstance, else the system keyring.
    static SecureStore& instance();
    // Installs a store for the process (not owned); nullptr goes back to the system keyring.
    static void setInstance(SecureStore* store);
};
