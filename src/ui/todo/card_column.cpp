/*
 * Stacks the entries by hand and caches each one's top and height, index for index with the entry
 * list. New entries, a changed width and layout requests lead to placeFrom(), which measures from
 * one index downwards and lets heightChanged() pass on the new total.
 */
#include "card_column.h"

#include <QEvent>
#include <QResizeEvent>

CardColumn::CardColumn(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void CardColumn::setEntries(QList<QWidget*> entries)
{
    m_entries = std::move(entries);
    m_tops.clear();
    m_heights.clear();
    placeFrom(0);
}

void CardColumn::append(QWidget* entry)
{
    m_entries.append(entry);
    placeFrom(m_entries.size() - 1);
}

// Two entries of 50 and 60 px get tops 4 and 62 (4 + 50 + 8), so this gives 122, and the column's
// height is 218 with the bottom margin.
int CardColumn::entriesBottom() const
{
    if (m_entries.isEmpty())
        return kMargins.top();
    return m_tops.last() + m_heights.last();
}

QSize CardColumn::sizeHint() const
{
    return {kMargins.left() + kMargins.right(), m_height};
}

QSize CardColumn::minimumSizeHint() const
{
    return sizeHint();
}

int CardColumn::entryWidth() const
{
    return std::max(0, width() - kMargins.left() - kMargins.right());
}

// A negative answer from heightForWidth() also falls back to the size hint. setGeometry() applies
// the entry's own limits anyway, so without the clamp the recorded height could differ from the
// real one and the next entry would sit wrongly.
int CardColumn::heightOf(QWidget* entry) const
{
    const int width = entryWidth();
    int height = entry->hasHeightForWidth() ? entry->heightForWidth(width) : -1;
    if (height < 0)
        height = entry->sizeHint().height();
    return std::clamp(height, entry->minimumHeight(), entry->maximumHeight());
}

void CardColumn::placeFrom(qsizetype first)
{
    // An entry can be placed only if the one before it has a recorded top, so the index is held to
    // the count already placed.
    first = std::clamp<qsizetype>(first, 0, std::min(m_tops.size(), m_entries.size()));
    m_tops.resize(m_entries.size());
    m_heights.resize(m_entries.size());
    const int width = entryWidth();
    int y = first == 0 ? kMargins.top() : m_tops.at(first - 1) + m_heights.at(first - 1) + kSpacing;
    for (qsizetype i = first; i < m_entries.size(); ++i) {
        QWidget* entry = m_entries.at(i);
        const int height = heightOf(entry);
        m_tops[i] = y;
        m_heights[i] = height;
        const QRect place(kMargins.left(), y, width, height);
        if (entry->geometry() != place)
            entry->setGeometry(place);
        y += height + kSpacing;
    }
    // The full column width, not the entry width used above, because later checks compare it with
    // width(). It is set before heightChanged(), whose resize() keeps the width and so starts no
    // second placing.
    m_placedWidth = this->width();
    heightChanged();
}

void CardColumn::placeChanged()
{
    if (m_placedWidth != width() || m_tops.size() != m_entries.size()) {
        placeFrom(0);
        return;
    }
    // Stops at the first difference, as placeFrom() measures everything below it again.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (heightOf(m_entries.at(i)) != m_heights.at(i)) {
            placeFrom(i);
            return;
        }
    }
}

void CardColumn::heightChanged()
{
    const int height = (m_entries.isEmpty() ? kMargins.top() : entriesBottom()) + kMargins.bottom();
    if (height == m_height)
        return;
    m_height = height;
    updateGeometry();
    // The scroll area sizes the column from its hints when it lays itself out; between those, the column
    // takes its new height at once so the scroll range follows the entries.
    const int shown = parentWidget() ? parentWidget()->height() : 0;
    resize(width(), std::max(m_height, shown));
}

bool CardColumn::event(QEvent* event)
{
    // An entry shown, hidden or asking for another size.
    if (event->type() == QEvent::LayoutRequest)
        placeChanged();
    return QWidget::event(event);
}

void CardColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != m_placedWidth)
        placeFrom(0);
}
