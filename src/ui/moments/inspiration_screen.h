#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class AppState;
class EmptyState;
class InspirationNoteCard;
class PageBar;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

// The inspiration notes, newest first, under day headers; search, a new note, and on every card "转为待办"
// and "删除" with undo. Rebuilt whenever the central state changes; long lists grow as they are scrolled.
class InspirationScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InspirationScreen)
public:
    static constexpr int kBatch = 60;

    explicit InspirationScreen(AppState& state, QWidget* parent = nullptr);

    PageBar* bar() const { return m_bar; }
    QToolButton* searchAction() const { return m_search; }
    QPushButton* newNoteButton() const { return m_fab; }
    // Null while there are notes.
    EmptyState* emptyState() const { return m_empty; }
    QList<InspirationNoteCard*> cards() const;
    QStringList dayHeaders() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    void _newNote();
    void _openNote(const QString& id);
    void _openSearch();
    QCoro::Task<void> _delete(QString id);
    QCoro::Task<void> _convertToItem(QString id);

signals:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void appendRows(int count);
    void placeFab();
    void restyle();

    QPointer<AppState> m_state;
    PageBar* m_bar = nullptr;
    QToolButton* m_search = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_emptyHost = nullptr;
    EmptyState* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_fab = nullptr;
    int m_shown = 0; // notes laid out so far
    int m_total = 0;
};
