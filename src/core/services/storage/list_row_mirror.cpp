/*
 * Works out which stored rows a save has to touch by comparing the hash and id of each element
 * with what is remembered for its slot. fromStored builds that memory from rows just read,
 * applyChanged moves it on in place for a few changed positions, and planAll builds a successor
 * for a whole list, falling back to replaceAll when the old slots cannot express the new order.
 * The slot, hash and id lists run in parallel, one entry per list position. After the write,
 * stored or failed has to be called on the mirror that now stands for the list.
 */
#include "list_row_mirror.h"

#include <QHash>
#include <QSet>
#include <utility>

quint64 ListRowMirror::hashOf(QByteArrayView element)
{
    // Two seeds give 64 bits that differ from one record text to the next; an equal hash is read as "unchanged".
    const size_t low = qHashBits(element.data(), size_t(element.size()), 0x9e3779b9U);
    if constexpr (sizeof(size_t) >= 8)
        return quint64(low);
    const size_t high = qHashBits(element.data(), size_t(element.size()), 0x85ebca6bU);
    return (quint64(high) << 32) | quint64(quint32(low));
}

QList<quint64> ListRowMirror::hashesOf(const StoredListRows& rows)
{
    QList<quint64> hashes;
    hashes.reserve(rows.spans.size());
    for (const auto& [begin, end] : rows.spans)
        hashes.append(hashOf(QByteArrayView(rows.text).sliced(begin, end - begin)));
    return hashes;
}

ListRowMirror ListRowMirror::fromStored(const StoredListRows& rows, QList<quint64> hashes, const QStringList& ids,
                                        quint64 revision, const QList<qsizetype>& setAside)
{
    ListRowMirror mirror;
    // Filled in before the checks, so that even the invalid mirror returned below knows which rows
    // to keep.
    mirror.m_setAside = slotsAt(rows, setAside);
    // Each row must be a record or set aside: 5 rows with 1 set aside need 4 ids and 5 hashes. A
    // shorter m_setAside means that a position was out of range.
    if (ids.size() + setAside.size() != rows.rowSlots.size() || hashes.size() != rows.rowSlots.size() ||
        mirror.m_setAside.size() != setAside.size())
        return mirror;
    if (setAside.isEmpty()) {
        mirror.m_slots = rows.rowSlots;
        mirror.m_hashes = std::move(hashes);
    } else {
        mirror.m_slots.reserve(ids.size());
        mirror.m_hashes.reserve(ids.size());
        qsizetype next = 0;
        // Walks both ascending lists together: with slots 4, 5, 9 and position 1 set aside, the
        // mirror gets slots 4 and 9.
        for (qsizetype i = 0; i < rows.rowSlots.size(); ++i) {
            if (next < setAside.size() && setAside.at(next) == i) {
                ++next;
                continue;
            }
            mirror.m_slots.append(rows.rowSlots.at(i));
            mirror.m_hashes.append(hashes.at(i));
        }
    }
    mirror.m_ids = ids;
    // Counted from the last stored row, set aside or not, so an appended row cannot take a slot in
    // use: after slots 4, 5, 9 comes 10.
    mirror.m_nextSlot = rows.rowSlots.isEmpty() ? 0 : rows.rowSlots.constLast() + 1;
    mirror.m_revision = revision;
    mirror.m_valid = true;
    return mirror;
}

QList<qint64> ListRowMirror::slotsAt(const StoredListRows& rows, const QList<qsizetype>& positions)
{
    QList<qint64> found;
    found.reserve(positions.size());
    for (const qsizetype position : positions) {
        if (position >= 0 && position < rows.rowSlots.size())
            found.append(rows.rowSlots.at(position));
    }
    return found;
}

ListRowMirror ListRowMirror::unknownKeeping(QList<qint64> setAside)
{
    ListRowMirror mirror;
    mirror.m_setAside = std::move(setAside);
    return mirror;
}

std::optional<ListRowsWrite> ListRowMirror::applyChanged(const QList<Element>& changed, qsizetype newSize)
{
    if (!m_valid)
        return std::nullopt;
    // Owed rows go in first, so a newer text for the same slot replaces the owed one. An element
    // skipped below as unchanged still goes out if its slot is owed, because the remembered hash
    // is that of the owed text.
    QMap<qint64, QByteArray> rows = std::exchange(m_owed, {});
    for (const Element& element : changed) {
        const quint64 hash = hashOf(element.text);
        if (element.position < m_slots.size()) {
            const qsizetype p = element.position;
            if (m_hashes.at(p) == hash && m_ids.at(p) == element.id)
                continue;
            m_hashes[p] = hash;
            m_ids[p] = element.id;
            rows.insert(m_slots.at(p), element.text);
        } else if (element.position == m_slots.size()) {
            const qint64 slot = m_nextSlot++;
            m_slots.append(slot);
            m_hashes.append(hash);
            m_ids.append(element.id);
            rows.insert(slot, element.text);
        } else {
            return std::nullopt;
        }
    }
    // Catches a shortened list: 5 known slots with newSize 4 would need a removal, which this
    // write does not plan.
    if (m_slots.size() != newSize)
        return std::nullopt;
    ListRowsWrite write;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        write.upserts.append(ListRow{it.key(), it.value()});
    return write;
}

ListRowsWrite ListRowMirror::planAll(const QList<Element>& elements, ListRowMirror& next) const
{
    // While rows are owed, the stored texts differ from the hashes here, and comparing by hash
    // would skip rows that were never written.
    if (!m_valid || !m_owed.isEmpty())
        return replaceAll(elements, next);
    QHash<QString, qsizetype> oldPosition;
    oldPosition.reserve(m_ids.size());
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        if (oldPosition.contains(m_ids.at(i)))
            return replaceAll(elements, next);
        oldPosition.insert(m_ids.at(i), i);
    }
    next = ListRowMirror();
    next.m_valid = true;
    next.m_nextSlot = m_nextSlot;
    next.m_setAside = m_setAside;
    next.m_slots.reserve(elements.size());
    next.m_hashes.reserve(elements.size());
    next.m_ids.reserve(elements.size());
    QList<bool> kept(m_ids.size(), false);
    ListRowsWrite write;
    qsizetype lastOld = -1;
    bool addedOne = false;
    for (const Element& element : elements) {
        const quint64 hash = hashOf(element.text);
        const qsizetype old = oldPosition.value(element.id, -1);
        qint64 slot = 0;
        if (old >= 0 && !kept.at(old)) {
            // Stored order is slot order: a record that moved, or an old one after a new one, needs new slots.
            if (old < lastOld || addedOne)
                return replaceAll(elements, next);
            // Old positions must rise: A, B, C saved as A, C keeps two slots and removes B's,
            // while C, A is rewritten whole.
            lastOld = old;
            kept[old] = true;
            slot = m_slots.at(old);
            if (m_hashes.at(old) != hash)
                write.upserts.append(ListRow{slot, element.text});
        } else if (old >= 0) {
            return replaceAll(elements, next); // the same id twice
        } else {
            addedOne = true;
            slot = next.m_nextSlot++;
            write.upserts.append(ListRow{slot, element.text});
        }
        next.m_slots.append(slot);
        next.m_hashes.append(hash);
        next.m_ids.append(element.id);
    }
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (!kept.at(i))
            write.removed.append(m_slots.at(i));
    }
    return write;
}

ListRowsWrite ListRowMirror::replaceAll(const QList<Element>& elements, ListRowMirror& next) const
{
    next = ListRowMirror();
    next.m_valid = true;
    // Rows set aside stay; the new ones follow them.
    next.m_setAside = m_setAside;
    // The slots set aside ascend, so the last is the highest one kept: with 3 and 7 set aside, new
    // rows start at 8.
    next.m_nextSlot = m_setAside.isEmpty() ? 0 : m_setAside.constLast() + 1;
    ListRowsWrite write;
    write.replaceAll = true;
    write.kept = m_setAside;
    write.upserts.reserve(elements.size());
    next.m_slots.reserve(elements.size());
    next.m_hashes.reserve(elements.size());
    next.m_ids.reserve(elements.size());
    for (const Element& element : elements) {
        const qint64 slot = next.m_nextSlot++;
        write.upserts.append(ListRow{slot, element.text});
        next.m_slots.append(slot);
        next.m_hashes.append(hashOf(element.text));
        next.m_ids.append(element.id);
    }
    return write;
}

void ListRowMirror::stored(quint64 revision)
{
    m_revision = revision;
    m_owed.clear();
}

void ListRowMirror::failed(const ListRowsWrite& write)
{
    // A list being replaced whole is not known any more; single rows are owed to the next write (the
    // store left every row as it was).
    if (write.replaceAll || !write.removed.isEmpty()) {
        // m_setAside is left alone, so the full rewrite planned next still keeps those rows.
        m_valid = false;
        m_owed.clear();
        return;
    }
    for (const ListRow& row : write.upserts)
        m_owed.insert(row.slot, row.element);
}
