#pragma once

#include "utils/date_time.h"

#include <QHash>
#include <QList>
#include <QString>

class ItemList;
struct Item;

// What the archive and the unscheduled list read of each item, kept beside the state's list so that a
// query after one edit neither rehashes every id nor sorts from scratch. The list tells which items were
// written since the last query (or that any may have been); those are compared with what was taken of
// them (shared texts by pointer first) and taken again where they differ.
class ItemQueryIndex final {
public:
    // A done top-level item of the archive: when it or its last finished descendant finished, and whether
    // a descendant is still open.
    struct Finished {
        qsizetype index;
        qint64 lastMicros;
        bool open;
    };

    // Both bring the index up to the list first; the results stand until the next call.
    // Positions in the list of visible open unscheduled items without visible children, by quadrant,
    // local deadline, order and position.
    const QList<qsizetype>& unscheduled(const ItemList& items);
    // Visible done top-level items, the last finished first (ties by position).
    const QList<Finished>& finished(const ItemList& items);

private:
    struct Entry {
        QString id;
        QString parentId;
        DateTime deadline; // null for none
        DateTime finishedAt;
        qint64 deadlineKey = 0;
        int order = 0;
        int idNumber = -1;
        int parentNumber = -1; // -1 for a top-level item
        int quadrant = 0;
        bool visible = false;
        bool open = false;
        bool scheduled = false;
        bool listed = false; // has a row among the unscheduled
    };
    struct Row {
        int group;
        qint64 key;
        int order;
        qsizetype index;
    };

    static bool sameAs(const Entry& entry, const Item& item);
    static bool before(const Row& a, const Row& b);
    void refresh(const ItemList& items);
    void rebuild(const QList<Item>& items);
    void take(qsizetype index, const Item& item);
    int numberOf(const QString& text);
    void link(qsizetype index);
    void unlink(qsizetype index);
    // Keeping the unscheduled rows up to date one item at a time, while they are live.
    bool belongsUnscheduled(const Entry& entry) const;
    Row rowOf(qsizetype index) const;
    void unlist(qsizetype index);
    void relist(qsizetype index);
    void relistHolders(int number, qsizetype except);
    void sortRows();

    QList<Entry> m_entries;
    QHash<QString, int> m_numbers;      // ids and parent ids by their text
    QList<QList<qsizetype>> m_children; // by number: visible items with that parent id, in list order
    QList<QList<qsizetype>> m_holders;  // by number: items with that id, in list order
    QList<quint32> m_seen;              // by number: the archive walk that last met it
    QList<Row> m_rows;                  // the unscheduled, sorted
    bool m_rowsLive = false;            // false: sorted anew on the next query
    quint64 m_zone = 0;
    quint64 m_version = 1;
    quint64 m_unscheduledVersion = 0;
    quint64 m_finishedVersion = 0;
    QList<qsizetype> m_unscheduled;
    QList<Finished> m_finished;
};
