#pragma once

#include "services/storage/prefs_store.h"

#include <QSet>

// Passes everything to another store, but fails writes and removals of the keys it is told to fail, and
// reads of the keys whose reads it is told to fail (as a file that cannot give a long text back).
class FailingPrefsStore final : public PrefsStore {
public:
    explicit FailingPrefsStore(PrefsStore& inner) : m_inner(inner) {}

    QSet<QString> failingKeys;
    QSet<QString> failingReads;
    // Fails every write after this many more have succeeded (negative: never).
    int writesBeforeFailure = -1;
    // The bytes of texts and row-list elements passed on to be written.
    mutable qint64 bytesWritten = 0;
    // Called with the key of each write or removal before it is passed on: a test acts at that moment.
    std::function<void(const QString& key)> beforeWrite;

    std::optional<PrefValue> value(const QString& key) const override;
    std::optional<QByteArray> utf8Text(const QString& key) const override;
    void setValue(const QString& key, const PrefValue& value) override;
    void setUtf8Text(const QString& key, const QByteArray& utf8) override;
    void remove(const QString& key) override;
    // A failing key fails the whole batch before the inner store sees any of it.
    void applyWrites(const QList<PrefWrite>& writes) override;
    QStringList keys() const override { return m_inner.keys(); }
    bool contains(const QString& key) const override { return m_inner.contains(key); }
    std::optional<quint64> revision(const QString& key) const override { return m_inner.revision(key); }
    bool keepsListRows() const override { return m_inner.keepsListRows(); }
    QStringList entriesSetAside(const QString& key) const override { return m_inner.entriesSetAside(key); }
    void writeListRows(const QString& key, const ListRowsWrite& write) override;
    // Written elsewhere as the inner store writes it, but for a failing key or while a test acts before writes or
    // counts them down: then here, where those run.
    RowsWriter listRowsWriter(const QString& key, const ListRowsWrite& write) const override;
    void noteListRowsWritten(const QString& key) override { m_inner.noteListRowsWritten(key); }
    std::optional<StoredListRows> listRows(const QString& key) const override;
    // Read elsewhere as the inner store reads it; a failing key's reading fails there too.
    std::function<std::optional<StoredListRows>()> listRowsReader(const QString& key) const override
    {
        if (failingReads.contains(key))
            return [] { return std::optional<StoredListRows>(); };
        return m_inner.listRowsReader(key);
    }
    std::function<std::optional<QByteArray>()> utf8TextReader(const QString& key) const override
    {
        if (failingReads.contains(key))
            return [] { return std::optional<QByteArray>(); };
        return m_inner.utf8TextReader(key);
    }

    // Written elsewhere as the inner store writes it; a failing key's write fails there too.
    Utf8TextWriter utf8TextWriter(const QString& key) const override;
    void noteUtf8TextWritten(const QString& key, const std::optional<QByteArray>& utf8) override
    {
        m_inner.noteUtf8TextWritten(key, utf8);
    }
    // A batch written elsewhere as the inner store writes it; one with a failing key fails there too. While a
    // test acts before writes or counts them down, the batch is applied here, where those run.
    WritesApplier writesApplier(const QList<PrefWrite>& writes) const override;
    void noteWritesApplied(const QList<PrefWrite>& writes) override
    {
        m_inner.noteWritesApplied(writes);
        // A copy: the test may clear the hook from within it.
        if (const std::function<void()> act = writesNoted)
            act();
    }
    // Called once a batch written elsewhere has been noted here, on this thread: a test acts at that moment.
    std::function<void()> writesNoted;
    void flushHeldWrites() override { m_inner.flushHeldWrites(); }
    bool holdsWrites() const override { return m_inner.holdsWrites(); }

private:
    void check(const QString& key);
    void checkRead(const QString& key) const;
    PrefsStore& m_inner;
};
