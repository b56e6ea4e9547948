#pragma once

#include "prefs_store.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// What a storage service knows a row list holds, by list position: each element's slot, a hash of its text
// and its record id. With it a save writes only the elements that changed, and knows where each goes.
// Valid only while the store's revision of the key is the one it recorded after its own last write.
class ListRowMirror final {
public:
    // One element as encoded for a save.
    struct Element {
        qsizetype position = 0;
        QString id;
        QByteArray text;
    };

    static quint64 hashOf(QByteArrayView element);

    // The hash of each element of rows just read.
    static QList<quint64> hashesOf(const StoredListRows& rows);
    // The mirror of rows just read (slots from the store, hashes from hashesOf), with the ids of the records
    // read from them; invalid when the records are not one per row. The rows at the ascending positions
    // `setAside` gave no record (ids has none for them): they stay stored where they are, and no write
    // planned from this mirror, or from any mirror it becomes, removes them.
    static ListRowMirror fromStored(const StoredListRows& rows, QList<quint64> hashes, const QStringList& ids,
                                    quint64 revision, const QList<qsizetype>& setAside = {});
    // The slots of the rows at these positions.
    static QList<qint64> slotsAt(const StoredListRows& rows, const QList<qsizetype>& positions);
    // A mirror that knows nothing but the rows left in place, so that its first write (a whole one) keeps them.
    static ListRowMirror unknownKeeping(QList<qint64> setAside);

    bool isValid() const { return m_valid; }
    void invalidate() { m_valid = false; }
    const QList<qint64>& setAside() const { return m_setAside; }
    bool matches(std::optional<quint64> revision) const { return m_valid && revision == m_revision; }
    qsizetype size() const { return m_slots.size(); }
    bool owesRows() const { return !m_owed.isEmpty(); }

    // The write for a list of newSize elements of which only `changed` (in position order, appended ones
    // included) may differ, with this mirror moved on to what the list is once it is stored; rows owed by a
    // failed write go with it. None when they do not fit (a gap, or elements gone) or the mirror is not
    // valid; the mirror is then not to be used. Changes in place, so a tick never copies the whole mirror.
    std::optional<ListRowsWrite> applyChanged(const QList<Element>& changed, qsizetype newSize);
    // The write that makes the stored list exactly `elements` (every position, in order): by slot where the
    // ids line up with this mirror's in the same order and new ones only follow them, else a full rewrite.
    ListRowsWrite planAll(const QList<Element>& elements, ListRowMirror& next) const;

    // After the planned write was stored (with the store's new revision of the key), or failed.
    void stored(quint64 revision);
    void failed(const ListRowsWrite& write);

private:
    ListRowsWrite replaceAll(const QList<Element>& elements, ListRowMirror& next) const;

    bool m_valid = false;
    quint64 m_revision = 0;
    qint64 m_nextSlot = 0;
    QList<qint64> m_slots;
    QList<quint64> m_hashes;
    QStringList m_ids;
    // Rows of a write that failed, by slot: the mirror counts them as stored, so the next write carries them.
    QMap<qint64, QByteArray> m_owed;
    // Slots of stored rows that gave no record, ascending; not in m_slots. Kept through invalidation.
    QList<qint64> m_setAside;
};
