/*
 * Places items in rows and starts a new row when the next one would not fit. arrange() does the
 * walk for both uses: measuring the height for a width, and setting geometries, so the two agree.
 * The layout owns its items and deletes them itself.
 */
#include "flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // The null result also ends the loops in the destructor and in clear().
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The largest item sets the minimum, so the layout may shrink until it holds one item per row.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::clear()
{
    while (QLayoutItem* item = takeAt(0)) {
        // A layout item does not own its widget, so the widget is deleted separately, deferred
        // until control returns to the event loop.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    invalidate();
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    bool any = false;
    for (QLayoutItem* item : m_items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // The first item of a row stays there even if too wide, which avoids an empty row.
        // QRect::right() is x + width - 1, hence the + 1: in a width of 100 an item may end at
        // 100.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + m_vSpacing;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), area.width()), hint.height())));
        x += hint.width() + m_hSpacing;
        lineHeight = std::max(lineHeight, hint.height());
        any = true;
    }
    // Rows of 24 and 24 with a spacing of 8 give 56, plus margins.
    return any ? y + lineHeight - rect.y() + m.bottom() : m.top() + m.bottom();
}
