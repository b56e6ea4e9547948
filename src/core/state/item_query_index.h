#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class ItemList;
class Item;

// What the archive, the unscheduled list and the top-level list read of each item, kept beside the state's
// list so that a query after one edit neither rehashes every id nor sorts from scratch. The list tells which items were
// written since the last query (or that any may have been); those are compared with what was taken of
// them (shared texts by pointer first) and taken again where they differ.
class ItemQueryIndex final {
public:
    // Positions in the state's list; it never holds more items than an int counts.
    using Position = qint32;
    // A done top-level item of the archive: when it or its last finished descendant finished, and whether
    // a descendant is still open.
    struct Finished {
        qint64 lastMicros;
        Position index;
        bool open;
    };

    // Each brings the index up to the list first; the results stand until the next call.
    // Positions in the list of visible open unscheduled items without visible children, by quadrant,
    // local deadline, order and position.
    const QList<Position>& unscheduled(const ItemList& items);
    // Positions of visible items that stand at the top level (no parent, or one that is not a visible item), open
    // before done, then by order and position.
    const QList<Position>& topLevel(const ItemList& items);
    // Visible done items at the top level, the last finished first (ties by position).
    const QList<Finished>& finished(const ItemList& items);
    // How many visible children, and of those how many done, the items with these ids have; ids without a
    // visible child are left out. One pass over the entries, none over the items.
    struct ChildCount {
        int children = 0;
        int done = 0;
    };
    QHash<QString, ChildCount> childCounts(const ItemList& items, const QStringList& ids);

    // The position of the first visible item with this id, -1 when the index knows none. A hint: an item
    // written through a reference kept past the last query is not seen until the next change is noted, so
    // the caller checks what it finds and searches itself when it finds nothing.
    qsizetype visiblePositionOf(const ItemList& items, const QString& id);

    // Builds every list from a copy of the state's items, on any thread, so that the first query after
    // loading a long list need not. Before a query reads it, the state's list must count as wholly changed
    // (ItemList::noteAllChanged for the query index): the query then compares each item with what was taken of it.
    void prepare(const QList<Item>& items);
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    // Ids and parent ids are kept once, by number (m_numbers); an entry holds only the numbers.
    // Only what the lists read is kept, and compared: two deadlines with the same local key sort alike.
    struct Entry {
        // An open item's deadline as its local wall-clock key (the largest key for none), which only the
        // unscheduled list reads; a done item's finishing time (or last write), which only the archive reads.
        qint64 key = 0;
        int order = 0;
        int idNumber = -1;
        int parentNumber = -1; // -1 for a top-level item
        quint8 quadrant = 0;
        quint8 listed = 0; // a bit per sorted list holding a row of it
        bool visible : 1 = false;
        bool open : 1 = false;
        bool scheduled : 1 = false;
        bool utcDeadline : 1 = false; // an open item's key follows the zone
    };
    static_assert(sizeof(Entry) == 24, "a hundred thousand of these are kept");
    // One id or parent id: the text (shared with the item it was taken from), the one item with that id,
    // kNoHolder, or kManyHolders when m_manyHolders lists them (an id held twice is rare: a list of its own
    // for every id would cost more than the entries), and how many visible items name it as their parent.
    struct Number {
        QString text;
        int holder = -1;
        int children = 0;
    };
    enum Listing { kUnscheduled, kTopLevel, kListings };
    static constexpr int kNoHolder = -1;
    static constexpr int kManyHolders = -2;
    // A sorted list of positions, kept one item at a time while live; sorted anew on the next query
    // otherwise. The order is read from the entries, so a row costs only its position.
    struct SortedRows {
        QList<Position> rows;
        bool live = false;
    };

    bool sameAs(const Entry& entry, const Item& item) const;
    // Whether a visible item holds this number as its id: its children then hang under it.
    bool heldVisibly(int number) const;
    bool atTopLevel(const Entry& entry) const { return entry.parentNumber < 0 || !heldVisibly(entry.parentNumber); }
    bool before(Listing listing, qsizetype a, qsizetype b) const;
    void refresh(const ItemList& items);
    void rebuild(const QList<Item>& items);
    void take(qsizetype index, const Item& item);
    int numberOf(const QString& text);
    void link(qsizetype index);
    void unlink(qsizetype index);
    bool belongs(Listing listing, const Entry& entry) const;
    void unlist(Listing listing, qsizetype index);
    void relist(Listing listing, qsizetype index);
    void relistHolders(int number, qsizetype except);
    void addHolder(int number, qsizetype index);
    void removeHolder(int number, qsizetype index);
    const QList<Position>& positionsOf(Listing listing, const ItemList& items);
    const QList<Position>& sortedPositions(Listing listing);
    const QList<Finished>& finishedList();

    // Numbers by text in an open-addressed table of four-byte slots, at most three quarters full, the texts
    // themselves in the numbers. A slot holds the number plus one (0 for an empty slot) in as few low bits as
    // the table's size needs, and bits of the text's hash above them, so that a probe compares a text only
    // when those agree.
    class TextNumbers final {
    public:
        void reset(qsizetype expected);
        // -1 when the text has no number yet; otherwise its number. `hash` is qHash(text).
        int find(const QList<Number>& numbers, const QString& text, size_t hash) const;
        // Files the last of the numbers, whose text had no number before.
        void insertLast(const QList<Number>& numbers, size_t hash);

    private:
        qsizetype home(size_t hash) const
        {
            return qsizetype((quint64(quint32(hash)) * quint64(m_slots.size())) >> 32);
        }
        quint32 tagOf(size_t hash) const { return quint32(hash >> 32) & ~m_numberMask; }
        void place(int number, size_t hash);
        void resize(qsizetype size);
        QList<quint32> m_slots;
        quint32 m_numberMask = 0;
        qsizetype m_used = 0;
    };

    QList<Entry> m_entries;
    TextNumbers m_numberOf; // ids and parent ids by their text
    QList<Number> m_numbers;
    QHash<int, QList<qsizetype>> m_manyHolders; // in list order
    std::array<SortedRows, kListings> m_lists;
    quint64 m_zone = 0;
    quint64 m_version = 1;
    quint64 m_finishedVersion = 0;
    QList<Finished> m_finished;
};
