#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

// The column of the to-do list's entries (cards and section headers), one under the other at the column's
// width, each as tall as it asks for that width. It places its entries itself rather than through a layout
// over all of them: an entry appended is placed under the last one and nothing else moves, and a change of
// one entry's height moves only the entries below it. Other children (the reorder bar) are left where they
// are put.
class CardColumn final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardColumn)
public:
    static constexpr QMargins kMargins{16, 4, 16, 96};
    static constexpr int kSpacing = 8;

    explicit CardColumn(QWidget* parent = nullptr);

    // The entries in order, all children of the column; the ones left out are no longer placed.
    void setEntries(QList<QWidget*> entries);
    void append(QWidget* entry);
    const QList<QWidget*>& entries() const { return m_entries; }
    // The bottom edge of the last entry (the top margin's edge without entries).
    int entriesBottom() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int entryWidth() const;
    int heightOf(QWidget* entry) const;
    // Measures the entries from `first` on again and moves each that changed place or size.
    void placeFrom(qsizetype first);
    // Looks for entries whose height changed and places them and the ones below.
    void placeChanged();
    void heightChanged();

    QList<QWidget*> m_entries;
    QList<int> m_tops;
    QList<int> m_heights;
    int m_placedWidth = -1;
    int m_height = kMargins.top() + kMargins.bottom();
};
