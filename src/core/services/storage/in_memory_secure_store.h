#pragma once

#include "secure_store.h"

#include <QHash>

// A secure store that lives only as long as the process: for tests and for developer runs without a
// keyring. Nothing is ever written to disk.
class InMemorySecureStore : public SecureStore {
public:
    InMemorySecureStore() = default;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Synchronous view of the contents, for checks.
    bool contains(const QString& key) const { return m_values.contains(key); }
    QString valueOf(const QString& key) const { return m_values.value(key); }
    qsizetype size() const { return m_values.size(); }

private:
    QHash<QString, QString> m_values;
};
