#pragma once

#include "models/item.h"

#include <QList>
#include <array>
#include <optional>

// The central state's item list. Reading is free; every way of writing notes what it may change (one item
// by position, or the whole list), so the queries that keep results between calls look again only there.
// A reference taken for writing is written before the next query reads the list.
class ItemList final {
public:
    using value_type = Item;

    // What was written since the last take: the positions, or (all) possibly anything.
    struct Changes {
        bool all = true;
        QList<qsizetype> positions;
    };

    ItemList() = default;
    ItemList& operator=(QList<Item> items)
    {
        m_items = std::move(items);
        changedAll();
        return *this;
    }

    const QList<Item>& list() const { return m_items; }
    operator const QList<Item>&() const { return m_items; } // NOLINT(google-explicit-constructor)
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const Item& at(qsizetype i) const { return m_items.at(i); }
    QList<Item>::const_iterator begin() const { return m_items.cbegin(); }
    QList<Item>::const_iterator end() const { return m_items.cend(); }
    QList<Item>::const_iterator cbegin() const { return m_items.cbegin(); }
    QList<Item>::const_iterator cend() const { return m_items.cend(); }
    const Item& last() const { return m_items.constLast(); }

    Item& operator[](qsizetype i)
    {
        changed(i);
        return m_items[i];
    }
    void append(Item item)
    {
        m_items.append(std::move(item));
        changed(m_items.size() - 1);
    }
    template <typename Pred> qsizetype removeIf(Pred pred)
    {
        changedAll();
        return m_items.removeIf(pred);
    }
    // Room for this many items, which changes none of them.
    void reserve(qsizetype size) { m_items.reserve(size); }
    // The list itself, for writers that take any list: counts as a change of every item.
    QList<Item>& edit()
    {
        changedAll();
        return m_items;
    }

    // The readers that keep results between queries, each with its own account of the writes.
    enum class Reader { queryIndex, planIndex };
    static constexpr size_t kReaders = 2;
    // The reader's next take reports every item: for a reader that took its copy of the list by another way.
    void noteAllChanged(Reader reader) const { m_forReaders[size_t(reader)].changedAll(); }
    // Counts the ways of writing taken: equal counts mean an unchanged list.
    quint64 revision() const { return m_revision; }
    Changes takeChanges(Reader reader) const { return m_forReaders[size_t(reader)].take(); }

    // What was written since the last save was queued: the positions, or none for possibly anything. The
    // store then writes those items alone.
    std::optional<QList<qsizetype>> takeUnsaved()
    {
        Changes changes = m_forStorage.take();
        if (changes.all)
            return std::nullopt;
        return std::move(changes.positions);
    }
    // The list is the stored one (just loaded).
    void markSaved() { m_forStorage.take(); }

private:
    // One reader's account of the writes since it last looked.
    struct Noted {
        static constexpr qsizetype kMaxNoted = 4096; // beyond it, looking at every item is as cheap
        mutable QList<qsizetype> positions;
        mutable bool all = true;

        void changed(qsizetype i)
        {
            if (all)
                return;
            if (positions.size() >= kMaxNoted)
                changedAll();
            else
                positions.append(i);
        }
        void changedAll() const
        {
            all = true;
            positions.clear();
        }
        Changes take() const
        {
            Changes out{all, std::move(positions)};
            positions.clear();
            all = false;
            return out;
        }
    };

    void changed(qsizetype i)
    {
        ++m_revision;
        for (Noted& reader : m_forReaders)
            reader.changed(i);
        m_forStorage.changed(i);
    }
    void changedAll()
    {
        ++m_revision;
        for (Noted& reader : m_forReaders)
            reader.changedAll();
        m_forStorage.changedAll();
    }

    QList<Item> m_items;
    std::array<Noted, kReaders> m_forReaders;
    Noted m_forStorage;
    quint64 m_revision = 0;
};
