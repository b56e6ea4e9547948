#pragma once

#include "services/storage/prefs_store.h"

#include <QHash>

// A preferences store that lives in memory only; a test can make every write fail as the real store
// does (by throwing StorageError).
class MemoryPrefsStore final : public PrefsStore {
public:
    std::optional<PrefValue> value(const QString& key) const override;
    void setValue(const QString& key, const PrefValue& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override { return m_values.keys(); }

    bool failWrites = false;

private:
    QHash<QString, PrefValue> m_values;
};
