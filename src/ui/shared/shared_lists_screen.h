#pragma once

// The shared-lists area: the lists, one list's page, its members and tasks, and Today's strip of them.

#include "utils/observable.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class PageBar;
class PullRefresh;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SharedListCard;
class SharedListState;

// The page of all the user's shared lists: a card per list, or an introduction without any; creating a
// list and joining one by invite code (typed, from a link, or found on the clipboard once per run).
class SharedListsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedListsScreen)
public:
    // Without a state, the one of the running root.
    explicit SharedListsScreen(SharedListState* state = nullptr, QWidget* parent = nullptr);
    ~SharedListsScreen() override;

    // An invite code waiting for the shared-lists screen, which takes it when shown.
    static Observable<std::optional<QString>>& pendingJoinCode();
    // Set once the clipboard was looked at, or a link brought a code: it is read at most once per run.
    static bool& clipboardChecked();

    PageBar* bar() const { return m_bar; }
    // Null without a pending error.
    QWidget* banner() const { return m_banner; }
    QList<SharedListCard*> cards() const;
    // The introduction shown without lists; null with lists.
    QWidget* intro() const { return m_intro; }
    bool introShowsProgress() const { return m_introBusy; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* joinButton() const { return m_join; }
    // Null unless shown.
    QLabel* errorLabel() const { return m_error; }
    PullRefresh* pullRefresh() const { return m_pull; }

    QCoro::Task<void> _create();
    QCoro::Task<void> _joinFlow(std::optional<QString> code = std::nullopt);
    QCoro::Task<void> _openList(QString listId);
    void _handlePendingJoinCode();
    QCoro::Task<void> _checkClipboard();

signals:
    void backRequested();

private:
    QCoro::Task<void> onOpened();
    void requestRebuild();
    void rebuild();

    QPointer<SharedListState> m_state;
    bool m_rebuildQueued = false;
    bool m_introBusy = false;
    PageBar* m_bar = nullptr;
    QVBoxLayout* m_top = nullptr;
    QVBoxLayout* m_bottom = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_intro = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_join = nullptr;
    PullRefresh* m_pull = nullptr;
};
