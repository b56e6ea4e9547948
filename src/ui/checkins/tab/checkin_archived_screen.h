#pragma once

#include "models/checkin.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class CheckinArchivedTile;
class CheckinPageStates;
class CheckinState;
class EmptyState;
class PageBar;
class QLabel;
class QPushButton;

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
    QLabel* errorLabel() const;
    QPushButton* retryButton() const;
    EmptyState* emptyState() const;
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
    CheckinPageStates* m_states = nullptr;
    QList<CheckinArchivedTile*> m_tiles;
};
