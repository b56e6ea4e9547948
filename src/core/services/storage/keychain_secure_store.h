#pragma once

#include "secure_store.h"

// The secure store on the system keyring (the Secret Service on Linux). Secrets are never written
// anywhere else: without a keyring every operation fails.
class KeychainSecureStore final : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("plindo"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
};
