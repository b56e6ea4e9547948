#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QVBoxLayout;

// One section of the Today tab: a column of rows, each under a key, kept from one rebuild to the next. A
// row whose widget still shows what the row would show keeps that widget, so a change costs the rows it
// changed; making and styling rows was most of what rebuilding the tab cost.
class TodayRowColumn final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayRowColumn)
public:
    struct Row {
        QString key;
        // Whether the widget made for this key earlier still shows the row; without it the row is made anew.
        std::function<bool(QWidget*)> showsAlike;
        std::function<QWidget*(QWidget* parent)> make;
        // Space above the row when a row precedes it.
        int gapBefore = 8;
    };

    explicit TodayRowColumn(const QString& name, QWidget* parent = nullptr);

    // The rows in their order; widgets of rows no longer there go once their handlers have returned.
    void setRows(const QList<Row>& rows);
    // Drops every row (a new look makes every widget anew).
    void clearRows();
    QWidget* rowWidget(const QString& key) const;
    bool isEmpty() const { return m_rows.isEmpty(); }
    // How many row widgets were made since the column was: what the rebuilds cost.
    int madeCount() const { return m_made; }

private:
    QVBoxLayout* m_column;
    QList<std::pair<QString, QPointer<QWidget>>> m_rows;
    int m_made = 0;
};
