#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// A set of texts that remembers the order in which they were first added (check-in keys and pending
// purges are stored and sent in that order).
class OrderedStringSet final {
public:
    OrderedStringSet() = default;
    explicit OrderedStringSet(const QStringList& values)
    {
        for (const QString& value : values)
            insert(value);
    }

    bool contains(const QString& value) const { return m_index.contains(value); }
    qsizetype size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    const QStringList& values() const { return m_values; }

    // False when the value was there already (its place stays).
    bool insert(const QString& value)
    {
        if (m_index.contains(value))
            return false;
        m_index.insert(value);
        m_values.append(value);
        return true;
    }

    bool remove(const QString& value)
    {
        if (!m_index.remove(value))
            return false;
        m_values.removeOne(value);
        return true;
    }

    // Removes the values for which drop() holds; gives how many were removed.
    template <typename Pred> qsizetype removeIf(Pred drop)
    {
        const qsizetype before = m_values.size();
        m_values.removeIf([&](const QString& value) {
            if (!drop(value))
                return false;
            m_index.remove(value);
            return true;
        });
        return before - m_values.size();
    }

    void clear()
    {
        m_values.clear();
        m_index.clear();
    }

    auto begin() const { return m_values.cbegin(); }
    auto end() const { return m_values.cend(); }

    friend bool operator==(const OrderedStringSet& a, const OrderedStringSet& b) { return a.m_values == b.m_values; }

private:
    QStringList m_values;
    QSet<QString> m_index;
};
