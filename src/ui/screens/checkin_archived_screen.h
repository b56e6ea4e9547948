#pragma once

#include "models/checkin.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class CheckinArchivedTile;
class CheckinState;
class EmptyState;
class PageBar;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

// "已归档目标": the user's archived check-in goals, fetched from the service each time the page opens; the
// owner of a goal brings it back to the active list (for all partners of a circle), with its history.
class CheckinArchivedScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinArchivedScreen)
public:
    explicit CheckinArchivedScreen(CheckinState& checkins, QWidget* parent = nullptr);
    ~CheckinArchivedScreen() override;

    // Pushes the page over `context` and completes once it has gone: true when a goal was restored on it,
    // so the opener knows to refresh.
    static QCoro::Task<bool> open(QWidget* context, CheckinState& checkins);

    // What the body shows: "loading", "error", "empty" or "list".
    QString view() const;
    bool changed() const { return m_changed; }
    const std::optional<QString>& error() const { return m_error; }
    QLabel* errorLabel() const { return m_errorText; }
    QPushButton* retryButton() const { return m_retry; }
    EmptyState* emptyState() const { return m_empty; }
    QList<CheckinArchivedTile*> tiles() const { return m_tiles; }

    QCoro::Task<void> _load();
    QCoro::Task<void> _restore(CheckinGoal goal);

signals:
    void backRequested();
    void goalRestored(const QString& goalId);

private:
    void rebuild();
    void clearList();

    QPointer<CheckinState> m_checkins;
    std::optional<QList<CheckinGoal>> m_goals;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_changed = false;

    PageBar* m_bar = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;
    QWidget* m_emptyHost = nullptr;
    EmptyState* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QList<CheckinArchivedTile*> m_tiles;
};
