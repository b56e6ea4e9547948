#pragma once

#include "prefs_store.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QVariant>
#include <atomic>
#include <QString>
#include <memory>
#include <variant>

// The preferences store kept in one SQLite file (WAL journal, one row per key with its kind). Every write
// is its own transaction synced to disk before it returns, so a process killed mid-write loses at most
// that write. The whole table is held in memory for reads, texts as UTF-8, except long texts handled
// through the UTF-8 accessors (stored record lists): those are read once from memory after the open, then
// from the file. Row lists live in a table of their own (one row per element) and are read from the file
// only. Use it on the thread that opened it.
class SqlitePrefsStore final : public PrefsStore {
public:
    // From this size on, a text written or read through the UTF-8 accessors stays in the file only: the
    // program reads each such list once at start-up and keeps it decoded, so a second copy of its text
    // would only take memory.
    static constexpr qsizetype kLongTextBytes = 64 * 1024;

    // A text that is in the file only.
    struct OnFile {};
    // A list kept as rows of their own, in the file only.
    struct RowList {};
    // Texts are kept as UTF-8, half the size of QString for the mostly ASCII record lists, and the form
    // the JSON coders read and write.
    using CachedValue = std::variant<QByteArray, bool, qint64, double, QStringList, OnFile, RowList>;

    // Opens (creating when needed) the file at path; ":memory:" gives a store that is never written out.
    // Gives nullptr with the reason in error when the file cannot be opened or is not a store; damaged
    // tells whether SQLite found the file itself unreadable (not a database, or a malformed one).
    static std::unique_ptr<SqlitePrefsStore> open(const QString& path, QString* error = nullptr,
                                                  bool* damaged = nullptr);
    // As open(), for a process that only reads the program's file (the reminder agent): an entry it cannot read
    // stays where it is, for the program's own open to set aside and tell.
    static std::unique_ptr<SqlitePrefsStore> openForReading(const QString& path, QString* error = nullptr);
    ~SqlitePrefsStore() override;

    std::optional<PrefValue> value(const QString& key) const override;
    void setValue(const QString& key, const PrefValue& value) override;
    std::optional<QByteArray> utf8Text(const QString& key) const override;
    void setUtf8Text(const QString& key, const QByteArray& utf8) override;
    void remove(const QString& key) override;
    // In one transaction.
    void applyWrites(const QList<PrefWrite>& writes) override;
    QStringList keys() const override;
    bool contains(const QString& key) const override { return m_values.contains(key); }
    std::optional<quint64> revision(const QString& key) const override { return m_revisions.value(key, 0); }
    bool keepsListRows() const override { return true; }
    void writeListRows(const QString& key, const ListRowsWrite& write) override;
    RowsWriter listRowsWriter(const QString& key, const ListRowsWrite& write) const override;
    void noteListRowsWritten(const QString& key) override;
    std::optional<StoredListRows> listRows(const QString& key) const override;
    std::function<std::optional<StoredListRows>()> listRowsReader(const QString& key) const override;
    Utf8TextWriter utf8TextWriter(const QString& key) const override;
    void noteUtf8TextWritten(const QString& key, const std::optional<QByteArray>& utf8) override;
    std::function<std::optional<QByteArray>()> utf8TextReader(const QString& key) const override;
    WritesApplier writesApplier(const QList<PrefWrite>& writes) const override;
    void noteWritesApplied(const QList<PrefWrite>& writes) override;

    QStringList entriesSetAside(const QString& key) const override;
    void flushHeldWrites() override;
    bool holdsWrites() const override { return !m_held.isEmpty(); }

    const QString& path() const { return m_path; }

private:
    SqlitePrefsStore(QString path, QString connectionName);
    bool initialise(QString* error, bool* damaged, bool setAsideUnreadable);
    // Moves an entry that could not be read, with its rows, to a set-aside name and leaves its mark
    // (StorageKeys::entrySetAsideMarkPrefix); false when the file refused.
    bool setEntryAside(const QString& key);
    // Throws StorageError for a key whose unreadable entry is still in place.
    void refuseUnread(const QString& key) const;

    QString m_path;
    QString m_connectionName;
    void write(const QString& key, const QString& kind, const QVariant& stored, const QString& valueSql);
    // write() in one transaction with dropping the key's rows, when it held a row list.
    void replaceValue(const QString& key, const QString& kind, const QVariant& stored, const QString& valueSql);
    bool holdsRows(const QString& key) const;
    StoredListRows readRows(const QString& key) const;
    // The stored text of a key whose text is not held; throws StorageError when the file does not give it.
    QByteArray readText(const QString& key) const;

    // Whether a write made now is held (a job of this store writes elsewhere, or writes are held already), and
    // the holding of one: memory changed as the file will be.
    bool holding() const;
    void hold(const PrefWrite& write);
    // Held writes go first, so that the file takes writes in the order they were made.
    void flushHeldFirst();

    // A UTF-8 read hands a long text over and lets go of it.
    mutable QHash<QString, CachedValue> m_values;
    QHash<QString, quint64> m_revisions;   // the writes count at each key's last write or removal
    QSet<QString> m_strayRowKeys;          // keys with rows in the file that hold another value
    QSet<QString> m_setAside;              // every set-aside name in the file
    QSet<QString> m_unreadKeys;            // unreadable entries the file would not let go aside: writes refuse them
    quint64 m_writes = 0;
    // Jobs of this store writing over connections of their own right now, counted by the jobs themselves.
    std::shared_ptr<std::atomic<int>> m_writingElsewhere = std::make_shared<std::atomic<int>>(0);
    QList<PrefWrite> m_held;
    QSet<QString> m_heldKeys;
    QSet<QString> m_heldDropsRows; // keys whose rows (or stray rows) go with their held write
};
