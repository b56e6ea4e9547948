#pragma once

#include "utils/date_time.h"

#include <QHash>
#include <QList>
#include <QString>

struct Item;

// What the archive and the unscheduled list read of each item, kept beside the state's list so that a
// query after one edit neither rehashes every id nor sorts from scratch. Every refresh compares each item
// with what was taken of it (shared texts compare by pointer first) and takes again only what differs, so a
// write made anywhere, a sync apply writing straight into the list included, reaches the next query.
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
    const QList<qsizetype>& unscheduled(const QList<Item>& items);
    // Visible done top-level items, the last finished first (ties by position).
    const QList<Finished>& finished(const QList<Item>& items);

    // False when nothing the queries read has changed since the last call.
    bool refresh(const QList<Item>& items);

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
    };

    static bool sameAs(const Entry& entry, const Item& item);
    void rebuild(const QList<Item>& items);
    void take(qsizetype index, const Item& item);
    int numberOf(const QString& text);
    void link(qsizetype index);
    void unlink(qsizetype index);

    QList<Entry> m_entries;
    QHash<QString, int> m_numbers;        // ids and parent ids by their text
    QList<QList<qsizetype>> m_children;   // by number: visible items with that parent id, in list order
    QList<quint32> m_seen;                // by number: the archive walk that last met it
    quint64 m_zone = 0;
    quint64 m_version = 1;
    quint64 m_unscheduledVersion = 0;
    quint64 m_finishedVersion = 0;
    QList<qsizetype> m_unscheduled;
    QList<Finished> m_finished;
};
