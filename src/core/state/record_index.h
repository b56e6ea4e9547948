#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Counts the records an id lookup of the central state examines (list positions compared and hash
// entries probed or filled), so that a test can check that a sync pass stays linear in its records.
namespace RecordLookupProbe {
// Adds to *counter from now on; nullptr stops counting.
void setCounter(qint64* counter);
void count(qint64 examined);
} // namespace RecordLookupProbe

// The positions of one record list by id, built on first use and kept for a pass over the list. Ids never
// change once a record exists; a position is checked against the list before it is given out, and the index
// builds itself again when the list has grown, shrunk or moved since, so a stale index costs a rebuild,
// never a wrong record.
template <typename Record> class RecordIndex final {
public:
    // -1 when no record of the list has the id.
    qsizetype find(const QList<Record>& records, const QString& id)
    {
        if (!matches(records))
            build(records);
        RecordLookupProbe::count(1);
        const auto found = m_positions.constFind(id);
        if (found == m_positions.cend())
            return -1;
        const qsizetype position = *found;
        if (position < records.size() && records.at(position).id == id)
            return position;
        build(records);
        const auto again = m_positions.constFind(id);
        return again == m_positions.cend() ? -1 : *again;
    }

    // Call after appending to the list: the new last record joins the index.
    void appended(const QList<Record>& records)
    {
        if (m_built && m_size + 1 == records.size()) {
            m_positions.insert(records.constLast().id, records.size() - 1);
            RecordLookupProbe::count(1);
            m_size = records.size();
            m_data = records.constData();
        } else {
            m_built = false;
        }
    }

private:
    bool matches(const QList<Record>& records) const
    {
        return m_built && m_size == records.size() && m_data == records.constData();
    }

    void build(const QList<Record>& records)
    {
        m_positions.clear();
        m_positions.reserve(records.size());
        // A repeated id keeps its first position, as a scan from the front would find it.
        for (qsizetype i = records.size() - 1; i >= 0; --i)
            m_positions.insert(records.at(i).id, i);
        RecordLookupProbe::count(records.size());
        m_size = records.size();
        m_data = records.constData();
        m_built = true;
    }

    QHash<QString, qsizetype> m_positions;
    qsizetype m_size = 0;
    const Record* m_data = nullptr;
    bool m_built = false;
};
