#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

// One stored preference: a text, boolean, integer, double or list of texts, kept with its kind.
using PrefValue = std::variant<QString, bool, qint64, double, QStringList>;

// A long record list kept one element per row, so that one changed element is written on its own. Each
// row has a slot; the list is its rows in slot order.
struct ListRow {
    qint64 slot = 0;
    QByteArray element; // one JSON value as UTF-8
};

// One write of a row list, in one transaction: with replaceAll the list becomes exactly `upserts` (every
// other row of the key goes, whatever the key held before) but for the rows at `kept`, otherwise the rows of
// `upserts` are written over their slots (or added) and the `removed` slots go.
struct ListRowsWrite {
    bool replaceAll = false;
    QList<ListRow> upserts;
    QList<qint64> removed;
    // Rows a reader could not take, left in place by a replaceAll for a later version to read; `upserts`
    // never use their slots.
    QList<qint64> kept;
};

// A row list as read back: its elements joined into one JSON array text, and where each one lies in it.
struct StoredListRows {
    QByteArray text;
    QList<qint64> rowSlots;
    QList<std::pair<qsizetype, qsizetype>> spans; // [begin, end) of each element in text
};

// One change of PrefsStore::applyWrites: the key's value, its text as UTF-8 (as setUtf8Text writes it), or
// (none) its removal.
struct PrefWrite {
    QString key;
    std::variant<std::monostate, PrefValue, QByteArray> change;
};

// The persistent key-value preferences store: one per process, shared by every storage handle.
// Reads see every earlier write at once; a write that returns has reached disk. Writes throw StorageError
// when the store cannot keep them (the earlier value stays). Reads answer from memory, except long texts
// that went through the UTF-8 accessors: a store may keep those on disk only, and a read of one that the
// disk cannot give back throws StorageError (it never answers as if the value were missing or empty).
class PrefsStore {
public:
    PrefsStore() = default;
    virtual ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    virtual std::optional<PrefValue> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const PrefValue& value) = 0;
    // Removing a missing key is not an error.
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;

    virtual bool contains(const QString& key) const { return value(key).has_value(); }
    // Moves on with every write or removal of the key in this process, so that a reader can tell that a
    // text it took earlier is still the stored one; none when the store does not keep count.
    virtual std::optional<quint64> revision(const QString& key) const
    {
        Q_UNUSED(key);
        return std::nullopt;
    }

    // Typed reads: no value when the key is missing or holds another kind.
    std::optional<QString> text(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> real(const QString& key) const;
    std::optional<QStringList> textList(const QString& key) const;

    void setText(const QString& key, const QString& value) { setValue(key, PrefValue(value)); }
    // Texts as UTF-8, for long ones (stored record lists): a store that keeps texts in that form hands them
    // over without converting. Same values and kinds as text()/setText().
    virtual std::optional<QByteArray> utf8Text(const QString& key) const;
    virtual void setUtf8Text(const QString& key, const QByteArray& utf8);
    // The writes in their order, kept all together or, when the store cannot keep one of them, not at all:
    // StorageError, and every key as it was. This default, for stores without transactions, applies them one
    // by one, so that a failure leaves the earlier ones written.
    virtual void applyWrites(const QList<PrefWrite>& writes);
    // Row lists. A store that keeps them answers text(), utf8Text() and value() for such a key with the joined
    // array text, and setValue/remove replace or remove the rows with the key. Stores that do not keep them
    // say so here and are given whole texts only.
    virtual bool keepsListRows() const { return false; }
    // Throws StorageError (the list as it was) when the store cannot keep the write. A key that held another
    // value becomes a row list, in the same transaction, only with replaceAll.
    virtual void writeListRows(const QString& key, const ListRowsWrite& write);
    // writeListRows(key, write) as a job that may run on another thread, over a connection of its own, so that a
    // long write does not hold up the thread that uses the store; the job gives its error, none when it
    // succeeded, and the store hears of one that succeeded through noteListRowsWritten(), on its own thread.
    // Empty when the store cannot be written from elsewhere, or writeListRows would refuse the write.
    using RowsWriter = std::function<std::optional<QString>()>;
    virtual RowsWriter listRowsWriter(const QString& key, const ListRowsWrite& write) const
    {
        Q_UNUSED(key);
        Q_UNUSED(write);
        return {};
    }
    virtual void noteListRowsWritten(const QString& key) { Q_UNUSED(key); }
    // None when the key is not a row list; throws StorageError when the rows cannot be read.
    virtual std::optional<StoredListRows> listRows(const QString& key) const;
    // listRows(key) as a reading that may run on another thread, over a connection of its own (so the
    // thread that uses the store is not held up); the reading gives none when it fails. None when the key is
    // not a row list or the store cannot be read from elsewhere.
    virtual std::function<std::optional<StoredListRows>()> listRowsReader(const QString& key) const
    {
        Q_UNUSED(key);
        return {};
    }
    // A write of the key's text as setUtf8Text() writes it (none: its removal) that may run on another
    // thread, over a connection of its own, so that the thread that uses the store is not held up by it;
    // the write gives its error, none when it succeeded. The store hears of a write that succeeded through
    // noteUtf8TextWritten(), on its own thread. Empty when the store cannot be written from elsewhere (or
    // the key holds a row list).
    using Utf8TextWriter = std::function<std::optional<QString>(const std::optional<QByteArray>& utf8)>;
    virtual Utf8TextWriter utf8TextWriter(const QString& key) const
    {
        Q_UNUSED(key);
        return {};
    }
    // utf8Text(key) as a reading that may run on another thread, over a connection of its own; the reading
    // gives none when it fails. None when the store holds that text in memory (utf8Text answers at once) or
    // cannot be read from elsewhere.
    virtual std::function<std::optional<QByteArray>()> utf8TextReader(const QString& key) const
    {
        Q_UNUSED(key);
        return {};
    }
    // What such a write left in the file: reads and revision() count it from now on.
    virtual void noteUtf8TextWritten(const QString& key, const std::optional<QByteArray>& utf8)
    {
        Q_UNUSED(key);
        Q_UNUSED(utf8);
    }
    // applyWrites(writes) as a job that may run on another thread, over a connection of its own, so that the
    // thread that uses the store is not held up by a long batch: all of them in one transaction or none; the
    // job gives its error, none when it succeeded. The store hears of a job that succeeded through
    // noteWritesApplied(), on its own thread. Empty when the store cannot be written from elsewhere.
    using WritesApplier = std::function<std::optional<QString>()>;
    virtual WritesApplier writesApplier(const QList<PrefWrite>& writes) const
    {
        Q_UNUSED(writes);
        return {};
    }
    // What such a job left in the file: reads and revision() count it from now on. A write of the same keys held
    // meanwhile (below) is dropped: the job's value stands.
    virtual void noteWritesApplied(const QList<PrefWrite>& writes) { Q_UNUSED(writes); }
    // While a job of this store writes elsewhere it holds the file's lock, for seconds when it is an import: a write
    // made here meanwhile is held in memory (reads see it at once) rather than waiting on the lock, and goes to the
    // file in one transaction once no job writes. That happens at the next write, or here: throws StorageError when
    // the file does not take them (they stay held, for the next try); nothing while a job still writes.
    virtual void flushHeldWrites() {}
    virtual bool holdsWrites() const { return false; }
    // An entry the store could not read (a kind it does not know, or no value) is set aside when the store
    // opens, with its rows, under a name no write uses, so that no write of its key deletes what could not be
    // read; a mark under StorageKeys::entrySetAsideMarkPrefix and the key names it until a load has told it.
    // The names of the key's entries set aside, at this open or an earlier one.
    virtual QStringList entriesSetAside(const QString& key) const
    {
        Q_UNUSED(key);
        return {};
    }
    void setBool(const QString& key, bool value) { setValue(key, PrefValue(value)); }
    void setInt(const QString& key, qint64 value) { setValue(key, PrefValue(value)); }
    void setDouble(const QString& key, double value) { setValue(key, PrefValue(value)); }
    void setTextList(const QString& key, const QStringList& value) { setValue(key, PrefValue(value)); }

    // The process's store: the one installed by setInstance, else a SQLite file in the user's
    // app-data folder opened on first use. While that file cannot be opened (a full disk, a folder that cannot
    // be written) each call tries again, and gives meanwhile a store that holds nothing and refuses every
    // write with the reason: nothing is ever kept only in memory as if it were stored.
    static PrefsStore& instance();
    // Opens the default file now when no store is installed and it is not open yet: none when the process
    // has its store, else why it could not be opened (the start says so and keeps the user's data closed).
    static std::optional<QString> openDefault();
    // Installs a store for the process (not owned); nullptr goes back to the default file.
    static void setInstance(PrefsStore* store);
    // Closes the default file store; the next instance() opens the file again, as a new process would.
    // Only while nothing holds a reference to it (tests install their own window and notification services).
    static void closeDefault();
    // Where the default file was moved because it was damaged, once: the first call after that open
    // gives the name, later calls none, so the user is told once.
    static std::optional<QString> takeDamagedFileNotice();
};
