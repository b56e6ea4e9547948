#pragma once

#include "models/trash_entry.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppState;
class EmptyState;
class PageBar;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TrashRow;

// The recycle bin of every softly deleted record: find an entry by kind and text, restore it, delete it
// for good, empty the bin, and choose how long the bin keeps things. Redrawn on every change of the state.
class TrashScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrashScreen)
public:
    // Rows built per keystroke: a screenful and some; more follow on scrolling.
    static constexpr int kBatch = 30;

    explicit TrashScreen(AppState& state, QWidget* parent = nullptr);

    PageBar* bar() const { return m_bar; }
    QPushButton* emptyButton() const { return m_empty; }
    QWidget* autoCleanRow() const { return m_autoCleanRow; }
    QString autoCleanValue() const;
    QLineEdit* searchField() const { return m_search; }
    // "全部" first, then one per kind in kind order.
    QList<QPushButton*> chips() const { return m_chips; }
    QPushButton* chip(std::optional<TrashKind> kind) const;
    std::optional<TrashKind> kindFilter() const { return m_kind; }
    void setKindFilter(std::optional<TrashKind> kind);
    QList<TrashRow*> rows() const;
    TrashRow* row(const QString& entryId) const;
    // Null while rows are shown.
    EmptyState* emptyState() const { return m_emptyState; }

    QCoro::Task<void> _restore(TrashEntry entry);
    QCoro::Task<void> _purgeOne(TrashEntry entry);
    QCoro::Task<void> _emptyTrash(int count);
    QCoro::Task<void> _pickAutoClean();

signals:
    void backRequested();

private:
    void reload();
    void refilter();
    void rebuild(int keep);
    void appendRows(int count);
    void restyle();

    QPointer<AppState> m_state;
    PageBar* m_bar = nullptr;
    QPushButton* m_empty = nullptr;
    QWidget* m_autoCleanRow = nullptr;
    QLabel* m_autoCleanValue = nullptr;
    QLabel* m_note = nullptr;
    QWidget* m_filters = nullptr;
    QLineEdit* m_search = nullptr;
    QList<QPushButton*> m_chips;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    EmptyState* m_emptyState = nullptr;
    std::optional<TrashKind> m_kind;
    QList<TrashEntry> m_entries;
    QList<TrashEntry> m_filtered;
    int m_shown = 0;
};
