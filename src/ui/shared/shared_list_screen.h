#pragma once

#include "models/shared_list.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class EmptyState;
class ItemActionsMenu;
class PageBar;
class PullRefresh;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SharedListState;
class SharedTaskTile;

// The page of one shared list: quick add that reads dates out of the text, the filter chips, the task rows
// with their collapsible done section, and the list menu (rename, members, leave, disband). It redraws
// whenever the state changes and turns into a notice once the list is gone. Text left in the quick-add
// field when the page closes (a task the service refused, say) waits there for the next visit to the list
// while the program runs.
class SharedListScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedListScreen)
public:
    enum class Filter { all, mine, open };

    // Without a state, the one of the running root.
    explicit SharedListScreen(QString listId, SharedListState* state = nullptr, QWidget* parent = nullptr);
    ~SharedListScreen() override;

    const QString& listId() const { return m_listId; }
    PageBar* bar() const { return m_bar; }
    QToolButton* membersButton() const { return m_members; }
    ItemActionsMenu* listMenu() const { return m_menu; }
    QLineEdit* quickAddField() const { return m_field; }
    QPushButton* addButton() const { return m_add; }
    QToolButton* optionsButton() const { return m_options; }
    QList<QPushButton*> filterChips() const { return m_chips; }
    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    bool showDone() const { return m_showDone; }
    bool isAdding() const { return m_adding; }
    // Open rows, then the done ones while shown.
    QList<SharedTaskTile*> rows() const;
    SharedTaskTile* row(const QString& taskId) const;
    // Null without done tasks.
    QPushButton* doneHeader() const { return m_doneHeader; }
    // The empty state of the filter, or the notice of a gone list; null otherwise.
    EmptyState* emptyState() const { return m_empty; }
    // The lines above the tasks: the list could not be read, or it shows only part of its tasks.
    const QList<QLabel*>& notices() const { return m_notices; }
    bool isGone() const { return m_gone; }
    PullRefresh* pullRefresh() const { return m_pull; }

    QCoro::Task<void> _quickAdd();
    QCoro::Task<void> _toggle(SharedTask task);
    QCoro::Task<void> _delete(SharedTask task);
    QCoro::Task<void> _edit(std::optional<SharedTask> task, QString initialTitle = {});
    QCoro::Task<void> _open(SharedTask task);
    QCoro::Task<void> _rename();
    QCoro::Task<void> _leave();
    QCoro::Task<void> _disband();
    QCoro::Task<void> _openMembers();

signals:
    void backRequested();

private:
    QCoro::Task<void> onOpened();
    void requestRebuild();
    void rebuild();
    void clearRows();
    void addNotice(const QString& text);
    void addRow(const SharedList& list, const SharedTask& task, QDate today);
    QString draftKey() const;

    QPointer<SharedListState> m_state;
    QString m_listId;
    Filter m_filter = Filter::all;
    bool m_showDone = false;
    bool m_adding = false;
    bool m_gone = false;
    bool m_rebuildQueued = false;

    PageBar* m_bar = nullptr;
    QToolButton* m_members = nullptr;
    ItemActionsMenu* m_menu = nullptr;
    QWidget* m_body = nullptr;
    QLineEdit* m_field = nullptr;
    QToolButton* m_options = nullptr;
    QPushButton* m_add = nullptr;
    QList<QPushButton*> m_chips;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_goneHost = nullptr;
    QPushButton* m_doneHeader = nullptr;
    EmptyState* m_empty = nullptr;
    QList<QLabel*> m_notices;
    PullRefresh* m_pull = nullptr;
};
