#pragma once

#include "services/storage/secure_store.h"

#include <QHash>
#include <QSet>
#include <QStringList>

// A secure store in memory that logs every call ("read:<key>", "write:<key>", "remove:<key>") and fails the
// keys a test names, as a locked keyring would (StorageError).
class RecordingSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    QHash<QString, QString> values;
    QStringList log;
    QSet<QString> failingReads;
    QSet<QString> failingWrites;
    QSet<QString> failingRemoves;

    // The calls of one kind ("remove", ...) in order, as key names.
    QStringList calls(const QString& kind) const;
};
