#pragma once

#include "services/prefs_store.h"

#include <QSet>

// Passes everything to another store, but fails writes and removals of the keys it is told to fail.
class FailingPrefsStore final : public PrefsStore {
public:
    explicit FailingPrefsStore(PrefsStore& inner) : m_inner(inner) {}

    QSet<QString> failingKeys;
    // Fails every write after this many more have succeeded (negative: never).
    int writesBeforeFailure = -1;

    std::optional<PrefValue> value(const QString& key) const override { return m_inner.value(key); }
    void setValue(const QString& key, const PrefValue& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override { return m_inner.keys(); }

private:
    void check(const QString& key);
    PrefsStore& m_inner;
};
