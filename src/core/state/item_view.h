#pragma once

#include "models/item.h"

#include <QList>
#include <iterator>
#include <utility>

// Items picked out of the central state's list, in order, without copying them. The view shares the list
// it was taken from and points into it, so the state's later changes never reach a view already taken
// (while a view is held, the state's next change copies its list once). Converting to a QList copies.
class ItemView final {
public:
    class const_iterator final {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Item;
        using difference_type = qsizetype;
        using pointer = const Item*;
        using reference = const Item&;

        const_iterator() = default;
        explicit const_iterator(const Item* const* at) : m_at(at) {}
        reference operator*() const { return **m_at; }
        pointer operator->() const { return *m_at; }
        reference operator[](difference_type n) const { return *m_at[n]; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_at++); }
        const_iterator& operator--()
        {
            --m_at;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_at--); }
        const_iterator& operator+=(difference_type n)
        {
            m_at += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            m_at -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_at - b.m_at; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_at <=> b.m_at; }

    private:
        const Item* const* m_at = nullptr;
    };
    using iterator = const_iterator;
    using value_type = Item;

    ItemView() = default;
    // `picked` points into `source`'s elements.
    ItemView(QList<Item> source, QList<const Item*> picked) : m_source(std::move(source)), m_picked(std::move(picked))
    {
    }

    // Another choice out of the same list: `picked` points into source()'s elements.
    ItemView repicked(QList<const Item*> picked) const { return ItemView(m_source, std::move(picked)); }
    // The whole list the view was taken from, hidden items included.
    const QList<Item>& source() const { return m_source; }

    qsizetype size() const { return m_picked.size(); }
    qsizetype count() const { return m_picked.size(); }
    bool isEmpty() const { return m_picked.isEmpty(); }
    const Item& at(qsizetype i) const { return *m_picked.at(i); }
    const Item& operator[](qsizetype i) const { return *m_picked.at(i); }
    const Item& first() const { return *m_picked.constFirst(); }
    const Item& last() const { return *m_picked.constLast(); }
    const Item& constFirst() const { return first(); }
    const Item& constLast() const { return last(); }
    const_iterator begin() const { return const_iterator(m_picked.constData()); }
    const_iterator end() const { return const_iterator(m_picked.constData() + m_picked.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Lets go of the list while keeping the picks aside: the list's next change then need not copy it for
    // this view, which reads as empty until it takes the list back.
    void letGo()
    {
        m_letGoOf = m_source.constData();
        m_source = QList<Item>();
        m_keptPicks = std::exchange(m_picked, QList<const Item*>());
    }
    // Takes back the list let go of, with the same picks: only the caller knows the list did not change
    // meanwhile (its revision). False when `list` is another list; the view then stays empty.
    bool takeBack(const QList<Item>& list)
    {
        if (list.constData() != m_letGoOf)
            return false;
        m_source = list;
        m_picked = std::exchange(m_keptPicks, QList<const Item*>());
        m_letGoOf = nullptr;
        return true;
    }

    QList<Item> toList() const
    {
        QList<Item> out;
        out.reserve(m_picked.size());
        for (const Item* item : m_picked)
            out.append(*item);
        return out;
    }
    // For callers that keep a list of their own.
    operator QList<Item>() const { return toList(); } // NOLINT(google-explicit-constructor)

private:
    QList<Item> m_source;
    QList<const Item*> m_picked;
    // While let go: where the list's elements were, and the picks into them (not to be read).
    const Item* m_letGoOf = nullptr;
    QList<const Item*> m_keptPicks;
};
