#pragma once

#include "state/item_search.h"

#include <QPointer>
#include <QWidget>

class AppState;
class ItemSearchModel;
class QLabel;
class QLineEdit;
class QListView;
class QStackedLayout;
class QToolButton;
class QWidget;

// The full-window search over all visible items (sub-items and done ones included): results follow every
// change of the query; a tap opens the item's editor sheet over the page, and the list follows what the
// sheet saves.
class ItemSearchDelegate final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemSearchDelegate)
public:
    ItemSearchDelegate(AppState& state, const QString& fieldLabel, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QToolButton* clearAction() const { return m_clear; }
    QToolButton* closeAction() const { return m_back; }
    QListView* results() const { return m_results; }
    int resultCount() const;
    const ItemSearchHit& hitAt(int row) const;
    // The prompt or the no-match message shown instead of results.
    QWidget* emptyView() const { return m_emptyHost; }
    QString emptyTitle() const { return m_emptyTitle; }

    void setQuery(const QString& text);
    void openResult(int row);

signals:
    void backRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _buildList();
    void showEmpty(const QIcon& icon, const QString& title, const QString& subtitle);

    QPointer<AppState> m_state;
    QToolButton* m_back = nullptr;
    QLineEdit* m_field = nullptr;
    QToolButton* m_clear = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_emptyHost = nullptr;
    QWidget* m_empty = nullptr;
    QString m_emptyTitle;
    QListView* m_results = nullptr;
    ItemSearchModel* m_model = nullptr;
};
