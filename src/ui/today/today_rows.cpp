/*
 * Keeps a column of keyed rows in step with a new list while reusing widgets. setRows takes the
 * old rows out by key, asks showsAlike whether each widget still fits, and makes the ones that do
 * not. Widgets left over are hidden at once and deleted later, so a row may cause its own removal
 * from inside a handler.
 */
#include "today_rows.h"

#include <QHash>
#include <QVBoxLayout>

namespace {

// A row's own handler may have led here (a tap that changed what it shows): it goes once that has returned.
void dropTodayRow(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

} // namespace

TodayRowColumn::TodayRowColumn(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void TodayRowColumn::setRows(const QList<Row>& rows)
{
    QHash<QString, qsizetype> before;
    before.reserve(m_rows.size());
    // Should a key occur twice, the last row holds it here; the others are dropped at the end of
    // setRows.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        before.insert(m_rows.at(i).first, i);
    QList<std::pair<QString, QPointer<QWidget>>> old = std::move(m_rows);
    m_rows.clear();
    m_rows.reserve(rows.size());
    // The layout is laid anew; the widgets kept stay where they are in the widget tree.
    while (QLayoutItem* item = m_column->takeAt(0))
        delete item;
    for (const Row& row : rows) {
        QWidget* widget = nullptr;
        if (const auto found = before.constFind(row.key); found != before.cend()) {
            QPointer<QWidget>& earlier = old[*found].second;
            if (earlier && row.showsAlike && row.showsAlike(earlier))
                widget = earlier.data();
            else
                dropTodayRow(earlier);
            // Taking the row out of both the old list and the index keeps the final sweep from
            // dropping a widget in use, and a repeated key from claiming it twice.
            earlier = nullptr;
            before.erase(found);
        }
        if (!widget) {
            widget = row.make(this);
            ++m_made;
        }
        // The first row gets no space above it, whatever its gapBefore.
        if (!m_rows.isEmpty() && row.gapBefore > 0)
            m_column->addSpacing(row.gapBefore);
        m_column->addWidget(widget);
        m_rows.append({row.key, widget});
    }
    for (auto& [key, widget] : old)
        dropTodayRow(widget);
}

void TodayRowColumn::clearRows()
{
    while (QLayoutItem* item = m_column->takeAt(0))
        delete item;
    for (auto& [key, widget] : m_rows)
        dropTodayRow(widget);
    m_rows.clear();
}

QWidget* TodayRowColumn::rowWidget(const QString& key) const
{
    for (const auto& [rowKey, widget] : m_rows) {
        // The widget may be null if it was destroyed elsewhere, since the rows hold QPointers.
        if (rowKey == key)
            return widget;
    }
    return nullptr;
}
