#pragma once

#include "shared_optional.h"

#include <QDebug>
#include <QStringList>
#include <initializer_list>
#include <utility>

// A list of texts kept on the heap and shared between copies: one pointer wide, for lists that most of the
// records kept by the hundred thousand leave empty (an empty list holds no box at all). It reads as a const
// QStringList; a change puts a new list in place, so copies stay independent values and may be read from
// several threads.
class SharedStringList final {
public:
    SharedStringList() = default;
    SharedStringList(const QStringList& texts) // NOLINT(google-explicit-constructor)
        : m_box(boxed(QStringList(texts)))
    {
    }
    SharedStringList(QStringList&& texts) // NOLINT(google-explicit-constructor)
        : m_box(boxed(std::move(texts)))
    {
    }
    SharedStringList(std::initializer_list<QString> texts) : m_box(boxed(QStringList(texts))) {}

    const QStringList& list() const { return m_box ? *m_box : emptyList(); }
    operator const QStringList&() const { return list(); } // NOLINT(google-explicit-constructor)

    bool isEmpty() const { return !m_box; }
    qsizetype size() const { return list().size(); }
    const QString& at(qsizetype i) const { return list().at(i); }
    const QString& operator[](qsizetype i) const { return list().at(i); }
    bool contains(const QString& text) const { return list().contains(text); }
    QString join(QChar separator) const { return list().join(separator); }
    QStringList::const_iterator begin() const { return list().cbegin(); }
    QStringList::const_iterator end() const { return list().cend(); }

    void append(const QString& text)
    {
        QStringList grown = list();
        grown.append(text);
        m_box = std::move(grown);
    }

    friend bool operator==(const SharedStringList& a, const SharedStringList& b) { return a.list() == b.list(); }
    friend bool operator==(const SharedStringList& a, const QStringList& b) { return a.list() == b; }
    friend QDebug operator<<(QDebug debug, const SharedStringList& texts) { return debug << texts.list(); }

private:
    static SharedOptional<QStringList> boxed(QStringList&& texts)
    {
        if (texts.isEmpty())
            return std::nullopt;
        return SharedOptional<QStringList>(std::move(texts));
    }
    static const QStringList& emptyList()
    {
        static const QStringList empty;
        return empty;
    }

    SharedOptional<QStringList> m_box;
};
