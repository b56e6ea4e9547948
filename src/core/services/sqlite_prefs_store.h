#pragma once

#include "prefs_store.h"

#include <QHash>
#include <QString>
#include <memory>

// The preferences store kept in one SQLite file (WAL journal, one row per key with its kind). Every write
// is its own transaction synced to disk before it returns, so a process killed mid-write loses at most
// that write. The whole table is held in memory for reads. Use it on the thread that opened it.
class SqlitePrefsStore final : public PrefsStore {
public:
    // Opens (creating when needed) the file at path; ":memory:" gives a store that is never written out.
    // Gives nullptr with the reason in error when the file cannot be opened or is not a store; damaged
    // tells whether SQLite found the file itself unreadable (not a database, or a malformed one).
    static std::unique_ptr<SqlitePrefsStore> open(const QString& path, QString* error = nullptr,
                                                  bool* damaged = nullptr);
    ~SqlitePrefsStore() override;

    std::optional<PrefValue> value(const QString& key) const override;
    void setValue(const QString& key, const PrefValue& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

    const QString& path() const { return m_path; }

private:
    SqlitePrefsStore(QString path, QString connectionName);
    bool initialise(QString* error, bool* damaged);

    QString m_path;
    QString m_connectionName;
    QHash<QString, PrefValue> m_values;
};
